#pragma once

#include "core/SwEnums.h"
#include "foundation/FileIdentity.h"

#include <QObject>
#include <QString>
#include <QStringList>

class HyvDataManager;
class HyvPlotDock;
class StatusManager;

// The text log of the HYV measurements: while text auto-save is on, every
// sample is appended as one line to "HYV-SN<serial>-<time stamp>.txt" in the
// HYV data folder. A new file starts at the first sample after a connection,
// a pressure unit change or text auto-save switched off and on. With binary
// auto-save on, only the binary file's name is chosen (same stem). A log
// that cannot be written is reported once and rests until a new one starts.
// A log that is gone, or that another file replaced under its name, starts
// again in a new file with its header; the other file is left as it is.
class HyvFileManager : public QObject
{
    Q_OBJECT

public:
    HyvFileManager(StatusManager *statusManager, HyvDataManager *dataManager, HyvPlotDock *dock,
                   QObject *parent = nullptr);

    const QString &textFileName() const { return m_textFileName; }
    const QString &binaryFileName() const { return m_binaryFileName; }

    // The header lines of a new log and the line of the newest sample.
    QStringList headerLines() const;
    QString newestDataLine() const;

Q_SIGNALS:
    void textDataFileNameChanged(QString fname);
    void binaryDataFileNameChanged(QString fname);

public Q_SLOTS:
    void onHyvConnected();
    void onHyvDisconnected();
    void onHyvMeasAvail();
    void onPressureUnitChanged(PressureUnit oldUnit, PressureUnit newUnit);

private:
    // The serial number is left out when the analyzer's ID gives none; the
    // extension may be empty for a stem ending in ".".
    QString makeFileName(const QString &extension) const;
    void clearNames();
    void noteTextWrite(bool written, const QString &reason);
    // Why the log is no longer the file written here (gone, or another file
    // under its name); empty while it is.
    QString lostTextLog() const;

    HyvDataManager *m_dataManager = nullptr;
    QString m_textFileName;
    // The log as it was left after the last write.
    FileIdentity m_textFile;
    QString m_binaryFileName;
    bool m_textFailed = false;
};
