/*
 * Assembles Echolab's personality and starts its server with it. The variant flags choose the
 * table rows, identification, login and welcome text in echolabProfile(), and the console lines in
 * echolabBanner(). Both functions fetch the passwords from the environment on their own, with the
 * built-in demo values as fallback, so the banner agrees with the login as long as the environment
 * stays the same between the two calls. The constructor hands the profile to the base class before
 * it calls start().
 */
#include "RgaSimulator.h"

#include "foundation/ArgvParser.h"

#include <QCoreApplication>

namespace sim {

namespace echolab {

namespace {
QByteArray setting(const char *variable, const char *demoDefault)
{
    // qgetenv gives an empty array for an unset variable too, so a variable set to nothing also
    // selects the demo value and cannot produce an empty password.
    const QByteArray configured = qgetenv(variable);
    return configured.isEmpty() ? QByteArray(demoDefault) : configured;
}
} // namespace

QByteArray rgaLoginPassword()
{
    return setting(rgaPasswordVariable, rgaDemoPassword);
}

QByteArray hyvLoginPassword()
{
    return setting(hyvPasswordVariable, hyvDemoPassword);
}

} // namespace echolab

// Reads the parser's state at the moment of the call. As the constructor's default argument it
// runs anew for each server built without a variant.
EcholabVariant EcholabVariant::fromCommandLine()
{
    return {ArgvParser::isHyv(), ArgvParser::isCis()};
}

std::unique_ptr<SimulatorProfile> echolabProfile(const EcholabVariant &variant)
{
    using namespace echolab;
    auto profile = std::make_unique<SimulatorProfile>();
    // This is the profile's own copy, so the removals below change no other profile. They touch
    // only the table; the aliases and name sets keep their entries.
    profile->vocabulary = echolabVocabulary();
    const QStringList removed = variant.cis ? cisRemovedCommands() : nonCisRemovedCommands();
    for (const QString &name : removed)
        profile->vocabulary.table.remove(name);

    const QByteArray id = variant.cis ? defaultCisId : defaultRgaId;
    // Holds the texts of both command families whatever the variant. The identification is entered
    // under its three names, and ZPPW takes the password as configured, not the upper-cased one
    // used for the HYV login below.
    profile->initialTexts = {{"id", id},
                             {"*IDN", id},
                             {"INSTrument:ID", id},
                             {"ETHernet:LOGIN", rgaLoginName},
                             {"ETHernet:PASSWORD", rgaLoginPassword()},
                             {"ETHernet:NAME", defaultEthernetName},
                             {"ETHernet:IP", defaultIpAddress},
                             {"ETHernet:NETMASK", defaultNetmask},
                             {"ETHernet:GATEWAY", defaultGateway},
                             {"ETHernet:DNS", defaultDnsServer},
                             {"SYS:BUILD:DATE", buildDate},
                             {"QMF:TUNE:TABLE", QByteArray()},
                             {"QMF:TUNE:RESULTS", QByteArray()},
                             {"SCAN:TUNE:RESULTS:DEBUG", "Error Fitting"},
                             {"ZQID", defaultHyvId},
                             {"ZQFV", hyvFirmwareVersion},
                             {"ZQMC", defaultMacAddress},
                             {"ZPIP", defaultIpAddress},
                             {"ZPSM", defaultNetmask},
                             {"ZPGW", defaultGateway},
                             {"ZPNM", hyvLoginName},
                             {"ZPPW", hyvLoginPassword()}};

    // The series follows the built-in identification, whatever the variant.
    profile->builtInId = defaultRgaId;
    // With "KVBMSQ320..." this gives v00Model false and z20Model true. The cis identification has
    // "CSQ" where the patterns want "MSQ", so testing that one would clear both.
    profile->v00Model = isV00Id(profile->builtInId);
    profile->z20Model = isZ20Id(profile->builtInId);
    profile->hyvMode = variant.hyv;
    profile->cisMode = variant.cis;
    profile->readSessionLimits();

    // Both flags may be set: the HYV login and welcome text then win, while the command table and
    // the identification still follow cis.
    if (variant.hyv) {
        profile->loginName = hyvLoginName;
        // Upper-cased to go with upperCaseLogin: a configured "Abc" is kept as "ABC".
        profile->loginPassword = hyvLoginPassword().toUpper();
        profile->upperCaseLogin = true;
        profile->welcomeText = "\n\r\n\rWelcome to KVB HYV Simulator! \n\r\n\r";
    } else {
        profile->loginName = rgaLoginName;
        profile->loginPassword = rgaLoginPassword();
        profile->welcomeText = "\n\r\n\rWelcome to KVB RGA Simulator! \n\r\n\r";
    }
    return profile;
}

QStringList echolabBanner(const EcholabVariant &variant)
{
    using namespace echolab;
    // The console shows the demo password only; a configured one stays private.
    const auto shown = [](const QByteArray &password, const char *demo) {
        // The mask has eight characters whatever the password, so its length does not show either.
        return password == demo ? QString::fromLatin1(password) : QStringLiteral("********");
    };
    const auto tr
        = [](const char *text) { return QCoreApplication::translate("RgaSimulator", text); };
    // The values are compared, not whether the variables are set, so a variable holding the demo
    // password still gets the demo instructions.
    const bool rgaDemo = rgaLoginPassword() == rgaDemoPassword;
    const bool hyvDemo = hyvLoginPassword() == hyvDemoPassword;
    if (variant.hyv) {
        // %1 and %2 stay unfilled here; the constructor passes the list on to start() together
        // with the port.
        return {tr("Echolab HYV started at IP address %1, port %2."),
                tr("ID:") + QLatin1Char(' ') + QLatin1String(defaultHyvId),
                tr("Username:") + QLatin1Char(' ') + QLatin1String(hyvLoginName),
                tr("Password:") + QLatin1Char(' ') + shown(hyvLoginPassword(), hyvDemoPassword),
                QString(),
                QString(),
                tr("*** How to connect to the Echolab HYV from Vapomon: ***"),
                QString(),
                tr("1. Launch the software program using 'Vapomon for HYV' shortcut."),
                tr("2. Open the Connections dialog box (menu File > Connect Instrument)."),
                hyvDemo ? tr("3. On the HYV tab, create a connection with IP '127.0.0.1', "
                             "username/password: TOLMEX/TOLMEX.")
                        : tr("3. On the HYV tab, create a connection with IP '127.0.0.1', "
                             "username: TOLMEX, password: the one set in ECHOLAB_HYV_PASSWORD."),
                tr("4. Double-click the row with target '127.0.0.1' to connect."),
                QString(),
                tr("(Close this console when done)")};
    }
    return {tr("Echolab started at IP address %1, port %2."),
            tr("ID:") + QLatin1Char(' ') + QLatin1String(variant.cis ? defaultCisId : defaultRgaId),
            tr("Username:") + QLatin1Char(' ') + QLatin1String(rgaLoginName),
            tr("Password:") + QLatin1Char(' ') + shown(rgaLoginPassword(), rgaDemoPassword),
            QString(),
            QString(),
            tr("*** How to connect to the Echolab from Vapomon: ***"),
            QString(),
            tr("1. Open the Connections dialog box (menu File > Connect RGA)."),
            rgaDemo
                ? tr("2. Create a connection with IP '127.0.0.1', username/password: vumpt/vumpt.")
                : tr("2. Create a connection with IP '127.0.0.1', username: vumpt, password: "
                     "the one set in ECHOLAB_RGA_PASSWORD."),
            tr("3. Double-click the row with target '127.0.0.1' to connect."),
            QString(),
            tr("(Close this console when done)")};
}

RgaSimulator::RgaSimulator(quint16 port, const EcholabVariant &variant, QObject *parent)
    : SimulatorServer(echolabProfile(variant), parent)
{
    start(port, echolabBanner(variant));
}

} // namespace sim
