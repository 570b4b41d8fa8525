#pragma once

#include <QList>
#include <QObject>
#include <QString>

class BaseCfg;
class Schedule;

// What the run controller and the windows above it take from the data
// files: the steps and schedule of the file last opened or loaded, announced
// by cfgsAvailable(), the run's file and its release before the next run.
// The file manager is one.
class RunFileSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<BaseCfg *> &steps() = 0;
    virtual Schedule *schedule() const = 0;
    virtual QString currentDataFileName() const = 0;
    // The mark that begins the name of a run's file while auto-save is off.
    static QString temporaryMark() { return QStringLiteral("~rgaUntitled"); }
    // Forgets the data file when it exists and is not temporary, so that the
    // next run writes a new one.
    Q_INVOKABLE virtual void releaseSavedDataFile() = 0;

Q_SIGNALS:
    void cfgsAvailable();
};
