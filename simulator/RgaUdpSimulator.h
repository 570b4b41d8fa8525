#pragma once

#include "connections/SicpDatagram.h"

#include <QHostAddress>
#include <QObject>

class QUdpSocket;

namespace sim {

// Answers the discovery search of the network tools with one fixed search
// reply that names no device. Nothing in the simulators creates one by
// default; a start-up that wants discovery does.
class RgaUdpSimulator : public QObject
{
    Q_OBJECT

public:
    // Binds the port on all local addresses; when the port is taken the
    // responder exists and never answers.
    explicit RgaUdpSimulator(quint16 port = SICP::kDevicePort, QObject *parent = nullptr);
    RgaUdpSimulator(const QHostAddress &address, quint16 port, QObject *parent = nullptr);
    // Without this, RgaUdpSimulator(QHostAddress::LocalHost, 0) would take the
    // enum for a port number and bind every address.
    RgaUdpSimulator(QHostAddress::SpecialAddress address, quint16 port, QObject *parent = nullptr)
        : RgaUdpSimulator(QHostAddress(address), port, parent)
    {
    }
    ~RgaUdpSimulator() override;

    // The bound port; 0 when the bind failed.
    quint16 port() const;
    QHostAddress address() const;

private slots:
    void onReadyRead();

private:
    QUdpSocket *m_socket = nullptr; // owned; handed to deleteLater at the end
};

} // namespace sim
