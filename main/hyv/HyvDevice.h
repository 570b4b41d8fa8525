#pragma once

#include "hyv/HyvCommandSet.h"
#include "instrument/Device.h"
#include "instrument/LineWatch.h"
#include "instrument/RgaDevice.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

class HyvParams;
class QTimer;

// Driver of the HYV gas analyzer. It sends the analyzer's four-letter Z
// commands over the link it shares with the built-in RGA, one query in
// flight at a time, files each checked reply in its parameter set and
// reports it as a typed signal. Sets are not answered: each is followed by
// an error-code query and, where possible, a read-back.
class HyvDevice : public Device, public HyvCommandSet
{
    Q_OBJECT

public:
    HyvDevice(QIODevice **port, int family, QObject *parent = nullptr);
    ~HyvDevice() override;

    int rtti() const override { return 300; }

    int family() const { return m_family; }
    HyvParams *params() const { return m_params; }
    int linkState() const { return m_linkState; }
    void setLinkState(int state) { m_linkState = state; }
    // The link's communication timer; the driver starts and stops it.
    void setCommTimer(QTimer *timer) { m_queryTimer = timer; }
    // Scales every follow-up delay (tests shorten the sequences with it).
    void setTimeScale(double scale) { m_timeScale = scale; }

    void queueCommand(const QByteArray &line);
    // Watches line, sent next with sendScriptCmd, until the driver has read
    // the last reply it brings: the read-back of a setting (under its
    // channel's key for a channel setting), else the error code that follows
    // it, or a query's reply. lineAnswered(ticket) then tells it; a line
    // that brings no reply is answered once written.
    quint64 watchLine(const QByteArray &line);
    // Whether the family's table allows the line; mnemonic and kind out.
    bool isValidScriptCmd(const QByteArray &line, QByteArray &mnemonic, bool &isQuery) const;
    // The checks sendCommand makes before it writes a line: whether the
    // driver would send the line or refuse it, and why.
    CommandCheck checkLine(const QByteArray &line) const;
    void sendSetCmd(const QByteArray &mnemonic, int value, int index = -1);
    void sendStringSetCmd(const QByteArray &mnemonic, const QByteArray &text);
    void setEmbeddedRga(RgaDevice *rga);
    RgaDevice *embeddedRga() const { return m_embeddedRga; }

    void reset();
    // Called by the link when the communication timer expires on one of
    // this driver's queries.
    void onQueryTimeout();
    // The query line, as written, whose reply is due first; empty when none.
    QByteArray awaitedLine() const;

    bool isFullStatusPending() const { return !m_fullStatusMarker.isEmpty(); }
    bool isBulkMeasPending() const { return !m_bulkMeasMarker.isEmpty(); }
    int pendingCommandCount() const { return int(m_sendQueue.size()); }

    void reqFullStatus();
    void reqBulkMeas();
    void reqId();
    void reqEthernetInfo();
    void reqStatus();
    void reqBakeParams();
    void reqSampleTemps();

    void setBpState(int state);
    void setBvState(int state);
    void setSvState(int state);
    void setVvState(int state);
    void setRgaState(int state);
    void setRpState(int state);
    void setTpState(int state);
    void setHeaterState(int state);
    void setIgState(int state);
    void setIgFilament(int filament);
    void setMsvSafetyInterlock(int state);
    void setAutoSampleValve(int state);
    void setAutoVentValve(int state);
    void setInletChannel(int channel);
    void setExtCMPressureRange(int range);
    void setSystemBakeMode(bool on);
    void setSystemBakeTime(int hours);
    void setBakeTempElbow(int celsius);
    void setBakeTempChamber(int celsius);
    void setSampleTempElbow(int celsius);
    void setSampleTempChamber(int celsius);
    void setSampleTempSampleLine(int celsius);
    void setSampleTempCapillary(int celsius);

    void autoStart();
    void autoStop();
    void autoSleep();

    // Upper limit of the sample-line and capillary set points.
    int sampleHeaterLimit() const;

public Q_SLOTS:
    void sendScriptCmd(QByteArray line);
    void reqEmbeddedRgaId();
    void resendLastCmd();

    void reqSystemMode();
    void reqSystemModeOnEmptyQ();
    void reqRgaState();
    void reqRgaStateOnEmptyQ();
    void reqComponentStateBits();
    void reqComponentStateBitsOnEmptyQ();
    void reqComponentsChangedBits();
    void reqComponentsChangedBitsOnEmptyQ();
    void reqErrorCode();
    void reqErrorCodeOnEmptyQ();
    void reqBpState();
    void reqBpStateOnEmptyQ();
    void reqRpState();
    void reqRpStateOnEmptyQ();
    void reqTpState();
    void reqTpStateOnEmptyQ();
    void reqBvState();
    void reqBvStateOnEmptyQ();
    void reqSvState();
    void reqSvStateOnEmptyQ();
    void reqVvState();
    void reqVvStateOnEmptyQ();
    void reqIgState();
    void reqIgStateOnEmptyQ();
    void reqHeaterState();
    void reqHeaterStateOnEmptyQ();
    void reqSystemBakeState();
    void reqSystemBakeStateOnEmptyQ();
    void reqUserInterlockStateOnEmptyQ();
    void reqRemainingBakeTime();
    void queryIndvComponentStates();
    void reqSysModeAndComponentStates();

