#pragma once

#include "core/SwEnums.h"
#include "instrument/Device.h"
#include "instrument/QrnDevice.h"
#include "instrument/RgaDevice.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

class HyvDevice;
class LateReplyDrain;
class QTcpSocket;
class QTimer;

// What a link that stopped answering last waited for: the connection
// (host and port, or the serial port) and the last command sent, masked,
// and which silence it was: the time-outs of one silence share its number.
struct LinkSilence
{
    QString connection;
    QByteArray command;
    quint64 number = 0;
    // The user was told of this silence already, with the script line it
    // left unanswered.
    bool told = false;
};

// One command awaiting its reply, or the driver that holds the port.
struct GatingItem
{
    Device *device = nullptr;
    QByteArray command;
    int ttl = 0;
};

// The single owner of the instrument connection: opens the serial port or
// the TCP socket, logs in, identifies the instrument and creates its driver,
// shares the port between an HYV analyzer and its built-in RGA, routes
// terminal lines and relays every driver signal under its own names.
class DeviceManager : public QObject
{
    Q_OBJECT

public:
    explicit DeviceManager(QObject *parent = nullptr);
    ~DeviceManager() override;

    void connectTcp(const QString &userName, const QString &password, const QString &host,
                    quint16 port, int deviceKind);
    void connectSerial(const QString &portName, int baudRate, int deviceKind);
    void disconnectDevice();

    bool isRgaConnected() const;
    bool isQrnConnected() const;
    bool isHyvConnected() const;
    QString originalRgaId() const { return m_loginRgaId; }
    int rgaMode() const { return m_rgaMode; }
    int commTimeout() const;
    int pendingRgaCommandCount() const;
    int linkState() const { return m_linkState; }
    // Device::PortType of the open link.
    int portType() const { return m_portType; }
    bool isLinkOpen() const { return m_linkOpen; }

    void sendTerminalCommand(const QByteArray &cmd);
    void disconnectEmbeddedRga();

