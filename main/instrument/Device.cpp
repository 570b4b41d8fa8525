#include "instrument/Device.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>

Device::Device(QIODevice **port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    QIODevice *current = this->port();
    if (qobject_cast<QTcpSocket *>(current))
        m_portType = TcpPortType;
    else if (qobject_cast<QSerialPort *>(current))
        m_portType = SerialPortType;
    else
        qCritical() << "Unrecognized ioDevice type" << current;
}

void Device::delay(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    qint64 left = milliseconds;
    while (left > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(qMin<qint64>(left, 10)));
        left = milliseconds - clock.elapsed();
    }
}
