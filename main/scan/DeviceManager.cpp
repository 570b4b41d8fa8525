/*
 * Runs one link, TCP or serial, to an instrument: it logs in, asks for the ID, builds the driver
 * that fits and relays the driver's signals. m_linkState drives the login, fed by onReadyRead()
 * and watched by m_commTimer; once it is LoggedIn the drivers read the port themselves. An
 * analyzer and its RGA share that port, so m_waitingReplies and m_bulkHolder decide whose turn it
 * is. After a time-out requests are refused until an identity query shows the link in step.
 * m_linkCount numbers the links, so that a close asked for from a report cannot hit a newer one.
 */
#include "scan/DeviceManager.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/ArgvParser.h"
#include "hyv/HyvDevice.h"
#include "hyv/HyvParams.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaV00.h"
#include "instrument/RgaZ20.h"
#include "instrument/StatusEnums.h"
#include "scan/LateReplyDrain.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QMap>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

// A login buffer holds prompts and one ID line; anything beyond this is a
// peer that talks without end, and only the newest bytes can matter.
constexpr qsizetype kLoginBufferCap = 4096;
// The welcome text can arrive in several reads. handleLoginBytes() sends the ID query only once
// the buffer ends with these bytes.
const QByteArray kWelcomeEnd = QByteArrayLiteral("\n\r\n\r");

// Serves the log only; listeners get the enum key instead. NoError and values not listed here give
// a null string.
QString serialErrorExplanation(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("An error occurred while attempting to open an non-existing device.");
    case QSerialPort::PermissionError:
        return QStringLiteral(
            "An error occurred while attempting to open an already opened device by another "
            "process or a user not having enough permission and credentials to open.");
    case QSerialPort::OpenError:
        return QStringLiteral(
            "An error occurred while attempting to open an already opened device in this object.");
    case QSerialPort::WriteError:
        return QStringLiteral("An I/O error occurred while writing the data.");
    case QSerialPort::ReadError:
        return QStringLiteral("An I/O error occurred while reading the data.");
    case QSerialPort::ResourceError:
        return QStringLiteral("An I/O error occurred when a resource becomes unavailable, e.g. "
                              "when the device is unexpectedly removed from the system.");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("The requested device operation is not supported or prohibited by "
                              "the running operating system.");
    case QSerialPort::UnknownError:
        return QStringLiteral("An unidentified error occurred.");
    case QSerialPort::TimeoutError:
        return QStringLiteral("A timeout error occurred.");
    case QSerialPort::NotOpenError:
        return QStringLiteral("This error occurs when an operation is executed that can only be "
                              "successfully performed if the device is open.");
    default:
        return QString();
    }
}

// The key is the enumerator's own name, for example "PermissionError". A value the enum does not
// have gives an empty string, since valueToKey() returns null for it.
QString serialErrorKey(QSerialPort::SerialPortError error)
{
    return QString::fromLatin1(
        QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(error));
}

// Compiles only for enums registered with Qt's meta-object system, as QSerialPort's are.
template<typename Enum> QString enumKey(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value));
}

} // namespace

// The port objects and the timer live as long as the manager and serve one link after the other.
// The socket's connected and disconnected signals are wired here for good, while its readyRead and
// errorOccurred are wired per link and cut when the link closes.
DeviceManager::DeviceManager(QObject *parent)
    : QObject(parent)
    , m_serialPort(new QSerialPort(this))
    , m_socket(new QTcpSocket(this))
    , m_commTimer(new QTimer(this))
    , m_lateReplyDrain(new LateReplyDrain(this))
{
    // One time-out per start: each new wait, in the login or in a driver, has to start the timer
    // again.
    m_commTimer->setSingleShot(true);
    // Milliseconds, and only a first value: connectTcp() and connectSerial() set the interval of
    // their kind of link.
    m_commTimer->setInterval(25000);
    // Never before its time: a script line's wait, bounded by the same
    // time-out, ends first and tells the silence once.
    m_commTimer->setTimerType(Qt::PreciseTimer);
    connect(m_commTimer, &QTimer::timeout, this, &DeviceManager::onCommTimeout);
    connect(m_lateReplyDrain, &LateReplyDrain::ended, this, &DeviceManager::onLinkInStep);
    // The instrument answers: the rest of the drain is a quiet moment.
    connect(m_lateReplyDrain, &LateReplyDrain::markerAnswered, m_commTimer, &QTimer::stop);
    connect(m_socket, &QTcpSocket::connected, this, &DeviceManager::onTcpSocketConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &DeviceManager::onTcpSocketDisconnected);
    // The link answers again: a time-out from now on is news.
    connect(this, &DeviceManager::received, this, [this] {
        forgetToldSilence();
        m_silence = LinkSilence();
    });
    m_bulkHolder.ttl = 10;
}

// Both calls cut signal connections and do not close anything. The socket and the serial port are
// children, deleted by the QObject destructor after this class's members are gone, and a signal
// sent then would reach a half-destroyed object.
DeviceManager::~DeviceManager()
{
    // No handler may run while the members go.
    m_socket->disconnect();
    m_serialPort->disconnect(this);
}

// Returns before the link is up. The outcome comes later as connected() or error(), after the
// socket has connected, the login has run and the ID has been read.
void DeviceManager::connectTcp(const QString &userName, const QString &password,
                               const QString &host, quint16 port, int deviceKind)
{
    // A logged-in link stays, whatever host is asked for. One that is not logged in yet is closed
    // to make way for the new attempt.
    if (m_linkOpen) {
        if (m_linkState == LoggedIn) {
            qDebug() << "Tcp is connected already.";
            return;
        }
        disconnectDevice();
    }
    // The drivers are given the address of m_currentPort, not its value, so it must point to the
    // right port before one of them is built.
    if (m_portType != Device::TcpPortType) {
        m_currentPort = m_socket;
        m_portType = Device::TcpPortType;
    }
    m_deviceKind = deviceKind;
    if (deviceKind == SW::CommDevice_RGA)
        m_loginRgaId.clear();
    // A socket still closing from the last link must be idle before it
    // connects again.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    // The unique flag keeps a second connect call from running the handler twice for the same
    // bytes. It works for member functions, not for lambdas.
    connect(m_socket, &QTcpSocket::readyRead, this, &DeviceManager::onReadyRead,
            Qt::UniqueConnection);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &DeviceManager::logSocketError,
            Qt::UniqueConnection);
    // Handlers note this number before they emit an error and pass it to closeLink() afterwards,
    // which then sees whether a listener has opened another link meanwhile.
    ++m_linkCount;
    m_linkOpen = true;
    // LinkIdle with the timer running means the connection is under way; onCommTimeout() reports a
    // time-out in this state as ConnectionTimeout.
    m_linkState = LinkIdle;
    m_userName = userName;
    m_password = password;
    m_linkName = QStringLiteral("%1:%2").arg(host).arg(port);
    m_commTimer->setInterval(ethernetCommTimeout);
    m_commTimer->start();
    // Waits, reservations and an unfinished drain of the last link must not hold up the drivers of
    // this one.
    resetArbitration();
    // Some platforms connect to a local address at once, inside this call:
    // the link must already be in its connecting state then.
    m_socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

// Begins the login dialogue of name, password, welcome and ID. The timer starts afresh at each
// step, so the time-out bounds a single step and not the whole login.
void DeviceManager::onTcpSocketConnected()
{
    qDebug() << "Tcp Connected";
    // The login prompts are timed too: a peer that never prompts must not
    // leave the link hanging.
    m_commTimer->start();
    // Leftovers of an earlier login could hold a prompt and be answered by mistake.
    m_loginBuffer.clear();
    m_linkState = AwaitingName;
}

