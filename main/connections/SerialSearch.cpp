/*
 * Looks for an instrument on serial ports by sending a query at several baud rates and matching
 * the answer. SerialSearch collects the port names and starts one SearchWorker for each on the
 * global thread pool, so ports are probed side by side and search() returns without waiting. A
 * worker stops at the first rate that gives a matching answer and emits serialDeviceFound, which
 * SerialSearch passes on; a port without a match is only logged.
 */
#include "SerialSearch.h"

#include "instrument/InstrumentIdentity.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThreadPool>

namespace {

// valueToKey returns null for a value that is no single registered enumerator; streaming a null
// string must be avoided, hence the "?".
template<typename Enum>
const char *enumName(Enum value)
{
    const char *name = QMetaEnum::fromType<Enum>().valueToKey(int(value));
    return name ? name : "?";
}

} // namespace

SerialSearch::SerialSearch(QObject *parent)
    : QObject(parent)
{
}

SerialSearch::~SerialSearch()
{
    qDebug() << "SerialSearch" << this << "is deleted";
}

void SerialSearch::search(const QByteArray &query, const QByteArray &expected, char terminator)
{
    // A sandbox names the ports it may probe (none when empty) instead of the machine's.
    QStringList names;
    if (qEnvironmentVariableIsSet("VAPOMON_SERIAL_PORTS")) {
        names = qEnvironmentVariable("VAPOMON_SERIAL_PORTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    } else {
        const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &info : ports) {
            qDebug() << "Available Port:" << info.portName() << " Description:" << info.description()
                     << " Manufacturer:" << info.manufacturer() << " Serial_Number:" << info.serialNumber()
                     << " System_Location:" << info.systemLocation();
            names << info.portName();
        }
    }
    for (const QString &name : std::as_const(names))
        searchPort(name, query, expected, terminator);
}

void SerialSearch::searchPort(const QString &portName, const QByteArray &query, const QByteArray &expected,
                              char terminator)
{
    auto *worker = new SearchWorker(portName);
    // All settings are copied into the worker before start(), because run() may begin on another
    // thread at once.
    worker->setSerialSettings(m_dataBits, m_stopBits, m_flowControl, m_responseTimeout);
    worker->setQuery(query, expected, terminator);
    worker->setBaudRates(baudRatesFor(portName, query, expected));
    // The worker emits from a pool thread, so the automatic connection queues the signal to the
    // thread this object lives in.
    connect(worker, &SearchWorker::serialDeviceFound, this, &SerialSearch::serialDeviceFound);
    QThreadPool::globalInstance()->start(worker, 0);
}

// With a list of 9600, 19200, 38400 and a known rate of 38400, the order becomes 38400, 9600,
// 19200. Removing the rate first keeps it from being tried twice.
QList<int> SerialSearch::baudRatesFor(const QString &portName, const QByteArray &query,
                                      const QByteArray &expected) const
{
    QList<int> rates = query.contains("ZQID") && expected.contains("KVB_HYV") ? kHyvBaudRates : kRgaBaudRates;
    const auto known = knownBaudRates.constFind(portName);
    // A saved connection's rate goes first, even one not in the list.
    if (known != knownBaudRates.constEnd()) {
        rates.removeAll(known.value());
        rates.prepend(known.value());
    }
    return rates;
}

SearchWorker::SearchWorker(const QString &portName)
    : m_portName(portName)
{
    // The pool deletes the worker after run(), so no pointer to it may be kept past start().
    setAutoDelete(true);
}

SearchWorker::~SearchWorker()
{
    qDebug() << "SearchWorker" << this << "is deleted";
}

void SearchWorker::setSerialSettings(int dataBits, int stopBits, int flowControl, int responseTimeout)
{
    m_dataBits = dataBits;
    m_stopBits = stopBits;
    m_flowControl = flowControl;
    m_responseTimeout = responseTimeout;
}

void SearchWorker::setQuery(const QByteArray &query, const QByteArray &expected, char terminator)
{
    m_query = query;
    m_expected = expected;
    m_terminator = terminator;
}

void SearchWorker::run()
{
    // Created here, not in the constructor, so that the port belongs to the pool thread that uses
    // it.
    QSerialPort port;
    port.setPortName(m_portName);
    if (!port.open(QIODevice::ReadWrite)) {
        qWarning() << "Error opening" << m_portName << enumName(port.error());
        return;
    }
    port.setDataBits(QSerialPort::DataBits(m_dataBits));
    port.setStopBits(QSerialPort::StopBits(m_stopBits));
    port.setFlowControl(QSerialPort::FlowControl(m_flowControl));
    qDebug() << m_portName << enumName(port.dataBits()) << enumName(port.stopBits())
             << enumName(port.flowControl());

    // sendQuery adds the closing terminator, so with a carriage return "ZQID" goes out as
    // "\rZQID\r".
    const QByteArray command = m_terminator + m_query;
    // The expected text is a regular expression, so special characters in it act as such. It may
    // match anywhere in the answer.
    const QRegularExpression expression(QStringLiteral("(") + QString::fromUtf8(m_expected) + QStringLiteral(")"));
    for (const int baud : std::as_const(m_baudRates)) {
        port.setBaudRate(baud, QSerialPort::AllDirections);
        qDebug() << "Attempting to connect to" << m_portName << "with Baud Rate" << baud;
        const QString answer = sendQuery(port, command);
        // A failed write closes the port, after which the remaining rates pass through here
        // without sending.
        if (!port.isOpen() || !answer.contains(expression))
            continue;
        // Asked at the rate just found. No reply leaves the name empty and the device is still
        // reported; a failed write closes the port and it is not.
        const QString name = isZ20Id(answer) ? sendQuery(port, QByteArrayLiteral("ETHernet:NAME?")) : QString();
        if (!port.isOpen())
            continue;
        Q_EMIT serialDeviceFound(m_portName, baud, answer, name);
        port.close();
        return;
    }
    qWarning() << "Timeout waiting for response from" << m_portName << enumName(port.error());
    port.close();
}

// Returns the trimmed answer, or an empty string on a failed write or a timeout. Only a failed
// write closes the port, which is how run() tells the two apart.
QString SearchWorker::sendQuery(QSerialPort &port, QByteArray command)
{
    if (!port.isOpen())
        return QString();
    command.append(m_terminator);
    qDebug() << "Writing to" << m_portName << "Cmd:" << command;
    port.write(command);
    if (!port.waitForBytesWritten(m_responseTimeout)) {
        qDebug() << "Failed to write to" << m_portName;
        if (port.error() != QSerialPort::NotOpenError)
            port.close();
        return QString();
    }
    qDebug() << "Waiting for response from" << m_portName;
    QString answer;
    if (port.error() != QSerialPort::NotOpenError) {
        QElapsedTimer clock;
        clock.start();
        QByteArray buffer;
        // Collects the answer in slices of up to 100 ms, since it may arrive in pieces. The time
        // is checked after each slice, so the wait can run past the limit by about one slice.
        do {
            port.waitForReadyRead(100);
            buffer += port.readAll();
            qDebug() << "buffer =" << buffer;
            if (buffer.contains(m_terminator)) {
                answer = QString::fromUtf8(buffer.trimmed());
                break;
            }
            qDebug() << "waiting for terminating char";
        } while (clock.elapsed() < m_responseTimeout);
    }
    if (answer.isEmpty())
        qDebug() << "Exceeds" << m_responseTimeout << "ms for" << command << "response from" << m_portName;
    return answer;
}
