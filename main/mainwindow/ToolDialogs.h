#pragma once

#include <QList>
#include <QMap>
#include <QString>

class AnalogInMap;
class ConfigurationManager;
class DeviceProxy;
class RegistryManager;
class QWidget;

// The modal tool and set-up dialogs the main window's commands open. Each
// runs its dialog on the parent and returns the dialog's result code
// (QDialog::Accepted or Rejected); the value arguments carry what the dialog
// edits in and out. The window holds one instance; tests replace it with
// doubles that accept or reject at once.
//
// Dialogs whose subsystem has none yet are least stand-ins here: an empty
// dialog with Ok and Cancel named after the dialog, which leaves every value
// unchanged. A subsystem that builds its dialog replaces the body of its
// method here.
class ToolDialogs
{
public:
    virtual ~ToolDialogs() = default;

    virtual int degas(DeviceProxy *proxy, QWidget *parent);
    // standAlone 1: ends with its own Ok; 0: closes itself as accepted.
    virtual int detectorCalibration(DeviceProxy *proxy, int standAlone, QWidget *parent);
    // Recommends calibrating the detector first; calibrateDetector carries
    // the check box "Calibrate Detector" out.
    virtual int calibrationOption(const QString &title, bool &calibrateDetector, QWidget *parent);
    // Guarded: the dialog may be deleted while it runs.
    virtual int cemTuning(DeviceProxy *proxy, QWidget *parent);
    virtual int sensitivityTuning(DeviceProxy *proxy, QWidget *parent);
    virtual int leakRateTuning(DeviceProxy *proxy, ConfigurationManager *configurations,
                               RegistryManager *registry, QWidget *parent);
    virtual int electronicsCalibration(DeviceProxy *proxy, QWidget *parent);
    virtual int ionizerSettings(DeviceProxy *proxy, RegistryManager *registry, bool closedSource,
                                QWidget *parent);
    // tab 0: auxiliary readings, 1: input/output.
    virtual int ioSetup(DeviceProxy *proxy, QMap<int, int> &queryOptions, AnalogInMap &voltageMap,
                        AnalogInMap &currentMap, int tab, QWidget *parent);
    virtual int serviceLedSetup(DeviceProxy *proxy, QWidget *parent);
    // The ten event-enable register values, in register order.
    virtual int eventEnableSetup(DeviceProxy *proxy, QList<int> &values, QWidget *parent);
    virtual int pressureReduction(bool &enabled, double &factor, QWidget *parent);
    virtual int commonGases(QMap<double, QString> &gases, QWidget *parent);
    virtual int hyvBakeSettings(DeviceProxy *proxy, QWidget *parent);
    virtual int hyvHeaterSettings(DeviceProxy *proxy, QWidget *parent);
    // Guarded, as cemTuning.
    virtual int hyvIpSetup(DeviceProxy *proxy, QWidget *parent);
};