// A serial link has no name and password prompts, so the ID query goes out as soon as the port is
// open. A port that does not open is reported from inside this call, before the link is marked
// open or the timer started.
void DeviceManager::connectSerial(const QString &portName, int baudRate, int deviceKind)
{
    if (m_portType != Device::SerialPortType) {
        m_currentPort = m_serialPort;
        m_portType = Device::SerialPortType;
    }
    m_deviceKind = deviceKind;
    if (deviceKind == SW::CommDevice_RGA)
        m_loginRgaId.clear();
    ++m_linkCount;
    m_linkName = portName;
    m_serialPort->setPortName(portName);
    qInfo() << "Connecting to" << portName << "...";
    if (!m_serialPort->open(QIODevice::ReadWrite)) {
        qCritical() << "Error opening" << portName;
        // Tell the caller at once; the port's own error signal is not
        // connected yet.
        const QSerialPort::SerialPortError reason = m_serialPort->error();
        emit error(LinkError::SerialError, serialErrorKey(reason));
        return;
    }
    // Flow control uses the RTS/CTS lines, so the cable has to carry them.
    m_serialPort->setBaudRate(baudRate, QSerialPort::AllDirections);
    m_serialPort->setDataBits(QSerialPort::Data8);
    m_serialPort->setStopBits(QSerialPort::OneStop);
    m_serialPort->setFlowControl(QSerialPort::HardwareControl);
    qInfo() << portName << "is set to BaudRate:" << baudRate
            << "DataBit:" << enumKey(m_serialPort->dataBits())
            << "StopBit:" << enumKey(m_serialPort->stopBits())
            << "FlowControl:" << enumKey(m_serialPort->flowControl());
    connect(m_serialPort, &QSerialPort::readyRead, this, &DeviceManager::onReadyRead,
            Qt::UniqueConnection);
    connect(m_serialPort, &QSerialPort::errorOccurred, this, &DeviceManager::logSerialPortError,
            Qt::UniqueConnection);
    m_linkOpen = true;
    // This query and the state set below must agree: finishIdentification() builds an RGA driver
    // when the state was AwaitingRgaId and goes by m_deviceKind otherwise.
    const QByteArray query = deviceKind == SW::CommDevice_HYV ? QByteArrayLiteral("ZQID?\r")
                                                              : QByteArrayLiteral("id?\r");
    m_serialPort->write(query);
    qDebug() << "Writing" << query << "to" << portName;
    m_commTimer->setInterval(serialCommTimeout);
    m_commTimer->start();
    // The reply is handled from the event loop, after this method has returned, so clearing the
    // buffer and setting the state after the write is still in time.
    m_loginBuffer.clear();
    m_linkState = deviceKind == SW::CommDevice_HYV ? AwaitingDeviceId : AwaitingRgaId;
    resetArbitration();
}

// Closes the link in any state and can be called twice. On a serial port the drivers are deleted
// here. On TCP that is left to onTcpSocketDisconnected(), which may run inside this call or after
// it; m_deviceKind keeps its value because that handler still reads it.
void DeviceManager::disconnectDevice()
{
    forgetToldSilence();
    m_silence = LinkSilence();
    if (m_linkState == LoggedIn) {
        m_rgaMode = 0;
        if (m_rga) {
            m_rga->stopSingleMass();
            m_rga->discardScan();
        }
    }
    m_commTimer->stop();
    if (m_portType == Device::TcpPortType) {
        // Bytes that come while the socket closes must not reach onReadyRead(): with the state
        // back at LinkIdle it would take them for login bytes.
        disconnect(m_socket, &QTcpSocket::readyRead, this, &DeviceManager::onReadyRead);
        disconnect(m_socket, &QTcpSocket::errorOccurred, this, &DeviceManager::logSocketError);
        // A connection still under way is dropped outright: asked to close
        // politely it would complete first and start a login nobody wants.
        const QAbstractSocket::SocketState state = m_socket->state();
        if (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState)
            m_socket->abort();
        else
            m_socket->disconnectFromHost();
    } else if (m_portType == Device::SerialPortType) {
        m_serialPort->close();
        if (m_rga)
            m_rga->resetCommunication();
        if (HyvDevice *hyv = hyvDriver())
            hyv->reset();
        disconnect(m_serialPort, &QSerialPort::readyRead, this, &DeviceManager::onReadyRead);
        disconnect(m_serialPort, &QSerialPort::errorOccurred, this,
                   &DeviceManager::logSerialPortError);
        // An analyzer's RGA is announced as a device of its own, so its end is told too, and
        // before the analyzer's. Both signals go out while the drivers still exist.
        if (m_deviceKind == SW::CommDevice_HYV && m_rga)
            emit disconnected(SW::CommDevice_RGA);
        emit disconnected(SW::CommDevice(m_deviceKind));
        qDebug() << "Serial disconnected";
        deleteDevices();
    }
    m_linkOpen = false;
    // With OtherPort a second call skips both port branches, and the next connect picks its port
    // anew.
    m_portType = Device::OtherPort;
    m_linkState = LinkIdle;
    m_loginRgaId.clear();
    m_loginBuffer.clear();
    resetArbitration();
}

// Runs when either side closes an established connection. It ends the drivers but leaves
// m_linkState and m_portType to disconnectDevice(); when the peer closes, logSocketError() has
// already scheduled that call.
void DeviceManager::onTcpSocketDisconnected()
{
    m_lateReplyDrain->stop();
    if (m_rga)
        m_rga->resetCommunication();
    if (m_qrn)
        m_qrn->reset();
    if (HyvDevice *hyv = hyvDriver())
        hyv->reset();
    disconnect(m_socket, &QTcpSocket::readyRead, this, &DeviceManager::onReadyRead);
    disconnect(m_socket, &QTcpSocket::errorOccurred, this, &DeviceManager::logSocketError);
    if (m_deviceKind == SW::CommDevice_HYV && m_rga)
        emit disconnected(SW::CommDevice_RGA);
    emit disconnected(SW::CommDevice(m_deviceKind));
    qDebug() << "TCP disconnected";
    deleteDevices();
}

// Both pointers below refer to one of the drivers, so they are cleared before the drivers go.
// Deleting a null driver does nothing, so any mix of drivers can be present.
void DeviceManager::deleteDevices()
{
    m_markerOwner = nullptr;
    m_outOfStepDevice = nullptr;
    delete m_rga;
    m_rga = nullptr;
    delete m_qrn;
    m_qrn = nullptr;
    delete m_hyv;
    m_hyv = nullptr;
}

// Asks the driver's own state, which createRgaDevice() sets from m_linkState. A logged-in analyzer
// whose RGA has no driver yet gives false.
bool DeviceManager::isRgaConnected() const
{
    return m_rga && m_rga->linkState() == LoggedIn;
}

bool DeviceManager::isQrnConnected() const
{
    return m_qrn && m_linkState == LoggedIn;
}

bool DeviceManager::isHyvConnected() const
{
    return m_hyv && m_linkState == LoggedIn;
}

// In milliseconds: the interval set on the shared timer, not the time left of a running wait.
int DeviceManager::commTimeout() const
{
    return m_commTimer ? m_commTimer->interval() : 25000;
}

int DeviceManager::pendingRgaCommandCount() const
{
    return m_rga ? m_rga->pendingCommandCount() : 0;
}

// Chooses who gets the bytes: first the login, then the drain, then the drivers. For the drivers
// it reads nothing and only sets who holds the port. It is connected when the link opens, before a
// driver is built, and Qt calls slots in the order of connection, so the holder is settled before
// a driver looks.
void DeviceManager::onReadyRead()
{
    if (m_linkState != LoggedIn) {
        handleLoginBytes();
        return;
    }
    // What comes while the link is out of step is a late reply's.
    if (m_lateReplyDrain->isActive()) {
        m_lateReplyDrain->take(m_currentPort);
        return;
    }
    // Bytes nobody waits for on an analyzer without its RGA are the
    // analyzer's: its driver logs and drops them, so that they are not read
    // in front of its next reply.
    if (m_waitingReplies.isEmpty() && m_hyv && !m_rga) {
        m_hyv->setHoldsPort(true);
        return;
    }
    // Hand the port to the driver whose reply is due; the drivers' own
    // handlers run after this one.
    handPortToWaitingDriver();
}

// Replies come in the order the queries were queued, so the next bytes belong to the driver at the
// head. The other driver loses the port first, so the two never hold it together through this
// method. Outside analyzer mode, or with nothing awaited, the holders stay as they are.
void DeviceManager::handPortToWaitingDriver()
{
    if (!ArgvParser::isHyv() || m_waitingReplies.isEmpty())
        return;
    Device *head = m_waitingReplies.first().device;
    if (m_hyv && head == m_hyv) {
        if (m_rga)
            m_rga->setHoldsPort(false);
        m_hyv->setHoldsPort(true);
    } else if (m_rga && head == m_rga) {
        if (m_hyv)
            m_hyv->setHoldsPort(false);
        m_rga->setHoldsPort(true);
    }
}

