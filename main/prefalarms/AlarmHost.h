#pragma once

class AlarmPlayer;
class AnnunciatorBox;
class LeakTestAlarmPane;
class Preferences;

// What the alarm displays need of the program around them: the preferences,
// the run state, the audible-alarm switch, the alarm sound and the side
// bar's alarm indicator. The main window registers one; without a host the
// displays stay in "Alarms not set" and never report.
class AlarmHost
{
public:
    AlarmHost();
    virtual ~AlarmHost();
    AlarmHost(const AlarmHost &) = delete;
    AlarmHost &operator=(const AlarmHost &) = delete;

    // The registered host, or null. A host unregisters itself when destroyed.
    static AlarmHost *instance();
    static void setInstance(AlarmHost *host);

    virtual Preferences *preferences() const = 0;
    virtual bool isRunInProgress() const = 0;
    virtual bool isAudibleAlarmEnabled() const = 0;
    virtual AlarmPlayer *alarmPlayer() const = 0;
    // Connects the display's alarmStatus to the side bar's indicator.
    virtual void connectAlarmStatus(AnnunciatorBox *box) = 0;
    virtual void connectAlarmStatus(LeakTestAlarmPane *pane) = 0;
};
