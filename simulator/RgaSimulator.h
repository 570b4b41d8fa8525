#pragma once

#include "SimulatorServer.h"

namespace sim {

// The identification and login constants of Echolab.
namespace echolab {
inline constexpr char defaultRgaId[] = "KVBMSQ320VER0.00SN99999";
inline constexpr char defaultCisId[] = "KVBCSQ320VER0.00SN99999";
inline constexpr char defaultHyvId[] = "KVB_HYV,S/N:99999,V.0.000";
inline constexpr char hyvFirmwareVersion[] = "V.0.000";
inline constexpr char rgaLoginName[] = "vumpt";
inline constexpr char hyvLoginName[] = "TOLMEX";
inline constexpr char defaultEthernetName[] = "Virtual";
inline constexpr char defaultIpAddress[] = "127.0.0.1";
inline constexpr char defaultNetmask[] = "255.255.255.0";
inline constexpr char defaultGateway[] = "10.0.0.1";
inline constexpr char defaultDnsServer[] = "9.9.9.9";
inline constexpr char defaultMacAddress[] = "00-00-5e-00-53-e0";
inline constexpr char buildDate[] = "Apr 24 2026";

// The demo passwords are settings: the environment may replace them.
inline constexpr char rgaPasswordVariable[] = "ECHOLAB_RGA_PASSWORD";
inline constexpr char hyvPasswordVariable[] = "ECHOLAB_HYV_PASSWORD";
inline constexpr char rgaDemoPassword[] = "vumpt";
inline constexpr char hyvDemoPassword[] = "TOLMEX";
QByteArray rgaLoginPassword();
QByteArray hyvLoginPassword();
} // namespace echolab

// The variant options of Echolab, independent flags.
struct EcholabVariant
{
    bool hyv = false;
    bool cis = false;
    static EcholabVariant fromCommandLine();
};

// Echolab's personality for one variant, its command table already trimmed.
std::unique_ptr<SimulatorProfile> echolabProfile(const EcholabVariant &variant);
QStringList echolabBanner(const EcholabVariant &variant);

// Echolab's server: a series Z20 RGA of 300 AMU, its closed-ion-source
// variant or the HYV analyzer, on the loopback address.
class RgaSimulator : public SimulatorServer
{
    Q_OBJECT

public:
    explicit RgaSimulator(quint16 port = 818,
                          const EcholabVariant &variant = EcholabVariant::fromCommandLine(),
                          QObject *parent = nullptr);
};

} // namespace sim