// Blanks at both ends are cut and one carriage return is added: " bob " goes out as "bob\r". A
// name or password that begins or ends with a blank cannot be sent this way.
void DeviceManager::writeLoginLine(const QString &text)
{
    m_currentPort->write(text.trimmed().toUtf8() + '\r');
}

// One step of the login for each read. Prompts can arrive in pieces, so bytes gather in
// m_loginBuffer until the awaited text is there, and the buffer is emptied at each step so that an
// answered prompt is not found again.
void DeviceManager::handleLoginBytes()
{
    if (!m_currentPort)
        return;
    m_loginBuffer += m_currentPort->readAll();
    // Keeps the newest bytes: of 5000 the first 904 are dropped. A prompt ends what the peer has
    // sent so far, so it is among those kept.
    if (m_loginBuffer.size() > kLoginBufferCap)
        m_loginBuffer = m_loginBuffer.right(kLoginBufferCap);

    switch (m_linkState) {
    case AwaitingName:
        // A search, not a comparison, because the instrument may send a banner in front of the
        // prompt.
        if (m_loginBuffer.contains("Name: ")) {
            writeLoginLine(m_userName);
            m_linkState = AwaitingPassword;
            m_loginBuffer.clear();
            m_commTimer->start();
        }
        break;
    case AwaitingPassword:
        if (m_loginBuffer.contains("Password: ")) {
            writeLoginLine(m_password);
            m_linkState = AwaitingWelcome;
            m_loginBuffer.clear();
            m_commTimer->start();
        }
        break;
    case AwaitingWelcome:
        if (m_loginBuffer.contains("Welcome")) {
            // The welcome is tested before "Bye" and "Name: ", so those words inside the welcome
            // text do not count as a refusal. While its end is missing the buffer is kept and the
            // next read goes on from there.
            if (!m_loginBuffer.endsWith(kWelcomeEnd))
                break;
            m_loginBuffer.clear();
            // A QRN or an analyzer answers to ZQID, an RGA to id. The same flag picks the next
            // state, which decides the driver built from the answer.
            const bool deviceQuery
                = m_deviceKind == SW::CommDevice_QRN || m_deviceKind == SW::CommDevice_HYV;
            const QByteArray query
                = deviceQuery ? QByteArrayLiteral("ZQID") : QByteArrayLiteral("id");
            qDebug("Password enterred. Send ID query: %s?", query.constData());
            m_currentPort->write(query + "?\r");
            m_commTimer->start();
            m_linkState = deviceQuery ? AwaitingDeviceId : AwaitingRgaId;
        } else if (m_loginBuffer.contains("Bye")) {
            qDebug() << "Check if username and password are correct";
            m_linkState = LoginFailed;
            // Closed first and reported last: a listener may open a new link from the error, and
            // nothing after it in this step touches the link.
            disconnectDevice();
            m_loginBuffer.clear();
            emit error(LinkError::LoginRefused, QString());
        } else if (m_loginBuffer.contains("Name: ")) {
            // A refused password: the instrument asks again.
            writeLoginLine(m_userName);
            // The same name and password are offered again. The loop ends with a welcome, with
            // "Bye", or with a peer that stays silent for one time-out.
            m_linkState = AwaitingPassword;
            m_loginBuffer.clear();
            m_commTimer->start();
        }
        break;
    case AwaitingRgaId:
    case AwaitingDeviceId:
        // The ID may come in pieces: "AB" is kept, and when "C\r" follows, the ID is "ABC".
        if (m_loginBuffer.endsWith('\r')) {
            const QByteArray id = m_loginBuffer.trimmed();
            m_loginBuffer.clear();
            finishIdentification(id);
        }
        break;
    default:
        break;
    }
}

// Turns the ID into a driver and the link into a logged-in one. connected() is emitted only after
// the driver exists and its first requests have been made. If no driver fits, the create method
// has reported it and the link is closed, unless a listener has opened another one from that
// report.
void DeviceManager::finishIdentification(const QByteArray &id)
{
    // Read before m_linkState is overwritten below; afterwards nothing tells which query was
    // answered.
    const bool rgaQuery = m_linkState == AwaitingRgaId;
    const int link = m_linkCount;
    qInfo() << "*** Logged in" << id << "***";
    // Kept for the life of the link: after a time-out the drain is told to expect this same ID as
    // the answer to its marker query.
    m_linkIdentity = id;
    // Set before the driver is built, because the create methods copy m_linkState into the driver.
    m_linkState = LoggedIn;
    m_rgaMode = 0;
    // The wait for the ID is over. The driver gets the same timer for its own waits, so it must
    // not inherit this one.
    m_commTimer->stop();
    if (rgaQuery) {
        if (createRgaDevice(id)) {
            m_loginRgaId = QString::fromLatin1(id);
            emit connected(m_loginRgaId);
        } else {
            closeLink(link);
        }
        return;
    }
    delete m_rga;
    m_rga = nullptr;
    bool created = false;
    if (m_deviceKind == SW::CommDevice_QRN)
        created = createQrnDevice(id);
    else if (m_deviceKind == SW::CommDevice_HYV)
        created = createHyvDevice(id);
    else
        return;
    if (created)
        emit connected(QString::fromLatin1(id));
    else
        closeLink(link);
}

// Only reports. What follows is the caller's choice: finishIdentification() closes the link, while
// connectEmbeddedRga() leaves the analyzer's link open.
void DeviceManager::reportNoDriver(const QByteArray &id, const char *what)
{
    qCritical() << what << id;
    emit error(LinkError::NoDriver, QString::fromLatin1(id));
}

// Picks the driver by the digits in the model, wherever they stand: "100" and "300" give RgaV00,
// "120" gives RgaZ20. The order of the tests matters for a longer number: "1200" contains both
// "200" and "120", and the first test wins. Null means that no driver fits.
RgaDevice *DeviceManager::newRgaDriver(const QString &model)
{
    static const QRegularExpression v00(QStringLiteral("\\d00"));
    static const QRegularExpression z20(QStringLiteral("\\d20"));
    if (v00.match(model).hasMatch())
        return new RgaV00(model, &m_currentPort, m_rgaMode, this);
    if (z20.match(model).hasMatch())
        return new RgaZ20(model, &m_currentPort, m_rgaMode, this);
    return nullptr;
}

// Builds and wires the driver, then starts its first exchange; the wiring must come first, because
// a request for the port is itself a signal. An ID that cannot be parsed leaves the present driver
// alone, while one without a driver leaves m_rga null.
bool DeviceManager::createRgaDevice(const QByteArray &id)
{
    QString model, serial, version;
    if (!parseRgaId(QString::fromLatin1(id), model, serial, version)) {
        reportNoDriver(id, "Unknown RGA ID");
        return false;
    }
    delete m_rga;
    m_rga = newRgaDriver(model);
    if (!m_rga) {
        reportNoDriver(id, "No driver for the RGA of ID");
        return false;
    }
    m_rga->setCommTimer(m_commTimer);
    m_rga->setLinkState(m_linkState);
    if (!ArgvParser::isHyv()) {
        // Alone on its link the RGA holds the port, but for the time the
        // link is out of step after a time-out.
        RgaDevice *rga = m_rga;
        // The lambda keeps the driver it was made for, not m_rga, which may point to a later one.
        // The connection ends with that driver, so the pointer is not used after it.
        connect(rga, &Device::reqReadWrite, this, [this, rga] {
            if (!refuseWhileOutOfStep(rga))
                rga->setHoldsPort(true);
        });
    }
    if (ArgvParser::isHyv()) {
        // In analyzer mode the port has to be asked for through the arbitration, which also keeps
        // the queue of awaited replies.
        wireArbitration(m_rga, true);
        // Behind an analyzer the RGA asks for the shared port before its
        // first line, like every later one.
        if (m_hyv)
            m_rga->setHoldsPort(false);
    }
    // Relayed before the first request, so that what the driver emits from applyId() on reaches
    // the listeners, even though connected() has not been emitted yet.
    relayRgaSignals(m_rga);
    m_rga->applyId(id);
    m_rga->sendStartupSettings();
    m_rga->requestFullStatus();
    m_rga->applyInitialSettings();
    return true;
}