    const QList<GatingItem> &waitingReplyQueue() const { return m_waitingReplies; }
    const GatingItem &bulkHolder() const { return m_bulkHolder; }
    // The link's latest time-out, until it answers again; empty otherwise.
    const LinkSilence &silence() const { return m_silence; }

Q_SIGNALS:
    void connected(QString id);
    void disconnected(SW::CommDevice kind);
    void error(MsgCode err, QString info = QString());
    void scanStarted(ICVector *scanData, RgaMode mode);
    void scanFinished(ICVector *scanData, RgaMode mode);
    void scanAborted(ICVector *scanData, RgaMode mode);
    void scanDiscarded(RgaMode mode);
    void sent(QByteArray s);
    void received(QByteArray cmd, QByteArray reply);
    void rgaFullStatusReady();
    void degasFinished();
    void electrometerCalFinished();
    void rgaParamValueChanged(QByteArray cmd, QByteArray reply);
    void rgaIdAvailable(QString id);
    void singleMassIonCurrentAvailable(float current);
    void totalPressureIonCurrentAvailable(double current);
    void electronEmissionCurrentChanged(double milliAmps);
    void electronEnergyChanged(int eV);
    void focusPlateVoltageChanged(int volts);
    void ionEnergyChanged(int eV);
    void cemVoltageChanged(int volts);
    void cemStoredGainChanged(double gain);
    void cemStoredMassChanged(int mass);
    void rfInterceptChanged(double value);
    void rfSlopeChanged(double value);
    void dcInterceptChanged(double value);
    void dcSlopeChanged(double value);
    void ppSensitivityChanged(double value);
    void tpSensitivityChanged(double value);
    void cisIonizerModeChanged(int mode);
    void rgaDeviceNameAvailable(QString name);
    void rgaEthUsernameAvailable(QString name);
    void rgaEthPasswordAvailable(QString password);
    void rgaEventStatus(int reg, int value);
    void hwTriggerFired();
    void ioSettingStatusReady();
    void serviceLEDEnableAvailable(int enabled);
    void tuneFwhmWidthAvailable(double width);
    void scanFilterAvailable(int enabled);
    void autoTuneResultsAvailable(QByteArray results);
    void tpSensitivityOffsetChanged(double offset);
    void analogVoutManualAvail(double value);
    void analogIoutManualAvail(double value);
    void analogVoutMaxAvail(double value);
    void analogVoutMinAvail(double value);
    void analogIoutMaxAvail(double value);
    void analogIoutMinAvail(double value);
    void analogVoutSelMinAvail(double value);
    void analogVoutSelMaxAvail(double value);
    void analogVoutSelLogAvail(int value);
    void analogIoutSelMinAvail(double value);
    void analogIoutSelMaxAvail(double value);
    void analogIoutSelLogAvail(int value);
    void analogVoutMassAvail(int mass);
    void analogIoutMassAvail(int mass);
    void qrnReplyAvailable(QByteArray cmd, QByteArray reply);
    void hyvFullStatusReady();
    void hyvParamValueChanged(QByteArray cmd, QByteArray reply);
    void hyvBulkMeasAvail();
    void hyvIdAvail(QString id);
    void hyvSystemModeAvail(int sysMode);
    void hyvSystemModeChanged(int sysMode);
    void hyvComponentStateBitsAvail(int bitWord);
    void hyvRgaStateAvail(int state);
    void hyvBpStateAvail(int state);
    void hyvRpStateAvail(int state);
    void hyvTpStateAvail(int state);
    void hyvSvStateAvail(int state);
    void hyvBvStateAvail(int state);
    void hyvVvStateAvail(int state);
    void hyvIgStateAvail(int state);
    void hyvHeaterStateAvail(int state);
    void hyvMsvSafetyInterlockStateChanged(int state);
    void hyvSystemBakeStateAvail(int state);
    void hyvIpAddrAvail(QByteArray ip);
    void hyvSubnetMaskAvail(QByteArray mask);
    void hyvGatewayAvail(QByteArray gateway);
    void hyvUsernameAvail(QByteArray username);
    void hyvPasswordAvail(QByteArray password);
    void hyvRgaStateChanged(int state);
    void hyvBpStateChanged(int state);
    void hyvRpStateChanged(int state);
    void hyvTpStateChanged(int state);
    void hyvSvStateChanged(int state);
    void hyvBvStateChanged(int state);
    void hyvVvStateChanged(int state);
    void hyvAutoVvStateChanged(int state);
    void hyvAutoSvStateChanged(int state);
    void hyvIgStateChanged(int state);
    void hyvIgFilamentChanged(int filament);
    void hyvInletChannelChanged(int channel);
    void hyvHeaterStateChanged(int state);
    void hyvPressureInterlockStateChanged(int state);
    void hyvExtCMPressureLimitChanged(int torr);
    void hyvSystemBakeStateChanged(int state);
    void hyvRemainingBakeTimeChanged(int mins);

public Q_SLOTS:
    void connectEmbeddedRga();

protected Q_SLOTS:
    void onTcpSocketConnected();
    void onTcpSocketDisconnected();
    void onReadyRead();
    void onCommTimeout();
    void logSocketError(QAbstractSocket::SocketError socketError);
    void logSerialPortError(QSerialPort::SerialPortError serialError);
    void onEmbeddedRgaStateChanged(int state);
    void onHyvSystemModeAvail(int sysMode);
    void onRgaIdAvailable(QString id);
    void onAnalogOutputQueryAvailable(QByteArray cmd, double value);
    void addToWaitingReplyQueue(QByteArray cmd);
    void removeFromWaitingReplyQueue(QByteArray cmd = QByteArray());
    void clearRgaGatingItems();
    void onDeviceReqReadWrite(bool isBulkRW = false);
    void onDeviceReleaseBulkRW();
    void deleteDevices();

protected:
    // Tells a time-out of the link on which the link's driver gave up as the
    // failure of what waited for it, when something did (a script line):
    // true when told so, and the link's own report is then left out.
    virtual bool tellTimeOutAsWaitFailure() { return false; }
    // A time-out from now on is news to the user: a new silence.
    void forgetToldSilence();
    bool createRgaDevice(const QByteArray &id);
    bool createHyvDevice(const QByteArray &id);
    bool createQrnDevice(const QByteArray &id);
    // The analyzer's driver; none while another driver stands in its place.
    HyvDevice *hyvDriver() const;
    void relayHyvSignals(HyvDevice *hyv);
    // Connects a driver's port requests, and in HYV mode its reply
    // bookkeeping, to the arbitration slots.
    void wireArbitration(Device *device, bool replies);
    // Creates the RGA driver that fits the model; none while the series has
    // no driver.
    RgaDevice *newRgaDriver(const QString &model);

