#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QString>

class QSerialPort;

inline const QList<int> kRgaBaudRates {28800, 115200};
inline const QList<int> kHyvBaudRates {28800, 38400};

// Finds instruments on the machine's serial ports: one pool task per port asks
// for the identification and reports the ports that answered.
class SerialSearch : public QObject
{
    Q_OBJECT

public:
    explicit SerialSearch(QObject *parent = nullptr);
    ~SerialSearch() override;

    // Every port of the machine.
    void search(const QByteArray &query, const QByteArray &expected, char terminator);
    // One port, also used to probe a saved serial connection again.
    void searchPort(const QString &portName, const QByteArray &query, const QByteArray &expected,
                    char terminator);

    // The rates a worker for the port tries, in order.
    QList<int> baudRatesFor(const QString &portName, const QByteArray &query, const QByteArray &expected) const;

    // Port name to the baud rate a saved connection used; tried first.
    QMap<QString, int> knownBaudRates;

Q_SIGNALS:
    void serialDeviceFound(QString pName, int baud, QString id, QString deviceName);

private:
    int m_dataBits = 8;
    int m_stopBits = 1;
    int m_flowControl = 1; // hardware, RTS/CTS
    int m_responseTimeout = 2000;
};

// One port on a pool thread: tries the baud rates in order with the
// identification query until an expected answer comes back.
class SearchWorker : public QObject, public QRunnable
{
    Q_OBJECT

public:
    explicit SearchWorker(const QString &portName);
    ~SearchWorker() override;

    void setSerialSettings(int dataBits, int stopBits, int flowControl, int responseTimeout);
    void setQuery(const QByteArray &query, const QByteArray &expected, char terminator);
    void setBaudRates(const QList<int> &rates) { m_baudRates = rates; }

    void run() override;
    QString sendQuery(QSerialPort &port, QByteArray command);

Q_SIGNALS:
    void serialDeviceFound(QString portName, int baud, QString id, QString deviceName);

private:
    int m_dataBits = 8;
    int m_stopBits = 1;
    int m_flowControl = 1;
    QString m_portName;
    QByteArray m_query;
    QByteArray m_expected;
    char m_terminator = 13;
    int m_responseTimeout = 2000;
    QList<int> m_baudRates {kRgaBaudRates};
};
