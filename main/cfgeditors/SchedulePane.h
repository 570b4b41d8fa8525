#pragma once

#include <QFrame>
#include <QString>

class ConfigurationManager;
class ConnectionManager;
class Schedule;

// "Trigger Setup": edits the run's schedule in place, time triggered with an
// optional number of cycles and its duration estimate, or hardware triggered
// on a series Z20 instrument. Every read and write goes to the manager's
// present schedule.
class SchedulePane : public QFrame
{
    Q_OBJECT

public:
    SchedulePane(ConnectionManager *connections, ConfigurationManager *cfgManager, QWidget *parent);
    ~SchedulePane() override;

public Q_SLOTS:
    void onRgaConnected(const QString &id);
    void onRgaDisconnected();
    void onConnectionError();
    void onRunInitiated();
    void onRunEnded();
    void onModeToggled(bool on);
    void onTtIntervalBoxValueChanged(int value);
    void onTtIntervalUnitCBoxCurrentTextChanged(const QString &unit);
    void onTtEnableNLoopsCheckBoxToggled(bool on);
    void onTtNLoopsBoxValueChanged(int cycles);
    void onHwtModeCBoxCurrentValueChanged(const QString &mode);
    void onHwtTimeoutBoxValueChanged(int value);
    void onHwtTimeoutUnitCBoxCurrentTextChanged(const QString &unit);
    void onHwtIntervalBoxValueChanged(int value);
    void onHwtIntervalUnitCBoxCurrentTextChanged(const QString &unit);
    void onHwtNLoopBoxValueChanged(int cycles);

private:
    struct Form;

    void prepare();
    void loadSchedule();
    void makeConnections();
    void showMode(int mode);
    // Hardware triggering needs a series Z20 RGA.
    void applyHwTriggerRule(const QString &rgaId);
    void refreshEstimate();
    Schedule *schedule() const;

    Form *m_ui = nullptr;
    ConnectionManager *m_connections = nullptr;
    ConfigurationManager *m_cfgManager = nullptr;
};
