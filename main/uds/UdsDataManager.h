#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

class HyvDataManager;
class Preferences;
class QDateTime;
class ScanDataManager;
class UdsGroupData;

// Owns the groups of user-defined signals and computes every signal at the
// end of each cycle of a run from the scan data manager's step data, and on
// request over every cycle held.
class UdsDataManager : public QObject
{
    Q_OBJECT

public:
    explicit UdsDataManager(ScanDataManager *scanData, QObject *parent = nullptr);
    // The main window's form; the HYV data are not read.
    UdsDataManager(ScanDataManager *scanData, HyvDataManager *hyvData, QObject *parent);
    ~UdsDataManager() override;

    // Takes the group over; false (the group not taken) when the id is in use.
    bool insertSigGroup(int id, UdsGroupData *group);
    UdsGroupData *group(int id) const { return m_groups.value(id); }
    bool isRunning() const;
    void recomputeSignal(int groupId, int signalId);
    void recomputeGroup(int groupId);
    void setScanStartTime(const QDateTime *time);

    ScanDataManager *scanDataManager() const;
    Preferences *preferences() const { return m_preferences; }
    const QDateTime *scanStartTime() const { return m_scanStartTime; }
    const QMap<int, double> &collectedValues() const { return m_collected; }

Q_SIGNALS:
    void dataUpdated();
    void dataCleared();
    void runInitiated();
    void runEnded();
    void cycleEnded();
    void scanStartTimeUpdated(const QDateTime *time);

public Q_SLOTS:
    void onRunInitiated();
    void onCycleEnded();

private:
    // Fetches the keys of the values whose step part names a step of the
    // scan data manager, at the cycle, and returns the cycle's time.
    double collect(QMap<int, double> &values, int cycle) const;

    QMap<int, UdsGroupData *> m_groups;
    QPointer<ScanDataManager> m_scanData;
    Preferences *m_preferences = nullptr;
    const QDateTime *m_scanStartTime = nullptr;
    QMap<int, double> m_collected;
};