    RgaDevice *m_rga = nullptr;
    QrnDevice *m_qrn = nullptr;
    Device *m_hyv = nullptr;
    int m_rgaMode = 0;
    QString m_loginRgaId;
    int m_portType = Device::OtherPort;
    int m_deviceKind = -1;
    QIODevice *m_currentPort = nullptr;
    QSerialPort *m_serialPort = nullptr;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_commTimer = nullptr;
    int m_linkState = LinkIdle;
    bool m_linkOpen = false;
    QString m_userName;
    QString m_password;
    QByteArray m_loginBuffer;
    QList<GatingItem> m_waitingReplies;
    GatingItem m_bulkHolder;
    bool m_awaitingEmbeddedRgaId = false;
    int m_embeddedRgaPolls = 0;
    // Wait after the analyzer reports its RGA on, and the interval of the ID
    // polls, ms (tests shorten them).
    int m_embeddedRgaStartDelay = 3000;
    int m_embeddedRgaPollInterval = 100;
    // Counts the links opened, so that a late close meets only its own link.
    int m_linkCount = 0;
    // The user was told that the link left a script line unanswered: the
    // link's own report of that silence (the next one) is left out.
    bool m_silenceTold = false;
    // Until the link answers again, the user sends a line or a new step
    // starts, the time-outs that follow are one silence: one number.
    LinkSilence m_silence;
    quint64 m_silences = 0;
    // The silence a script line's box told.
    quint64 m_lineToldSilence = 0;
    bool m_silenceOver = true;
    // host:port of the TCP link, or the serial port's name.
    QString m_linkName;
    // After a time-out the link drops what comes until the instrument has
    // answered its identity query, the marker (see LateReplyDrain).
    LateReplyDrain *m_lateReplyDrain = nullptr;
    // The identity the instrument gave at login: the marker's reply.
    QByteArray m_linkIdentity;
    // The driver whose time-out put the link out of step, and the one a
    // marker went out for: a marker's time-out is its.
    Device *m_outOfStepDevice = nullptr;
    Device *m_markerOwner = nullptr;

private:
    void handleLoginBytes();
    void finishIdentification(const QByteArray &id);
    void reportNoDriver(const QByteArray &id, const char *what);
    void writeLoginLine(const QString &text);
    void clearBulkHolder();
    // Ends a running ID poll of the built-in RGA: flag, count and cursor.
    void stopEmbeddedRgaPoll();
    // Closes the link unless another one has been opened since link.
    void closeLink(int link);
    void resetArbitration();
    void relayRgaSignals(RgaDevice *rga);
    Device *senderDevice() const;
    // Gives the port to the driver at the head of the waiting replies.
    void handPortToWaitingDriver();
    void onUnclaimedBytes(const QByteArray &bytes, bool &taken);
    // Forgets every reply the driver awaited, as a timed-out driver does.
    void dropWaitsOf(Device *device);
    // Keeps every driver off the link, and drops what comes, until the link
    // is in step again after the time-out of the reply to key, awaited by
    // timedOut.
    void keepOutOfStep(Device *timedOut, const QByteArray &key);
    // Whether the link can tell when it is in step again: it knows the
    // instrument's identity and how to ask for it.
    bool canResync() const;
    // Called when requester asks to write: true while the link is out of
    // step (the request is refused), having sent a marker unless one is
    // awaited already.
    bool refuseWhileOutOfStep(Device *requester);
    void onLinkInStep();
};