// Builds the analyzer's driver only. Its RGA follows later, when the analyzer reports a change of
// the RGA's state and onEmbeddedRgaStateChanged() starts the search for its ID.
bool DeviceManager::createHyvDevice(const QByteArray &id)
{
    delete m_hyv;
    m_hyv = nullptr;
    const int family = hyvModelTypeFromId(QString::fromLatin1(id));
    if (family == -1) {
        qCritical() << "Unknown HYV model from ID" << id;
        emit error(LinkError::NoDriver, QString::fromLatin1(id));
        return false;
    }
    auto *hyv = new HyvDevice(&m_currentPort, family, this);
    m_hyv = hyv;
    hyv->setCommTimer(m_commTimer);
    hyv->setLinkState(m_linkState);
    // Must precede reqFullStatus(): requests for the port and awaited replies are announced by
    // signals, and one sent before this would go unheard.
    wireArbitration(hyv, true);
    relayHyvSignals(hyv);
    hyv->reqFullStatus();
    return true;
}

// Gives the analyzer's full type for the calls that need it, and null while there is no such
// driver, so callers test the result and not m_hyv.
HyvDevice *DeviceManager::hyvDriver() const
{
    return qobject_cast<HyvDevice *>(m_hyv);
}

// Two signals stop at handlers of this class, which act on them and then pass them on; the others
// go straight through to the manager's own signals. Deleting the driver ends these connections, so
// a new driver has to be relayed anew.
void DeviceManager::relayHyvSignals(HyvDevice *hyv)
{
    connect(hyv, &HyvDevice::systemModeAvail, this, &DeviceManager::onHyvSystemModeAvail);
    connect(hyv, &HyvDevice::rgaStateChanged, this, &DeviceManager::onEmbeddedRgaStateChanged);
    connect(hyv, &HyvDevice::error, this, &DeviceManager::error);
    connect(hyv, &HyvDevice::sent, this, &DeviceManager::sent);
    // More than a relay: the constructor listens to received() and ends the current silence there,
    // so each reply makes the next time-out count as a new one.
    connect(hyv, &HyvDevice::replyAvailable, this, &DeviceManager::received);
    connect(hyv, &HyvDevice::fullStatusReady, this, &DeviceManager::hyvFullStatusReady);
    connect(hyv, &HyvDevice::paramValueChanged, this, &DeviceManager::hyvParamValueChanged);
    connect(hyv, &HyvDevice::bulkMeasAvail, this, &DeviceManager::hyvBulkMeasAvail);
    connect(hyv, &HyvDevice::idAvail, this, &DeviceManager::hyvIdAvail);
    connect(hyv, &HyvDevice::systemModeChanged, this, &DeviceManager::hyvSystemModeChanged);
    connect(hyv, &HyvDevice::componentStateBitsAvail, this,
            &DeviceManager::hyvComponentStateBitsAvail);
    connect(hyv, &HyvDevice::rgaStateAvail, this, &DeviceManager::hyvRgaStateAvail);
    connect(hyv, &HyvDevice::bpStateAvail, this, &DeviceManager::hyvBpStateAvail);
    connect(hyv, &HyvDevice::rpStateAvail, this, &DeviceManager::hyvRpStateAvail);
    connect(hyv, &HyvDevice::tpStateAvail, this, &DeviceManager::hyvTpStateAvail);
    connect(hyv, &HyvDevice::svStateAvail, this, &DeviceManager::hyvSvStateAvail);
    connect(hyv, &HyvDevice::bvStateAvail, this, &DeviceManager::hyvBvStateAvail);
    connect(hyv, &HyvDevice::vvStateAvail, this, &DeviceManager::hyvVvStateAvail);
    connect(hyv, &HyvDevice::igStateAvail, this, &DeviceManager::hyvIgStateAvail);
    connect(hyv, &HyvDevice::heaterStateAvail, this, &DeviceManager::hyvHeaterStateAvail);
    connect(hyv, &HyvDevice::msvSafetyInterlockStateChanged, this,
            &DeviceManager::hyvMsvSafetyInterlockStateChanged);
    connect(hyv, &HyvDevice::systemBakeStateAvail, this, &DeviceManager::hyvSystemBakeStateAvail);
    connect(hyv, &HyvDevice::ipAddrAvail, this, &DeviceManager::hyvIpAddrAvail);
    connect(hyv, &HyvDevice::subnetMaskAvail, this, &DeviceManager::hyvSubnetMaskAvail);
    connect(hyv, &HyvDevice::gatewayAvail, this, &DeviceManager::hyvGatewayAvail);
    connect(hyv, &HyvDevice::usernameAvail, this, &DeviceManager::hyvUsernameAvail);
    connect(hyv, &HyvDevice::passwordAvail, this, &DeviceManager::hyvPasswordAvail);
    connect(hyv, &HyvDevice::bpStateChanged, this, &DeviceManager::hyvBpStateChanged);
    connect(hyv, &HyvDevice::rpStateChanged, this, &DeviceManager::hyvRpStateChanged);
    connect(hyv, &HyvDevice::tpStateChanged, this, &DeviceManager::hyvTpStateChanged);
    connect(hyv, &HyvDevice::svStateChanged, this, &DeviceManager::hyvSvStateChanged);
    connect(hyv, &HyvDevice::bvStateChanged, this, &DeviceManager::hyvBvStateChanged);
    connect(hyv, &HyvDevice::vvStateChanged, this, &DeviceManager::hyvVvStateChanged);
    connect(hyv, &HyvDevice::autoVvStateChanged, this, &DeviceManager::hyvAutoVvStateChanged);
    connect(hyv, &HyvDevice::autoSvStateChanged, this, &DeviceManager::hyvAutoSvStateChanged);
    connect(hyv, &HyvDevice::igStateChanged, this, &DeviceManager::hyvIgStateChanged);
    connect(hyv, &HyvDevice::igFilamentChanged, this, &DeviceManager::hyvIgFilamentChanged);
    connect(hyv, &HyvDevice::inletChannelChanged, this, &DeviceManager::hyvInletChannelChanged);
    connect(hyv, &HyvDevice::heaterStateChanged, this, &DeviceManager::hyvHeaterStateChanged);
    connect(hyv, &HyvDevice::pressureInterlockStateChanged, this,
            &DeviceManager::hyvPressureInterlockStateChanged);
    connect(hyv, &HyvDevice::extCMPressureLimitChanged, this,
            &DeviceManager::hyvExtCMPressureLimitChanged);
    connect(hyv, &HyvDevice::systemBakeStateChanged, this,
            &DeviceManager::hyvSystemBakeStateChanged);
    connect(hyv, &HyvDevice::remainingBakeTimeChanged, this,
            &DeviceManager::hyvRemainingBakeTimeChanged);
}

// The ID is not looked at: whatever answered the query on a link opened for a QRN gets this
// driver. Its replies go out by qrnReplyAvailable() and not by received(), so they do not end a
// silence.
bool DeviceManager::createQrnDevice(const QByteArray &)
{
    delete m_qrn;
    m_qrn = new QrnDevice(&m_currentPort, this);
    m_qrn->setCommTimer(m_commTimer);
    m_qrn->setLinkState(m_linkState);
    wireArbitration(m_qrn, false);
    connect(m_qrn, &QrnDevice::replyAvailable, this, &DeviceManager::qrnReplyAvailable);
    m_qrn->queryParams();
    return true;
}

// With replies set, the driver's queries enter m_waitingReplies and leave it when answered, and
// bytes it cannot place are offered to the other driver. The QRN driver is wired without this, so
// its queries are not queued.
void DeviceManager::wireArbitration(Device *device, bool replies)
{
    connect(device, &Device::reqReadWrite, this, &DeviceManager::onDeviceReqReadWrite);
    connect(device, &Device::releaseBulkRW, this, &DeviceManager::onDeviceReleaseBulkRW);
    if (!replies)
        return;
    connect(device, &Device::waitingReply, this, &DeviceManager::addToWaitingReplyQueue);
    connect(device, &Device::replyProcessed, this,
            qOverload<QByteArray>(&DeviceManager::removeFromWaitingReplyQueue));
    connect(device, &Device::unclaimedBytes, this, &DeviceManager::onUnclaimedBytes);
}

