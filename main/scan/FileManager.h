#pragma once

#include <QList>
#include <QObject>
#include <QString>

class BaseCfg;
class Schedule;
class ScanCfg;

// Owns the run data file and the header values of the file last opened or
// loaded. The run controller takes the loaded steps and schedule over on
// cfgsAvailable.
class FileManager : public QObject
{
    Q_OBJECT

public:
    explicit FileManager(QObject *parent = nullptr);
    ~FileManager() override;

    // Format version of the data file last read or written; -1 before any.
    // The legacy step and schedule readers consult it.
    static int dataFileVersion();
    static void setDataFileVersion(int version);

    // Header values of the last opened or loaded file.
    QList<BaseCfg *> &steps() { return m_steps; }
    Schedule *schedule() const { return m_schedule; }

    // Forgets the data file when it exists and is not temporary, so that the
    // next run writes a new one.
    void releaseSavedDataFile();
    QString dataFileName() const { return m_dataFileName; }
    void setDataFileName(const QString &path) { m_dataFileName = path; }
    // Whether the file holds a single step equivalent to the given one and
    // at least one record.
    bool verifyBackgroundFile(const QString &path, const ScanCfg *step);

Q_SIGNALS:
    void cfgsAvailable();
    void dataFileNameChanged(QString name);

private:
    QList<BaseCfg *> m_steps;
    Schedule *m_schedule = nullptr;
    QString m_dataFileName;
};
