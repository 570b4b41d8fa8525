#pragma once

#include <QDockWidget>

class BaseStepData;

// The base of the per-step docks. The dock manager drives every dock of its
// list through these virtual operations without knowing its class; here they
// do nothing. The order of the virtual operations is an interface: append,
// never reorder.
class BaseDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit BaseDock(QWidget *parent = nullptr);

public Q_SLOTS:
    virtual void updateTitle() { }
    virtual void setRunningMark(bool running) { Q_UNUSED(running) }
    virtual void initializeViews() { }
    virtual void updateViews() { }
    virtual void resetAutoSave() { }
    virtual void autoSave() { }
    virtual void updateControls() { }
    virtual void replaceTable(bool flag) { Q_UNUSED(flag) }
    virtual void applyViewCfg() { }
    virtual bool hasUnsavedData() { return false; }
    virtual void markSaved() { }
    // Floating: docks again and raises; docked: floats.
    void setDocking();

Q_SIGNALS:
    // Every time the dock is closed, after it has been hidden.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};

// The dock of a hardware-control step: never shown, it keeps the dock list
// one entry per step and only knows its title.
class HwControlDock : public BaseDock
{
    Q_OBJECT

public:
    HwControlDock(BaseStepData *step, QWidget *parent = nullptr);

    BaseStepData *step() const { return stepData; }

public Q_SLOTS:
    void updateTitle() override;

private:
    BaseStepData *stepData = nullptr;
};

// "%L1 - %2" with the step number and its mode name, " (Disabled)" appended
// for a disabled step.
QString stepDockTitle(const BaseStepData *step);