// Two replies can arrive in one read on the analyzer's shared link: the
// driver that read them keeps its own, and the rest goes back in front of
// what the port still holds, for the driver whose reply is due.
void DeviceManager::onUnclaimedBytes(const QByteArray &bytes, bool &taken)
{
    // Returning early leaves the flag untouched, so the sender learns that nobody took its bytes.
    // That happens when no reply is awaited, when the one due is the sender's own, or when the
    // head is neither the analyzer nor the RGA.
    Device *from = senderDevice();
    if (!from || !m_currentPort || m_waitingReplies.isEmpty())
        return;
    Device *head = m_waitingReplies.first().device;
    if (head == from || (head != m_hyv && head != m_rga))
        return;
    // Each byte goes in front of the ones already there, so the last is put back first: for "AB\r"
    // the order is '\r', 'B', 'A', and the next read gives "AB\r" again.
    for (qsizetype i = bytes.size(); i-- > 0;)
        m_currentPort->ungetChar(bytes.at(i));
    taken = true;
    handPortToWaitingDriver();
    // Bytes put back raise no new readyRead, so the driver has to be called. The call is queued
    // because the sender is still in the middle of its own reading; Qt drops it if the driver is
    // deleted first.
    QMetaObject::invokeMethod(head, &Device::processReply, Qt::QueuedConnection);
}

// Two signals go through handlers: the ID is compared with the one from the login, and the analog
// output value is sent on by the signal of its command. The rest pass unchanged. As with the
// analyzer, a reply relayed as received() also ends the current silence.
void DeviceManager::relayRgaSignals(RgaDevice *rga)
{
    connect(rga, &RgaDevice::idAvailable, this, &DeviceManager::onRgaIdAvailable);
    connect(rga, &RgaDevice::analogOutputQueryAvailable, this,
            &DeviceManager::onAnalogOutputQueryAvailable);
    connect(rga, &RgaDevice::error, this, &DeviceManager::error);
    connect(rga, &RgaDevice::scanStarted, this, &DeviceManager::scanStarted);
    connect(rga, &RgaDevice::scanFinished, this, &DeviceManager::scanFinished);
    connect(rga, &RgaDevice::scanAborted, this, &DeviceManager::scanAborted);
    connect(rga, &RgaDevice::scanDiscarded, this, &DeviceManager::scanDiscarded);
    connect(rga, &RgaDevice::sent, this, &DeviceManager::sent);
    connect(rga, &RgaDevice::replyAvailable, this, &DeviceManager::received);
    connect(rga, &RgaDevice::fullStatusReady, this, &DeviceManager::rgaFullStatusReady);
    connect(rga, &RgaDevice::degasFinished, this, &DeviceManager::degasFinished);
    connect(rga, &RgaDevice::electrometerCalFinished, this,
            &DeviceManager::electrometerCalFinished);
    connect(rga, &RgaDevice::paramValueChanged, this, &DeviceManager::rgaParamValueChanged);
    connect(rga, &RgaDevice::singleMassIonCurrentAvailable, this,
            &DeviceManager::singleMassIonCurrentAvailable);
    connect(rga, &RgaDevice::totalPressureIonCurrentAvailable, this,
            &DeviceManager::totalPressureIonCurrentAvailable);
    connect(rga, &RgaDevice::electronEmissionCurrentChanged, this,
            &DeviceManager::electronEmissionCurrentChanged);
    connect(rga, &RgaDevice::electronEnergyChanged, this, &DeviceManager::electronEnergyChanged);
    connect(rga, &RgaDevice::focusPlateVoltageChanged, this,
            &DeviceManager::focusPlateVoltageChanged);
    connect(rga, &RgaDevice::ionEnergyChanged, this, &DeviceManager::ionEnergyChanged);
    connect(rga, &RgaDevice::cemVoltageChanged, this, &DeviceManager::cemVoltageChanged);
    connect(rga, &RgaDevice::cemStoredGainChanged, this, &DeviceManager::cemStoredGainChanged);
    connect(rga, &RgaDevice::cemStoredMassChanged, this, &DeviceManager::cemStoredMassChanged);
    connect(rga, &RgaDevice::rfInterceptChanged, this, &DeviceManager::rfInterceptChanged);
    connect(rga, &RgaDevice::rfSlopeChanged, this, &DeviceManager::rfSlopeChanged);
    connect(rga, &RgaDevice::dcInterceptChanged, this, &DeviceManager::dcInterceptChanged);
    connect(rga, &RgaDevice::dcSlopeChanged, this, &DeviceManager::dcSlopeChanged);
    connect(rga, &RgaDevice::ppSensitivityChanged, this, &DeviceManager::ppSensitivityChanged);
    connect(rga, &RgaDevice::tpSensitivityChanged, this, &DeviceManager::tpSensitivityChanged);
    connect(rga, &RgaDevice::cisIonizerModeChanged, this, &DeviceManager::cisIonizerModeChanged);
    connect(rga, &RgaDevice::deviceNameAvailable, this, &DeviceManager::rgaDeviceNameAvailable);
    connect(rga, &RgaDevice::ethUsernameAvailable, this, &DeviceManager::rgaEthUsernameAvailable);
    connect(rga, &RgaDevice::ethPasswordAvailable, this, &DeviceManager::rgaEthPasswordAvailable);
    connect(rga, &RgaDevice::eventStatus, this, &DeviceManager::rgaEventStatus);
    connect(rga, &RgaDevice::hwTriggerFired, this, &DeviceManager::hwTriggerFired);
    connect(rga, &RgaDevice::ioSettingStatusReady, this, &DeviceManager::ioSettingStatusReady);
    connect(rga, &RgaDevice::serviceLEDEnableAvailable, this,
            &DeviceManager::serviceLEDEnableAvailable);
    connect(rga, &RgaDevice::tuneFwhmWidthAvailable, this, &DeviceManager::tuneFwhmWidthAvailable);
    connect(rga, &RgaDevice::scanFilterAvailable, this, &DeviceManager::scanFilterAvailable);
    connect(rga, &RgaDevice::autoTuneResultsAvailable, this,
            &DeviceManager::autoTuneResultsAvailable);
}

// A well-formed ID that differs from the login's means that another instrument answers, so it is
// reported as an error and not relayed. An ID that is not valid, or one that comes while no login
// ID is known, is passed on as it is.
void DeviceManager::onRgaIdAvailable(QString id)
{
    if (isValidRgaId(id) && !m_loginRgaId.isEmpty() && id != m_loginRgaId) {
        emit error(LinkError::IdMismatch, id);
        return;
    }
    emit rgaIdAvailable(id);
}

