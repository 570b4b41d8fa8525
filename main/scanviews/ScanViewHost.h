#pragma once

#include <QString>

class Preferences;
class StatusState;
class QWidget;

// What the mass tables and navigation bars need of the program around them:
// the status manager, whether a run is in progress, the common gases and the
// two set-up dialogs. The main window registers one; without a host the
// tables find no common gases, no query options and no preferences.
class ScanViewHost
{
public:
    ScanViewHost();
    virtual ~ScanViewHost();
    ScanViewHost(const ScanViewHost &) = delete;
    ScanViewHost &operator=(const ScanViewHost &) = delete;

    // The registered host, or null. A host unregisters itself when destroyed.
    static ScanViewHost *instance();
    static void setInstance(ScanViewHost *host);

    virtual QWidget *dialogParent() const = 0;
    virtual StatusState *statusManager() const = 0;
    virtual Preferences *preferences() const = 0;
    virtual bool isRunInProgress() const = 0;
    // Whether the two set-up dialogs can open now, by the program's menu rules.
    virtual bool canSetUpAuxiliarySignals() const = 0;
    virtual bool canSetUpIO() const = 0;
    // The first common gas, by ascending mass, within mass +- tolerance.
    virtual QString commonGasNameAt(double mass, double tolerance) const = 0;
    virtual void openSSQuerySetup() = 0;
    virtual void openIOSetup() = 0;
};
