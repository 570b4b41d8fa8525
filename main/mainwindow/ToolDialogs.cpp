/*
 * Runs tool dialogs modally: a method builds its dialog on the caller's parent, blocks in exec()
 * until it closes and returns a result code. CEM tuning and the HYV IP set-up use heap objects
 * behind a guarded pointer, the other dialog methods stack objects. Values the user edits go back
 * through the caller's references after exec(), in several methods only on acceptance, while the
 * I/O set-up hands its dialog pointers to the caller's maps. The class keeps no state between
 * calls.
 */
#include "ToolDialogs.h"

#include "hyvpanels/HyvBakeSettingsDialog.h"
#include "hyvpanels/HyvHeaterSettingsDialog.h"
#include "servicetools/CalOptMessageBox.h"
#include "servicetools/CemTuningDialog.h"
#include "connections/HyvIpSetupDialog.h"
#include "gaslibrary/CommonGasesEditor.h"
#include "servicetools/CisIonizerSettingsDialog.h"
#include "servicetools/DegasDialog.h"
#include "servicetools/DetectorCalibrationDialog.h"
#include "servicetools/IonizerSettingsDialog.h"
#include "servicetools/LeakRateTuningDialog.h"
#include "servicetools/MultiCalibration.h"
#include "servicetools/PressureReductionDialog.h"
#include "servicetools/SensitivityTuningDialog.h"
#include "statusio/EventEnableSetup.h"
#include "statusio/IOSetup.h"
#include "statusio/ServiceLEDSetup.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The least form of a dialog not built yet: its name and title with Ok and
// Cancel, run modally and deleted afterwards when it still exists.
int runStandIn(const QString &objectName, const QString &title, QWidget *parent)
{
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    const int result = dialog->exec();
    delete dialog;
    return result;
}

} // namespace

int ToolDialogs::degas(DeviceProxy *proxy, QWidget *parent)
{
    DegasDialog dialog(proxy, parent);
    return dialog.exec();
}

int ToolDialogs::detectorCalibration(DeviceProxy *proxy, int standAlone, QWidget *parent)
{
    DetectorCalibrationDialog dialog(proxy, standAlone, parent);
    return dialog.exec();
}

// The check box is read after exec() whatever the outcome, so calibrateDetector is overwritten on
// a cancel too; only the result code tells the two cases apart.
int ToolDialogs::calibrationOption(const QString &title, bool &calibrateDetector, QWidget *parent)
{
    CalOptMessageBox box(title, parent);
    const int result = box.exec();
    calibrateDetector = box.checkBox()->isChecked();
    // Folds any other code the box returns into Rejected, so that callers deal with just two
    // values.
    return result == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

int ToolDialogs::cemTuning(DeviceProxy *proxy, QWidget *parent)
{
    // On the heap behind a QPointer: if the dialog is deleted during exec(), for instance together
    // with its parent, the pointer becomes null and the delete below does nothing. A stack object
    // would be destroyed a second time at the end of its scope.
    QPointer<CemTuningDialog> dialog = new CemTuningDialog(proxy, parent);
    const int result = dialog->exec();
    delete dialog;
    return result;
}

int ToolDialogs::sensitivityTuning(DeviceProxy *proxy, QWidget *parent)
{
    SensitivityTuningDialog dialog(proxy, parent);
    return dialog.exec();
}

int ToolDialogs::leakRateTuning(DeviceProxy *proxy, ConfigurationManager *configurations,
                                RegistryManager *registry, QWidget *parent)
{
    LeakRateTuningDialog dialog(proxy, configurations, registry, parent);
    return dialog.exec();
}

int ToolDialogs::electronicsCalibration(DeviceProxy *proxy, QWidget *parent)
{
    MultiCalibration dialog(proxy, parent);
    return dialog.exec();
}

int ToolDialogs::ionizerSettings(DeviceProxy *proxy, RegistryManager *registry, bool closedSource,
                                 QWidget *parent)
{
    // closedSource picks between two dialog classes that take the same arguments; only the chosen
    // one is constructed.
    if (closedSource) {
        CisIonizerSettingsDialog dialog(proxy, registry, parent);
        return dialog.exec();
    }
    IonizerSettingsDialog dialog(proxy, registry, parent);
    return dialog.exec();
}

int ToolDialogs::ioSetup(DeviceProxy *proxy, QMap<int, int> &queryOptions, AnalogInMap &voltageMap,
                         AnalogInMap &currentMap, int tab, QWidget *parent)
{
    // The dialog receives the addresses of the caller's maps, so nothing is copied back after
    // exec(). The maps must stay alive while it runs.
    IOSetup dialog(proxy, &queryOptions, &voltageMap, &currentMap, parent);
    // Has to come before exec(), which returns only once the dialog has closed.
    dialog.setCurrentTab(tab);
    return dialog.exec();
}

int ToolDialogs::serviceLedSetup(DeviceProxy *proxy, QWidget *parent)
{
    ServiceLEDSetup dialog(proxy, parent);
    return dialog.exec();
}

int ToolDialogs::eventEnableSetup(DeviceProxy *proxy, QList<int> &values, QWidget *parent)
{
    EventEnableSetup dialog(proxy, values, parent);
    const int result = dialog.exec();
    // The list is replaced as a whole, and only after acceptance; on a cancel this method assigns
    // nothing.
    if (result == QDialog::Accepted)
        values = dialog.enableMasks();
    return result;
}

int ToolDialogs::pressureReduction(bool &enabled, double &factor, QWidget *parent)
{
    PressureReductionDialog dialog(enabled, factor, parent);
    const int result = dialog.exec();
    // The switch and the factor are taken over together, so a cancel cannot leave a new factor
    // with the old switch.
    if (result == QDialog::Accepted) {
        enabled = dialog.isScalingEnabled();
        factor = dialog.scalingFactor();
    }
    return result;
}

int ToolDialogs::commonGases(QMap<double, QString> &gases, QWidget *parent)
{
    CommonGasesEditor editor(gases, parent);
    const int result = editor.exec();
    if (result == QDialog::Accepted)
        gases = editor.gases();
    return result;
}

int ToolDialogs::hyvBakeSettings(DeviceProxy *proxy, QWidget *parent)
{
    HyvBakeSettingsDialog dialog(proxy, parent);
    return dialog.exec();
}

int ToolDialogs::hyvHeaterSettings(DeviceProxy *proxy, QWidget *parent)
{
    HyvHeaterSettingsDialog dialog(proxy, parent);
    return dialog.exec();
}

int ToolDialogs::hyvIpSetup(DeviceProxy *proxy, QWidget *parent)
{
    // Guarded because exec() runs a nested event loop in which the dialog can be deleted; the
    // result is therefore kept in a local.
    QPointer<HyvIpSetupDialog> dialog = new HyvIpSetupDialog(proxy, parent);
    const int result = dialog->exec();
    delete dialog;
    return result;
}