// Before the login is complete a time-out ends the link. After it, the silent driver is found, the
// link is put out of step, and the driver may retry or give up. Listeners run inside the error
// reports and can close or replace the link, so the link number, and where needed the driver, is
// checked again before going on.
void DeviceManager::onCommTimeout()
{
    // A listener may open a new link from the error report; the close that
    // follows is meant for this one only.
    const int link = m_linkCount;
    switch (m_linkState) {
    case LinkIdle:
        qDebug() << "Connection Timeout";
        emit error(LinkError::ConnectionTimeout, QString());
        closeLink(link);
        return;
    case AwaitingName:
    case AwaitingPassword:
    case AwaitingWelcome:
        qDebug() << "Login prompt timeout";
        m_linkState = LoginFailed;
        emit error(LinkError::LoginIdFailed, QString());
        closeLink(link);
        return;
    case AwaitingRgaId:
    case AwaitingDeviceId:
        qDebug() << "Login Id failed";
        m_linkState = LoginFailed;
        emit error(LinkError::LoginIdFailed, QString());
        closeLink(link);
        return;
    case LoggedIn:
        break;
    default:
        return;
    }

    const bool hyvMode = ArgvParser::isHyv();
    // A time-out told as the script line it left unanswered is logged, not
    // reported; the report of a later, separate one is news again, while
    // the same silence's is the window's to log only.
    const auto report = [this](MsgCode code, const QString &info) {
        // Reads the number that noteSilence() has just set, so it must run after it. Once told
        // with a script line, the number in m_lineToldSilence marks later time-outs of the same
        // silence as told.
        if (m_silenceTold || tellTimeOutAsWaitFailure()) {
            m_silenceTold = false;
            m_silence.told = true;
            m_lineToldSilence = m_silence.number;
            qInfo().noquote() << info << "time-out: told with the script line it left unanswered";
        } else {
            emit error(code, info);
        }
    };
    const auto noteSilence = [this](const QByteArray &command) {
        // A silence lasts until the link answers or a new command is sent. With the count at 4 and
        // an answer since, this time-out becomes 5; a retry that times out as well stays 5, and
        // counts as told if 5 was told with a script line.
        if (m_silenceOver)
            ++m_silences;
        m_silenceOver = false;
        m_silence = {m_linkName, maskedLine(command), m_silences, m_silences == m_lineToldSilence};
    };
    // Out of step, only the marker was written since the last time-out: it
    // went unanswered, one more failed try of what its driver retries.
    const bool markerTimedOut = m_lateReplyDrain->isActive();
    Device *headDevice = m_waitingReplies.isEmpty() ? nullptr : m_waitingReplies.first().device;
    QByteArray headCommand
        = m_waitingReplies.isEmpty() ? QByteArray() : m_waitingReplies.first().command;
    // A marker is not in the reply queue, so its time-out is charged to the driver noted when it
    // was sent, under the command that went unanswered at first.
    if (markerTimedOut) {
        m_lateReplyDrain->markerTimedOut();
        headDevice = m_markerOwner;
        headCommand = m_lateReplyDrain->key();
        qWarning() << "No reply to the identity query that tells the link is in step, after"
                   << "the time-out of" << maskedLine(headCommand) << "(markers outstanding:"
                   << m_lateReplyDrain->outstandingMarkers() << ")";
        // The driver that was charged with the marker is gone, so nobody is left to retry.
        if (!headDevice)
            return;
    }
    // Before any driver writes again (a retry, the next query): what still
    // comes is the unanswered reply's, until the link is in step.
    if (Device *timedOut = hyvMode ? headDevice : m_rga ? static_cast<Device *>(m_rga) : headDevice)
        keepOutOfStep(timedOut, headCommand.isEmpty() && m_rga && timedOut == m_rga
                                    ? m_rga->lastSent().trimmed()
                                    : headCommand);
    // Outside analyzer mode an RGA does not enter the queue, so its time-out is recognized by the
    // mode and not by the head.
    if (m_rga && (headDevice == m_rga || !hyvMode)) {
        // An RGA alone on its link is not queued here: its driver knows
        // what it wrote last.
        const QByteArray written = m_rga->lastSent().trimmed();
        const QByteArray command = headCommand.isEmpty() ? written : headCommand;
        qWarning() << "RGA comm timeout. Command =" << maskedLine(command);
        noteSilence(written.isEmpty() ? command : written);
        // True means the driver has taken up the command again and nothing is reported yet. False
        // means it gave up: the rest of its queue is dropped before the report, so that a
        // listener's new commands are not thrown away with it.
        if (!m_rga->retryOnCommTimeout()) {
            m_rga->clearCommandQueues();
            report(m_rgaMode == 0 ? LinkError::IdleTimeout : LinkError::BusyTimeout,
                   QStringLiteral("RGA"));
            // A listener has replaced the link, and m_rga may now be the new link's driver, which
            // has nothing to do with this time-out.
            if (link != m_linkCount)
                return;
            // An RGA on a serial port loses its link once it gives up; over TCP the link stays
            // open and the drain brings it back in step.
            if (m_portType == Device::SerialPortType && m_deviceKind == SW::CommDevice_RGA) {
                disconnectDevice();
                return;
            }
        }
        // Retried or given up, the driver awaits none of its replies now.
        if (m_rga)
            dropWaitsOf(m_rga);
    }
    if (m_qrn && (headDevice == m_qrn || !hyvMode)) {
        qWarning() << "QRN query timeout. Command =" << maskedLine(headCommand);
        m_qrn->onQueryTimeout();
        emit error(LinkError::BusyTimeout, QStringLiteral("QRN"));
        if (!m_waitingReplies.isEmpty())
            m_waitingReplies.removeFirst();
    }
    HyvDevice *hyv = hyvDriver();
    if (hyv && headDevice == hyv) {
        qWarning() << "HYV query timeout. Command =" << maskedLine(headCommand);
        noteSilence(hyv->awaitedLine().isEmpty() ? headCommand : hyv->awaitedLine());
        // A marker unanswered is the analyzer's own silence.
        const bool rgaIdQuery = !markerTimedOut && headCommand == "ID";
        // An "ID" query sent by the analyzer's driver is the read of its RGA's ID, so its failure
        // is the RGA's. It gets an error of its own, the system mode is asked for again, and a
        // serial link stays open.
        if (rgaIdQuery)
            emit error(LinkError::EmbeddedRgaIdTimeout, QStringLiteral("1000"));
        // The report may have deleted the driver. The local pointer is only compared here, not
        // used, until it proves to be the current driver still.
        if (link != m_linkCount || hyvDriver() != hyv)
            return;
        hyv->onQueryTimeout();
        if (!rgaIdQuery)
            report(LinkError::BusyTimeout, QStringLiteral("HYV"));
        if (link != m_linkCount || hyvDriver() != hyv)
            return;
        if (rgaIdQuery)
            hyv->reqSystemMode();
        // The driver forgot every query it had asked.
        dropWaitsOf(hyv);
        // A serial analyzer that leaves one of its own queries unanswered loses the link. Over TCP
        // the link is kept and resynchronized.
        if (m_portType == Device::SerialPortType && !rgaIdQuery) {
            disconnectDevice();
            return;
        }
    }
}

// Removes the driver's entries wherever they stand; those of the other driver keep their order,
// which is the order their replies are expected in.
void DeviceManager::dropWaitsOf(Device *device)
{
    m_waitingReplies.removeIf([device](const GatingItem &item) { return item.device == device; });
}

// The marker's reply is recognized by the identity read at login, so without one there is nothing
// to look for. A QRN link is not resynchronized.
bool DeviceManager::canResync() const
{
    return !m_linkIdentity.isEmpty()
        && (m_deviceKind == SW::CommDevice_RGA || m_deviceKind == SW::CommDevice_HYV);
}

// Takes the port from both drivers and starts the drain, so that late bytes are not read as the
// answer to a newer query. It must run before the timed-out driver's entries leave the queue,
// since they tell whether a secret is awaited.
void DeviceManager::keepOutOfStep(Device *timedOut, const QByteArray &key)
{
    if (!canResync())
        return;
    // A late login or password reply is logged masked, whatever key it
    // comes under.
    bool secret = std::any_of(
        m_waitingReplies.cbegin(), m_waitingReplies.cend(), [timedOut](const GatingItem &item) {
            return item.device == timedOut && isSecretMnemonic(item.command);
        });
    // The RGA keeps a list of replies of its own. Besides that, a last line that masking would
    // change must contain something secret.
    if (m_rga && timedOut == m_rga) {
        const QByteArrayList &awaited = m_rga->awaitedReplies();
        secret = secret || std::any_of(awaited.cbegin(), awaited.cend(), isSecretMnemonic)
            || maskedLine(m_rga->lastSent()) != m_rga->lastSent();
    }
    // Every driver asks for the port again once the link is in step.
    if (m_rga)
        m_rga->setHoldsPort(false);
    if (m_hyv)
        m_hyv->setHoldsPort(false);
    clearBulkHolder();
    // A time-out during the drain is that of a marker, so the driver that fell silent first stays
    // on record.
    if (!m_lateReplyDrain->isActive())
        m_outOfStepDevice = timedOut;
    m_lateReplyDrain->start(key, secret);
}

// True means that the request is turned down for now. The marker is sent from here, when a driver
// next wants the port, and not at the time-out itself. While a marker is outstanding further
// requests are refused without writing another.
bool DeviceManager::refuseWhileOutOfStep(Device *requester)
{
    if (!m_lateReplyDrain->isActive())
        return false;
    if (!m_lateReplyDrain->needsMarker() || !m_currentPort || m_linkState != LoggedIn)
        return true;
    // The link keeps order: the reply to this query comes after every late
    // byte, and no other reply looks like it.
    const QByteArray query = m_deviceKind == SW::CommDevice_HYV ? QByteArrayLiteral("ZQID?")
                                                                : QByteArrayLiteral("id?");
    // The unanswered marker is one more failed try of the RGA's retry while
    // it retries what timed out; else the requester's own silence.
    const bool rgaRetries = m_rga && m_outOfStepDevice == m_rga && m_rga->pendingCommandCount() > 0;
    m_markerOwner = rgaRetries ? m_rga : requester;
    // Written past the arbitration, which is possible because keepOutOfStep() has taken the port
    // from the drivers. The marker gets no queue entry either; the drain watches for its reply.
    m_currentPort->write(query + '\r');
    m_lateReplyDrain->markerSent(m_linkIdentity);
    // The RGA driver's wait, which a triggered scan does not lengthen.
    m_commTimer->start(m_rga ? m_rga->commTimeoutMs() : m_commTimer->interval());
    qInfo() << "Sent" << query << "to find the link in step after the time-out of"
            << maskedLine(m_lateReplyDrain->key());
    return true;
}

