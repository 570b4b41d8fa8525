#pragma once

#include "simulator/SimulatorServer.h"
#include "simulator/Worker.h"

namespace sim {

namespace echolite {
inline constexpr char defaultRgaId[] = "KVBMSQ100VER0.00SN99999";
inline constexpr char rgaLoginName[] = "vumpt";
inline constexpr char hyvIdReply[] = "KVB_HYV_100,S/N:10000,V.0.00\n\r";
} // namespace echolite

// Echolite's vocabulary: the 38 short commands of a series V00 RGA.
CommandVocabulary echoliteVocabulary();
std::unique_ptr<SimulatorProfile> echoliteProfile();
QStringList echoliteBanner();

// One session of Echolite: Echolab's session with the series V00 personality.
class Worker100 : public Worker
{
    Q_OBJECT

public:
    using Worker::Worker;
};

// Echolite's server: one series V00 RGA of 100 AMU on the loopback address.
class Msq100Simulator : public SimulatorServer
{
    Q_OBJECT

public:
    explicit Msq100Simulator(quint16 port = 818, QObject *parent = nullptr);

protected:
    Worker *createWorker(QTcpSocket *socket) override;
};

} // namespace sim
