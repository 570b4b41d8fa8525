#include "instrument/Device.h"

#include "foundation/SharedHelpers.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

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
    ::delay(milliseconds);
}