// Ends the wait for the marker and opens the port to requests again. The queries that were refused
// are not sent from here: the drivers that wanted the port have to ask once more.
void DeviceManager::onLinkInStep()
{
    m_commTimer->stop();
    m_markerOwner = nullptr;
    m_outOfStepDevice = nullptr;
    // The link answers again: a time-out from now on is news.
    forgetToldSilence();
    m_silence = LinkSilence();
    // Alone on its link the RGA holds the port; drivers that share it ask.
    if (m_rga && !ArgvParser::isHyv())
        m_rga->setHoldsPort(true);
}

// Makes the next time-out the start of a new silence with a new number. This happens on a reply,
// on a close, when the link is back in step, and for a line sent from the terminal.
void DeviceManager::forgetToldSilence()
{
    m_silenceTold = false;
    m_silenceOver = true;
}

// If link 3 timed out and a listener opened link 4 from the report, the pending close of 3 finds
// the count at 4 and does nothing.
void DeviceManager::closeLink(int link)
{
    if (link == m_linkCount)
        disconnectDevice();
}

void DeviceManager::logSocketError(QAbstractSocket::SocketError socketError)
{
    // Taken before the report, because a listener may open a new link from it and raise the count.
    const int link = m_linkCount;
    switch (socketError) {
    case QAbstractSocket::ConnectionRefusedError:
        qDebug() << "The connection was refused by the peer. Check that the host name and port "
                    "settings are correct.";
        emit error(LinkError::ConnectionRefused, QString());
        break;
    case QAbstractSocket::RemoteHostClosedError:
        qDebug() << "Remote Host Closed.";
        emit error(LinkError::RemoteHostClosed, QString());
        break;
    case QAbstractSocket::HostNotFoundError:
        qDebug() << "The host was not found. Please check the host name and port settings.";
        emit error(LinkError::HostNotFound, QString());
        break;
    default:
        qDebug() << "The following error occurred: " << m_socket->errorString();
        emit error(LinkError::SocketError, m_socket->errorString());
        break;
    }
    // The socket is still inside its own notification: close the link once it
    // has returned, unless a new link has been opened meanwhile.
    QTimer::singleShot(0, this, [this, link] { closeLink(link); });
}

void DeviceManager::logSerialPortError(QSerialPort::SerialPortError serialError)
{
    // The port signals NoError too, when its error is cleared; that must not close the link.
    if (serialError == QSerialPort::NoError)
        return;
    const int link = m_linkCount;
    const QString key = serialErrorKey(serialError);
    qInfo() << key << ":" << serialErrorExplanation(serialError);
    emit error(LinkError::SerialError, key);
    closeLink(link);
}

// Entries stand in the order the replies will come. While one is there, onDeviceReqReadWrite()
// grants the port to nobody, not even to the driver that waits.
void DeviceManager::addToWaitingReplyQueue(QByteArray cmd)
{
    auto *device = senderDevice();
    if (!device)
        return;
    if (!m_waitingReplies.isEmpty())
        qDebug() << "DeviceManager::addToWaitingReplyQueue"
                 << ": Existing Q_size =" << m_waitingReplies.size();
    m_waitingReplies.append({device, cmd, 10});
    qDebug() << "DeviceManager::addToWaitingReplyQueue" << device << cmd
             << "Q_size =" << m_waitingReplies.size();
}

// Called when a driver has processed a reply. Only the driver at the head may remove an entry, and
// it removes the head even if the command differs, since replies come in order; a difference is
// only logged.
void DeviceManager::removeFromWaitingReplyQueue(QByteArray cmd)
{
    auto *device = senderDevice();
    if (!device)
        return;
    if (m_waitingReplies.isEmpty()) {
        qDebug() << "DeviceManager::removeFromWaitingReplyQueue"
                 << "Q empty. Do nothing.";
        return;
    }
    const GatingItem &head = m_waitingReplies.first();
    if (head.device != device) {
        qDebug() << "DeviceManager::removeFromWaitingReplyQueue"
                 << "Q head device does not match. Do nothing." << head.device << device;
        return;
    }
    if (head.command == cmd)
        qDebug() << "DeviceManager::removeFromWaitingReplyQueue"
                 << ": Q head command matches" << cmd;
    else
        qDebug() << "DeviceManager::removeFromWaitingReplyQueue"
                 << ": Q head command does not match."
                 << "Q head =" << head.command << "Removing cmd =" << cmd;
    m_waitingReplies.removeFirst();
    // With nothing awaited, neither driver keeps the port, and the next one to ask can have it.
    if (m_waitingReplies.isEmpty()) {
        if (m_hyv)
            m_hyv->setHoldsPort(false);
        if (m_rga)
            m_rga->setHoldsPort(false);
    }
    // The driver that was served lets go even while other replies are due, and has to ask again
    // before its next query. When the next bytes arrive, onReadyRead() hands the port to the new
    // head.
    if (device == m_hyv || device == m_rga)
        device->setHoldsPort(false);
}

// Must run while the RGA driver still exists: the cast looks into the object each entry points to.
// disconnectEmbeddedRga() therefore calls it before the delete.
void DeviceManager::clearRgaGatingItems()
{
    m_waitingReplies.removeIf(
        [](const GatingItem &item) { return qobject_cast<RgaDevice *>(item.device) != nullptr; });
    if (m_rga && m_bulkHolder.device == m_rga)
        clearBulkHolder();
}

// Grants the port when no reply is awaited and the other driver has no reservation. A refused
// driver is not queued; it has to ask again, and its reservation keeps the other from taking every
// free moment until then.
void DeviceManager::onDeviceReqReadWrite(bool isBulkRW)
{
    auto *device = senderDevice();
    if (!device)
        return;
    // Refused until the link is in step again; the driver asks again.
    if (refuseWhileOutOfStep(device))
        return;
    const bool portBusy
        = !m_waitingReplies.isEmpty() || (m_bulkHolder.device && m_bulkHolder.device != device);
    bool granted = false;
    Device *other = nullptr;
    if (m_hyv && device == m_hyv)
        other = m_rga;
    else if (m_rga && device == m_rga)
        other = m_hyv;
    if ((device == m_hyv || device == m_rga) && !portBusy) {
        granted = true;
        device->setHoldsPort(true);
        // A bulk grant keeps the port reserved after single replies, until the driver releases it
        // or the reservation runs out. An ordinary grant uses up the reservation that an earlier
        // refusal may have left.
        if (isBulkRW)
            m_bulkHolder = {device, QByteArray(), 10};
        else
            clearBulkHolder();
        if (other)
            other->setHoldsPort(false);
    }
    qDebug() << device << "requests R/W."
             << "Bulk R/W =" << isBulkRW << ". Granted =" << granted;
    if (granted)
        return;
    if (!m_bulkHolder.device) {
        // The refused driver reserves the port for its next request.
        m_bulkHolder = {device, QByteArray(), 10};
    } else if (m_bulkHolder.device != device) {
        // Each refusal of the other driver wears the reservation down, so a holder that never
        // returns cannot block the link. If the RGA holds one with 10 left, the analyzer's tenth
        // refusal brings it to 0 and clears it; its next request is granted if no reply is
        // awaited.
        --m_bulkHolder.ttl;
        qDebug() << "Decrement device req ttl:" << m_bulkHolder.device << m_bulkHolder.ttl;
    }
    if (m_bulkHolder.ttl <= 0)
        clearBulkHolder();
}

// A release by a driver that does not hold the reservation is ignored, so it cannot end the other
// one's.
void DeviceManager::onDeviceReleaseBulkRW()
{
    auto *device = senderDevice();
    if (device && m_bulkHolder.device == device)
        clearBulkHolder();
}

void DeviceManager::clearBulkHolder()
{
    m_bulkHolder = GatingItem();
}

// The queue and the holder keep plain pointers, so emptying them does not touch the drivers.
// disconnectDevice() relies on this when it gets here after the drivers of a serial link are
// deleted.
void DeviceManager::resetArbitration()
{
    m_lateReplyDrain->stop();
    m_markerOwner = nullptr;
    m_outOfStepDevice = nullptr;
    m_waitingReplies.clear();
    clearBulkHolder();
}