    void reqAutoStartStates();
    void reqAutoStopStates();
    void reqAutoSleepStates();
    void reqSysBakeOnStates();
    void reqSysBakeOffStates();
    void reqEmergencyShutdownStates();

Q_SIGNALS:
    void sent(QByteArray text);
    void error(MsgCode code, QString info);
    void replyAvailable(QByteArray cmd, QByteArray reply);
    void paramValueChanged(QByteArray cmd, QByteArray reply);
    void fullStatusReady();
    void bulkMeasAvail();
    void idAvail(QString id);

    void systemModeAvail(int mode);
    void componentStateBitsAvail(int bitWord);
    void rgaStateAvail(int state);
    void bpStateAvail(int state);
    void rpStateAvail(int state);
    void tpStateAvail(int state);
    void svStateAvail(int state);
    void bvStateAvail(int state);
    void vvStateAvail(int state);
    void igStateAvail(int state);
    void heaterStateAvail(int state);
    void systemBakeStateAvail(int state);

    void ipAddrAvail(QByteArray ip);
    void subnetMaskAvail(QByteArray mask);
    void gatewayAvail(QByteArray gateway);
    void usernameAvail(QByteArray name);
    void passwordAvail(QByteArray password);

    void systemModeChanged(int mode);
    void rgaStateChanged(int state);
    void bpStateChanged(int state);
    void rpStateChanged(int state);
    void tpStateChanged(int state);
    void svStateChanged(int state);
    void bvStateChanged(int state);
    void vvStateChanged(int state);
    void autoVvStateChanged(int state);
    void autoSvStateChanged(int state);
    void igStateChanged(int state);
    void igFilamentChanged(int filament);
    void inletChannelChanged(int channel);
    void heaterStateChanged(int state);
    void pressureInterlockStateChanged(int state);
    void msvSafetyInterlockStateChanged(int state);
    void extCMPressureLimitChanged(int torr);
    void systemBakeStateChanged(int state);
    void remainingBakeTimeChanged(int mins);

protected Q_SLOTS:
    void processReply() override;
    void onPeriodicSendCmd();
    void onHeartBeatTimeout();

protected:
    // A bad value is asked for again this many times, then dropped.
    static constexpr int maxReplyRetries = 3;
    // Polls of the emergency shutdown before it is given up (five minutes).
    static constexpr int maxEmergencyPolls = 150;

    void sendCommand(const QByteArray &line);
    void queueQueryOnEmptyQ(const QByteArray &mnemonic, const QByteArray &arguments = {});
    void onReplyAvailable(const QByteArray &key, const QByteArray &value);
    bool acceptReplyValue(const QByteArray &key, const QByteArray &value);
    void reactToReply(const QByteArray &key, const QByteArray &value, int number);
    void reactToModeChange(int mode);
    void endBatchOf(const QByteArray &key, bool completed);
    void startSequence(const QByteArray &mnemonic, const QByteArray &arguments);
    void pollSequence(void (HyvDevice::*poll)(), const std::function<bool(int)> &goesOn, int limit,
                      bool queryModeToo);
    // Runs a follow-up after a delay that the time scale shortens.
    void after(int milliseconds, const std::function<void()> &action);
    // Queries a key once after a delay; a request for a key that is already
    // pending joins it (the sooner one stands), so reply-driven polls never
    // multiply.
    void queryKeyLater(const QByteArray &key, int milliseconds);
    void setClamped(const QByteArray &mnemonic, int value, int lowest, int highest, int index);
    void setInRange(const QByteArray &mnemonic, int value, int lowest, int highest);
    void setComponent(const QByteArray &mnemonic, int value, int highest);
    void writeLine(const QByteArray &text);
    void refuse(const QByteArray &line);
    QByteArray shownBuffer() const;
    bool waitsFor(const QByteArray &key) const;
    // The watched line went out; its last reply comes under lastKey (none
    // when empty).
    void followWatchedLine(const QByteArray &line, const QByteArray &lastKey);
    // Queues query, the last one of the line watched under ticket (0: of no
    // watched line), whose reply comes under key.
    void queueLineQuery(quint64 ticket, const QByteArray &query, const QByteArray &key);
    void onReplyRead(const QByteArray &key);

    HyvParams *m_params = nullptr;
    QPointer<RgaDevice> m_embeddedRga;
    int m_family;
    const CommandTable &m_table;
    QByteArrayList m_sendQueue;
    QByteArrayList m_sentQueries;
    // The line written for each entry of m_sentQueries; a bad reply asks
    // exactly that line again.
    QByteArrayList m_sentLines;
    QByteArray m_awaitedKey;
    QByteArray m_awaitedLine;
    QByteArray m_lastSentCmd;
    QByteArray m_fullStatusMarker;
    QByteArray m_bulkMeasMarker;
    QByteArray m_rxBuffer;
    // The bytes of an overlong reply are dropped up to its line end.
    bool m_droppingReply = false;
    QTimer *m_pumpTimer = nullptr;
    QTimer *m_heartbeatTimer = nullptr;
    QTimer *m_queryTimer = nullptr;
    QHash<QByteArray, QTimer *> m_followUps;
    int m_linkState = LinkIdle;
    int m_seqCount = 0;
    int m_emergencyPolls = 0;
    bool m_emergencyPollRunning = false;
    bool m_bulkFlag = false;
    // A login or password query was dropped unanswered: its late answer is
    // logged masked.
    bool m_secretQueryLost = false;
    LineWatch m_lineWatch;
    QByteArray m_retryKey;
    int m_retryCount = 0;
    bool m_retriesSpentReported = false;
    double m_timeScale = 1.0;
};
