#include "ToolDialogs.h"

#include "connections/HyvIpSetupDialog.h"
#include "servicetools/CisIonizerSettingsDialog.h"
#include "servicetools/DegasDialog.h"
#include "servicetools/IonizerSettingsDialog.h"
#include "servicetools/PressureReductionDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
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

int ToolDialogs::detectorCalibration(DeviceProxy *, int, QWidget *parent)
{
    return runStandIn(QStringLiteral("DetectorCalibrationDialog"),
                      QObject::tr("Calibrate Detector"), parent);
}

int ToolDialogs::calibrationOption(const QString &title, bool &calibrateDetector, QWidget *parent)
{
    QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Question, title, QObject::tr("Calibrating the detector first is recommended."),
        QMessageBox::Cancel, parent);
    box->setObjectName(QStringLiteral("CalOptMessageBox"));
    QPushButton *proceed = box->addButton(QObject::tr("Continue"), QMessageBox::AcceptRole);
    box->setDefaultButton(proceed);
    auto *check = new QCheckBox(QObject::tr("Calibrate Detector"));
    check->setChecked(true);
    box->setCheckBox(check);
    box->exec();
    if (!box)
        return QDialog::Rejected;
    const bool accepted = box->clickedButton() == proceed;
    calibrateDetector = check->isChecked();
    delete box;
    return accepted ? QDialog::Accepted : QDialog::Rejected;
}

int ToolDialogs::cemTuning(DeviceProxy *, QWidget *parent)
{
    return runStandIn(QStringLiteral("CemTuningDialog"), QObject::tr("CEM Tuning"), parent);
}

int ToolDialogs::sensitivityTuning(DeviceProxy *, QWidget *parent)
{
    return runStandIn(QStringLiteral("SensitivityTuningDialog"), QObject::tr("Sensitivity Tuning"),
                      parent);
}

int ToolDialogs::leakRateTuning(DeviceProxy *, ConfigurationManager *, RegistryManager *,
                                QWidget *parent)
{
    return runStandIn(QStringLiteral("LeakRateTuningDialog"), QObject::tr("Leak Rate Tuning"),
                      parent);
}

int ToolDialogs::electronicsCalibration(DeviceProxy *, QWidget *parent)
{
    return runStandIn(QStringLiteral("MultiCalibration"), QObject::tr("Calibrate Electronics"),
                      parent);
}

int ToolDialogs::ionizerSettings(DeviceProxy *proxy, RegistryManager *registry, bool closedSource,
                                 QWidget *parent)
{
    if (closedSource) {
        CisIonizerSettingsDialog dialog(proxy, registry, parent);
        return dialog.exec();
    }
    IonizerSettingsDialog dialog(proxy, registry, parent);
    return dialog.exec();
}

int ToolDialogs::ioSetup(DeviceProxy *, QMap<int, int> &, AnalogInMap &, AnalogInMap &, int,
                         QWidget *parent)
{
    return runStandIn(QStringLiteral("IOSetup"), QObject::tr("I/O Setup"), parent);
}

int ToolDialogs::serviceLedSetup(DeviceProxy *, QWidget *parent)
{
    return runStandIn(QStringLiteral("ServiceLEDSetup"), QObject::tr("Service LED"), parent);
}

int ToolDialogs::eventEnableSetup(DeviceProxy *, QList<int> &, QWidget *parent)
{
    return runStandIn(QStringLiteral("EventEnableSetup"), QObject::tr("Enable Event Status"),
                      parent);
}

int ToolDialogs::pressureReduction(bool &enabled, double &factor, QWidget *parent)
{
    PressureReductionDialog dialog(enabled, factor, parent);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        enabled = dialog.isScalingEnabled();
        factor = dialog.scalingFactor();
    }
    return result;
}

int ToolDialogs::commonGases(QMap<double, QString> &, QWidget *parent)
{
    return runStandIn(QStringLiteral("CommonGasesEditor"), QObject::tr("Common Gases"), parent);
}

int ToolDialogs::hyvBakeSettings(DeviceProxy *, QWidget *parent)
{
    return runStandIn(QStringLiteral("HyvBakeSettingsDialog"), QObject::tr("System Bake Settings"),
                      parent);
}

int ToolDialogs::hyvHeaterSettings(DeviceProxy *, QWidget *parent)
{
    return runStandIn(QStringLiteral("HyvHeaterSettingsDialog"),
                      QObject::tr("Sample Heater Settings"), parent);
}

int ToolDialogs::hyvIpSetup(DeviceProxy *proxy, QWidget *parent)
{
    QPointer<HyvIpSetupDialog> dialog = new HyvIpSetupDialog(proxy, parent);
    const int result = dialog->exec();
    delete dialog;
    return result;
}
