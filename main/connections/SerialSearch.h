#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

// Finds instruments on the machine's serial ports: one worker per port asks
// for the identification and reports the ports that answered. Idle for now:
// the entry points start nothing and nothing is reported.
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

    // Port name to the baud rate a saved connection used; tried first.
    QMap<QString, int> knownBaudRates;

Q_SIGNALS:
    void serialDeviceFound(QString pName, int baud, QString id, QString deviceName);
};