// Works only inside a slot called by a driver's signal. Called in another way, the slots that use
// it get null and return without a change.
Device *DeviceManager::senderDevice() const
{
    return qobject_cast<Device *>(sender());
}

// State 1 starts the search for the RGA's ID after a delay; 0 and 2 remove its driver. Other
// states are only passed on. Listeners are told last, so on 0 or 2 a logged-in RGA driver is
// already gone when they hear of it.
void DeviceManager::onEmbeddedRgaStateChanged(int state)
{
    if (state == 1)
        QTimer::singleShot(m_embeddedRgaStartDelay, this, &DeviceManager::connectEmbeddedRga);
    else if (state == 0 || state == 2)
        disconnectEmbeddedRga();
    emit hyvRgaStateChanged(state);
}

void DeviceManager::onHyvSystemModeAvail(int sysMode)
{
    // Needs the analyzer's parameter set, which comes with its driver.
    HyvDevice *hyv = hyvDriver();
    if (!hyv)
        return;
    emit hyvSystemModeAvail(sysMode);
    if (sysMode == FW::HYV::SystemMode_Ready && !hyv->params()->isRgaOn())
        hyv->reqRgaStateOnEmptyQ();
}

// Runs again and again from a timer. The first call asks for the ID and raises the wait cursor,
// and later calls look whether the ID has arrived, with m_awaitingEmbeddedRgaId telling the two
// apart. The conditions are tested each time, because the RGA may be switched off or the link
// closed between two calls.
void DeviceManager::connectEmbeddedRga()
{
    // The analyzer's driver reports whether its RGA is on and reads its ID;
    // without that driver there is nothing to connect. A poll that ends here
    // must not leave the wait cursor up or the next attempt waiting.
    HyvDevice *hyv = hyvDriver();
    if (!hyv || !hyv->params()->isRgaOn() || (m_rga && m_rga->linkState() == LoggedIn)) {
        stopEmbeddedRgaPoll();
        return;
    }
    HyvParams *params = hyv->params();
    if (!m_awaitingEmbeddedRgaId) {
        m_awaitingEmbeddedRgaId = true;
        m_embeddedRgaPolls = 0;
        // An ID left from an earlier connection would be taken for the answer to the request
        // below.
        params->clearValue("ID");
        hyv->reqEmbeddedRgaId();
        QTimer::singleShot(m_embeddedRgaPollInterval, this, &DeviceManager::connectEmbeddedRga);
        // Without a GUI application there is no cursor to set, so the search also works in a
        // console program.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        return;
    }
    const QByteArray rgaId = params->value("ID");
    if (rgaId.isEmpty()) {
        // The first 300 empty looks each schedule another; the 301st gives up, which is 301 poll
        // intervals after the request.
        if (++m_embeddedRgaPolls > 300) {
            qCritical() << "Timed out trying to read RGA's ID while connecting to embedded RGA. "
                           "Retry later.";
            stopEmbeddedRgaPoll();
            return;
        }
        QTimer::singleShot(m_embeddedRgaPollInterval, this, &DeviceManager::connectEmbeddedRga);
        return;
    }
    // Ended before the driver is built, so the wait cursor is gone even when no driver fits the
    // ID.
    stopEmbeddedRgaPoll();
    if (!createRgaDevice(rgaId))
        return;
    m_loginRgaId = QString::fromLatin1(rgaId);
    hyv->setEmbeddedRga(m_rga);
    emit connected(m_loginRgaId);
}

// Qt stacks override cursors, so each one set needs exactly one restore. The flag sees to that: a
// second call finds it false and leaves the cursor alone.
void DeviceManager::stopEmbeddedRgaPoll()
{
    m_embeddedRgaPolls = 0;
    if (!m_awaitingEmbeddedRgaId)
        return;
    m_awaitingEmbeddedRgaId = false;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

// Removes the RGA's driver while the analyzer's link goes on, so what the two share is handed over
// or cleared before the delete: the timer, the queue entries, the reservation and the drain's
// pointers.
void DeviceManager::disconnectEmbeddedRga()
{
    if (!m_rga || m_rga->linkState() != LoggedIn)
        return;
    // The timer is shared with the analyzer, whose own wait may be running, so it is stopped only
    // when a scan of the RGA was using the link.
    if (m_rga->isScanBusy())
        m_commTimer->stop();
    m_rga->discardScan();
    m_rga->resetCommunication();
    m_loginRgaId.clear();
    clearRgaGatingItems();
    // A marker may still be unanswered. The analyzer takes over its time-out, so that the drain
    // goes on without the RGA.
    if (m_markerOwner == m_rga)
        m_markerOwner = m_hyv;
    if (m_outOfStepDevice == m_rga)
        m_outOfStepDevice = nullptr;
    emit disconnected(SW::CommDevice_RGA);
    qDebug() << "Embedded-RGA disconnected";
    delete m_rga;
    m_rga = nullptr;
}

// A line that begins with Z, in either case, goes to the analyzer's driver, and other lines to the
// RGA's. A line whose driver is not logged in is not sent.
void DeviceManager::sendTerminalCommand(const QByteArray &cmd)
{
    forgetToldSilence();
    if (m_hyv && m_linkState == LoggedIn && (cmd.startsWith('Z') || cmd.startsWith('z'))) {
        // The analyzer's driver takes script lines through its slot.
        if (!QMetaObject::invokeMethod(m_hyv, "sendScriptCmd", Q_ARG(QByteArray, cmd)))
            qCritical() << "The HYV driver takes no script lines:" << maskedLine(cmd);
        return;
    }
    if (m_rga && m_rga->linkState() == LoggedIn) {
        // Calibration must not disturb a running scan. The refusal is emitted as the command's
        // reply, so whoever waits for one gets an answer.
        if (m_rga->calibrationCommands().contains(cmd) && m_rga->isScanBusy()) {
            emit received(cmd, QByteArrayLiteral("Restricted (scan in progress)"));
            return;
        }
        m_rga->queueCommand(cmd);
    }
}

// The driver reports these values by one signal, and the command text picks the manager's signal
// for it. The text must match a key exactly, in upper and lower case too; anything else is dropped
// without a report.
void DeviceManager::onAnalogOutputQueryAvailable(QByteArray cmd, double value)
{
    using DoubleSignal = void (DeviceManager::*)(double);
    using IntSignal = void (DeviceManager::*)(int);
    // Holds pointers to member functions, not to an object, so one table serves any manager.
    static const QMap<QByteArray, DoubleSignal> realSignals = {
        {"VOUTput:MANual", &DeviceManager::analogVoutManualAvail},
        {"IOUTput:MANual", &DeviceManager::analogIoutManualAvail},
        {"VOUTput:MAXout", &DeviceManager::analogVoutMaxAvail},
        {"VOUTput:MINout", &DeviceManager::analogVoutMinAvail},
        {"IOUTput:MAXout", &DeviceManager::analogIoutMaxAvail},
        {"IOUTput:MINout", &DeviceManager::analogIoutMinAvail},
        {"VOUTput:SELection:MIN", &DeviceManager::analogVoutSelMinAvail},
        {"VOUTput:SELection:MAX", &DeviceManager::analogVoutSelMaxAvail},
        {"IOUTput:SELection:MIN", &DeviceManager::analogIoutSelMinAvail},
        {"IOUTput:SELection:MAX", &DeviceManager::analogIoutSelMaxAvail},
    };
    static const QMap<QByteArray, IntSignal> intSignals = {
        {"VOUTput:SELection:LOG", &DeviceManager::analogVoutSelLogAvail},
        {"IOUTput:SELection:LOG", &DeviceManager::analogIoutSelLogAvail},
        {"VOUTput:MASSreading:AMU", &DeviceManager::analogVoutMassAvail},
        {"IOUTput:MASSreading:AMU", &DeviceManager::analogIoutMassAvail},
    };
    if (const auto real = realSignals.constFind(cmd); real != realSignals.constEnd()) {
        emit(this->*real.value())(value);
        return;
    }
    // The conversion cuts the fraction off and does not round: 28.9 would go out as 28.
    if (const auto whole = intSignals.constFind(cmd); whole != intSignals.constEnd())
        emit(this->*whole.value())(int(value));
}
