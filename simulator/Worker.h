#pragma once

#include "LineParser.h"
#include "SimulatorProfile.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class QIODevice;

namespace sim {

class ScanRun;

// One client connection of a simulator: the login, the line framing and the
// whole simulated instrument state of that connection. Every value and text
// starts from the profile's defaults with each new connection.
class Worker : public QObject
{
    Q_OBJECT

public:
    // Bits of the global status register, one per status subsystem.
    enum GlobalStatus {
        Remote_Communications = 0x001,
        Filament = 0x002,
        QMF = 0x004,
        CEM = 0x008,
        Auxiliary_IO = 0x010,
        Detector = 0x020,
        Power_Supply = 0x040,
        Ionizer = 0x080,
        Electronics = 0x100,
        Pressure = 0x200
    };
    Q_ENUM(GlobalStatus)

    Worker(QTcpSocket *socket, SimulatorProfile &profile, QObject *server);
    ~Worker() override;

    QTcpSocket *socket() const { return m_socket; }
    int loginState() const { return m_loginState; }

    // A value the session does not hold reads as 0; reading adds nothing.
    double value(const QString &name) const { return m_values.value(name); }
    bool hasValue(const QString &name) const { return m_values.contains(name); }
    QByteArray text(const QString &name) const { return m_texts.value(name); }
    bool hasText(const QString &name) const { return m_texts.contains(name); }

    // The client has gone: the commands of this session that still wait are
    // dropped, its scans and timers stop. The server deletes the session once
    // no handler of it runs.
    void endSession();
    bool isEnded() const { return m_ended; }
    bool isBusy() const { return m_busyDepth > 0; }
    // Deletes the session (and its socket) as soon as no handler of it runs.
    void deleteWhenIdle();

    void resetValues();

Q_SIGNALS:
    // A timed step of the HYV analyzer's sequences (a component's next
    // state, a heater or bake tick) has just changed the session's values.
    void hyvStepTaken();

private slots:
    void onReadyRead();
    void onBytesWritten();

private:
    friend class BusyGuard;
    friend class ScanRun;

    enum LoginState { Starting = 0, AwaitingName = 1, AwaitingPassword = 2, LoggedIn = 6 };

    // A setting read and checked, stored once its wait has passed.
    struct AcceptedSetting
    {
        QString name;
        QString target;
        double realValue = 0;
        qint32 intValue = 0;
        bool malformed = false;
    };

    // The end of a command that waits: due on the session's clock; `started`
    // counts the session's waits.
    struct PendingCommand
    {
        qint64 due = 0;
        quint64 started = 0;
        std::function<void()> finish;
    };

    // Takes the complete lines received so far, one after the other, until
    // one of them waits. `fresh`: not right behind a line handled before.
    // `readSocket`: also read what the socket holds, not just the buffer.
    void takeLines(bool fresh, bool readSocket = true);
    // Whether the client has left too many replies unread to take a line;
    // when so, the lines are taken again once the replies have drained.
    bool holdLinesBack(bool fresh);

    void handleLoginLine(const QByteArray &line);
    bool handleLoggedInLine(const QByteArray &line);

    void dispatch(const QByteArray &line, QIODevice *socket);
    void logLine(const QByteArray &line);
    void unknownCommand();

    void handleQuery(const QString &name, const QString &argument, QIODevice *socket);
    void handleStatus(const QString &name, const QString &argument, QIODevice *socket);
    void handleSet(const QString &name, const QString &argument, QIODevice *socket);
    void completeSet(const AcceptedSetting &setting, QIODevice *socket);
    void argumentError();

    // The HYV analyzer: queries, settings and the status word.
    void handleHyvQuery(const QString &name, const QString &argument, QIODevice *socket);
    void handleHyvSet(const QString &name, const QString &argument);
    void hyvStatusWord();
    void pushHyvError(int code);
    void applyHyvPreset(const HyvPreset &preset);
    int hyvInt(const char *name) const;

