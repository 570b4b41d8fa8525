/*
 * Sets up a smaller simulator out of Echolab's parts: it cuts Echolab's command table down to
 * short commands, fills a profile with its own id, login name and waiting times, and starts a
 * server with that profile and a banner. The constructor ties these together, and each socket
 * handed to createWorker gets its own Worker100.
 */
#include "Msq100Simulator.h"

#include "simulator/RgaSimulator.h"

#include <QCoreApplication>

namespace sim {

CommandVocabulary echoliteVocabulary()
{
    // The series V00 rows of Echolab's table, without the closed-ion-source ones.
    CommandVocabulary vocabulary;
    const CommandVocabulary full = echolabVocabulary();
    const QStringList cisOnly = nonCisRemovedCommands();
    const auto &entries = full.table.entries();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString &name = it.key();
        // Keeps two-character names with a lower-case start: SCAN:RATE and xv:1 are too long,
        // while xa and xv fit and are dropped through cisOnly.
        if (name.size() == 2 && name.at(0).isLower() && !cisOnly.contains(name))
            vocabulary.table.insert(name, it.value());
    }
    vocabulary.noArgumentCommands = {"cl", "ca"};
    vocabulary.starDefaultCommands = {"di", "ds", "ri", "rs"};
    vocabulary.scanCommands = {"sc", "hs"};
    return vocabulary;
}

std::unique_ptr<SimulatorProfile> echoliteProfile()
{
    auto profile = std::make_unique<SimulatorProfile>();
    profile->vocabulary = echoliteVocabulary();
    profile->spectrum = &ReferenceSpectrum::upTo101();
    profile->initialTexts = {{"id", echolite::defaultRgaId}};
    profile->builtInId = echolite::defaultRgaId;
    // Both model flags are derived from builtInId, so it has to be set first.
    profile->v00Model = isV00Id(profile->builtInId);
    profile->z20Model = isZ20Id(profile->builtInId);
    profile->loginName = echolite::rgaLoginName;
    profile->loginPassword = echolab::rgaLoginPassword();
    profile->welcomeText = "\n\r\n\rWelcome to KVB HYV Simulator! \n\r\n\r";
    profile->dialect = LineDialect::ShortOnly;
    profile->keepsCommandLog = false;
    profile->hasStatusRegisters = false;
    profile->shortcutLine = "zqid?";
    profile->shortcutReply = echolite::hyvIdReply;
    profile->emissionOffWaitMs = 1000;
    profile->emissionOnWaitMs = 1000;
    profile->degasWaitPerUnitMs = 6000;
    profile->readSessionLimits();
    return profile;
}

QStringList echoliteBanner()
{
    // A free function has no tr() of its own, so the translation context is named by hand.
    const auto tr
        = [](const char *text) { return QCoreApplication::translate("Msq100Simulator", text); };
    const QByteArray password = echolab::rgaLoginPassword();
    // The banner shows the demo password as it is and masks any other one; the second step below
    // changes its wording by the same test.
    const QString shown = password == echolab::rgaDemoPassword ? QString::fromLatin1(password)
                                                               : QStringLiteral("********");
    // %1 and %2 are left unfilled here and go to start() as they are.
    return {tr("Echolab started at IP address %1, port %2."),
            tr("ID:") + QLatin1Char(' ') + QLatin1String(echolite::defaultRgaId),
            tr("Username:") + QLatin1Char(' ') + QLatin1String(echolite::rgaLoginName),
            tr("Password:") + QLatin1Char(' ') + shown,
            QString(),
            QString(),
            tr("*** How to connect to the Echolab from Vapomon: ***"),
            QString(),
            tr("1. Open the Connections dialog box (menu File > Connection RGA)."),
            password == echolab::rgaDemoPassword
                ? tr("2. Create a connection with IP '127.0.0.1', username/password: vumpt/vumpt.")
                : tr("2. Create a connection with IP '127.0.0.1', username: vumpt, password: the "
                     "one set in ECHOLAB_RGA_PASSWORD."),
            tr("3. Double-click the row with target '127.0.0.1' to connect."),
            QString(),
            tr("(Close this console when done)")};
}

Msq100Simulator::Msq100Simulator(quint16 port, QObject *parent)
    : SimulatorServer(echoliteProfile(), parent)
{
    // Called in the constructor body, where createWorker already resolves to this class's version.
    start(port, echoliteBanner());
}

Worker *Msq100Simulator::createWorker(QTcpSocket *socket)
{
    return new Worker100(socket, profile(), this);
}

} // namespace sim