    // HYV component sequences, heaters and bake.
    void setBypassPumpState(const QString &argument);
    void setRoughingPumpState(const QString &argument);
    void setTurboPumpState(const QString &argument);
    void setBypassValveState(const QString &argument);
    void setSampleValveState(const QString &argument);
    void setRgaState(const QString &argument);
    void setIgState(const QString &argument);
    void setVentValveState(const QString &argument);
    void setHeaterState(const QString &argument);
    void setSystemBakeMode(const QString &argument);
    void heatersOnTick();
    void heatersOffTick();
    void bakeOnTick();
    void bakeOffTick();
    bool takeHyvRequest(const char *name, const QString &argument, QList<int> accepted,
                        int *requested) const;
    void scheduleHyvStep(qint64 milliseconds, std::function<void()> step);
    void scheduleHyvWrites(qint64 milliseconds, const HyvPreset &writes);
    void restartNamedTimer(const QString &name, const QString &opposite, qint64 intervalMs,
                           void (Worker::*tick)());
    void stopHyvTimers();

    // Scans, readings and triggers.
    void startScan(const QString &name, QIODevice *socket);
    void routeScan(const QString &name);
    void handleReading(const QString &name, int mass, QIODevice *socket);
    void readSingleZ20(int mass, QIODevice *socket);
    void readSingleV00(int mass, QIODevice *socket);
    void softwareTrigger(const QString &name, int argument);
    void onArmingTimeout();
    void cancelArming();
    double z20Sensitivity() const;
    QByteArray tuneResults() const;
    void stopScans();

    // Runs `finish` once the time has passed (at once for none), while the
    // session goes on with its next lines and every other session is served.
    // A wait never nests one handler inside another.
    void finishLater(qint64 milliseconds, std::function<void()> finish);
    void writeLater(qint64 milliseconds, QIODevice *socket, const QByteArray &bytes);
    void onPendingDue();
    // Finishes the commands whose wait has run out on the session's clock,
    // then the lines that stood behind them.
    void finishDueCommands(bool readSocket);
    void startPendingTimer();

    void orBits(const QString &name, qint32 bits);
    void clearBits(const QString &name, qint32 bits);
    void write(QIODevice *socket, const QByteArray &bytes);

    QPointer<QTcpSocket> m_socket;
    QObject *m_server = nullptr;
    SimulatorProfile &m_profile;
    LineParser m_parser;
    int m_loginState = Starting;
    int m_loginAttempts = 1;
    bool m_stopRequested = false;
    QMap<QString, double> m_values;
    QMap<QString, QByteArray> m_texts;

    // Per session: one client's bytes never join another client's line, and a
    // password is checked against the name this client typed.
    QByteArray m_receiveBuffer;
    bool m_discardingLongLine = false;
    QByteArray m_enteredUserName;

    // Lines wait for the client to read its replies; `fresh` as it was when
    // they began to wait.
    bool m_linesHeldBack = false;
    bool m_heldBackFresh = true;

    int m_busyDepth = 0;
    bool m_ended = false;
    bool m_deleteWhenIdle = false;

    // Commands whose wait has not yet passed, by due time (ties in the order
    // they came), and the one timer that finishes them. While too many wait,
    // the session takes no further line.
    QList<PendingCommand> m_pending;
    QElapsedTimer m_clock;
    QTimer m_pendingTimer;
    bool m_lineWaits = false;
    quint64 m_waitsStarted = 0;

    // Closes a connection that has not logged in in time.
    QTimer m_loginTimer;

    // Scan state: at most one running scan, one immediate start pending, and
    // any number of triggered starts.
    ScanRun *m_scan = nullptr;
    QTimer *m_immediateStart = nullptr;
    QString m_immediateScanName;
    QList<QTimer *> m_triggeredStarts;
    QList<QTimer *> m_armingTimers;
    qint64 m_triggerDelayOffset = 0;

    // HYV analyzer: this client's pending error codes, its pending steps and
    // the tick counts of its bake count-down.
    QList<int> m_hyvErrors;
    QList<QTimer *> m_hyvSteps;
    int m_bakeOnTicks = 0;
    int m_bakeOffTicks = 0;
};

// Bytes a client may send without a line end before they are thrown away.
constexpr int kMaxLineLength = 64 * 1024;

// Replies a session keeps unsent for a client that does not read them. The
// session takes no line while more than half of it waits, so that the reply
// of the line taken last still fits; a scan holds its data back at the cap.
constexpr qint64 kMaxUnsentBytes = 256 * 1024;

// Commands of one session that may wait at the same time; a client that sends
// more waits with its further lines until one has finished.
constexpr int kMaxPendingCommands = 64;

} // namespace sim
