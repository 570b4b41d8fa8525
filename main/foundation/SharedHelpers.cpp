/*
 * Supplies small free functions for program names and folders, IPv4 text, waiting, and number and
 * word handling. They share only constants and patterns that are built once, so they need no order
 * of calls. Input they cannot use gets a neutral answer instead of an error: false, the text
 * unchanged, 0, or a factor of 1.0. delay() needs the most care, because event handlers of the
 * calling thread can run before it returns.
 */
#include "SharedHelpers.h"
#include "SuiteConfig.h"

#include "ArgvParser.h"
#include "LocalAdapters.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QLocale>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <cmath>
#include <random>

namespace {
const QString kMakerInitials = QStringLiteral("KVB");
const QString kVersion = QStringLiteral(VAPOMON_VERSION);
} // namespace

QString applicationTitle()
{
    if (ArgvParser::isHyv())
        return QStringLiteral("%1 Hyvmon").arg(kMakerInitials);
    return QStringLiteral("%1 %2").arg(kMakerInitials, QCoreApplication::applicationName());
}

QString applicationVersionText()
{
    // The arg() overload with several strings fills all markers in one pass, so a percent sign in
    // the application name is not taken for a marker.
    return QStringLiteral("%1 %2 %3").arg(kMakerInitials, QCoreApplication::applicationName(),
                                          kVersion);
}

QString appDataDir()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Replaces every occurrence in the whole path, not just one folder name, and only in this
    // exact case. The path is only worked out here; the folder is not created.
    folder.replace(QStringLiteral("Velmora"), kMakerInitials, Qt::CaseSensitive);
    return folder;
}

QString gasLibraryFileName()
{
    return QStringLiteral("gaslib.json");
}

QString defaultGasLibraryPath()
{
    return appDataDir() + QLatin1Char('/') + gasLibraryFileName();
}

bool isValidIpAddress(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}")));
    if (!pattern.match(text).hasMatch())
        return false;
    QHostAddress address;
    return address.setAddress(text);
}

QString normalizeIpAddress(const QString &text)
{
    // One octet from 0 to 255, leading zeros allowed. Its single pair of capturing brackets makes
    // the four octets captures 1 to 4 below; another capturing group would shift them.
    static const QString octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)");
    static const QRegularExpression pattern(
        QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(octet));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(match.captured(1).toInt())
        .arg(match.captured(2).toInt())
        .arg(match.captured(3).toInt())
        .arg(match.captured(4).toInt());
}

QStringList localAdapterAddresses(const QString &separator)
{
    return adapterAddressTexts(localAdapters(), separator);
}

QStringList localSubnets()
{
    QStringList subnets;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        if (!(networkInterface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : networkInterface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol
                || ip == QHostAddress(QHostAddress::LocalHost))
                continue;
            subnets << ip.toString() + QLatin1Char('/') + entry.netmask().toString();
        }
    }
    return subnets;
}

quint16 randomDynamicPort()
{
    std::mt19937 generator(unsigned(QTime::currentTime().msec()));
    const quint64 r = quint32(generator());
    // Scales the 32-bit number to an offset of 0 to 16382, so ports run from 49152 to 65534. The
    // product needs 64 bits: r = 2147483648 gives offset 8191 and port 57343.
    return quint16(49152 + (r * 16383) / (quint64(1) << 32));
}

void delay(int milliseconds)
{
    delay(qint64(milliseconds), {});
}

void delay(qint64 milliseconds, const std::function<bool()> &keepWaiting)
{
    if (milliseconds <= 0)
        return;
    // A thread without an event dispatcher has no events to process, so it sleeps the whole time
    // in one piece.
    if (!QAbstractEventDispatcher::instance()) {
        QThread::msleep(ulong(milliseconds));
        return;
    }
    // With keepWaiting the slice stays at 10 ms, so that a change of its answer is noticed soon. A
    // plain wait of 250 ms uses slices of 100, 100 and 50 ms when no other event comes in.
    const qint64 slice = milliseconds > 100 && !keepWaiting ? 100 : 10;
    // A monotonic clock: the wait is as long across midnight as at any other time.
    QElapsedTimer elapsed;
    elapsed.start();
    // Sleep until the next event or the end of the slice instead of spinning.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    for (qint64 remaining = milliseconds; remaining > 0;
         remaining = milliseconds - elapsed.elapsed()) {
        // Asked before each pass, so a condition that is already false ends the wait before any
        // event is processed.
        if (keepWaiting && !keepWaiting())
            return;
        // The timer guarantees an event, without which WaitForMoreEvents could block past the end.
        // Another event may wake the loop sooner; the remaining time is then measured afresh and
        // the timer restarted.
        wakeUp.start(int(qMin(slice, remaining)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// Packs "major.minor" into one number: "2.5" gives 2 * 256 + 5 = 517. Results compare in version
// order while the minor part stays below 256. Any other number of parts gives 0, and a part that
// is no number counts as 0.
int versionNumber(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return 0;
    const uint major = parts.at(0).toUInt(nullptr, 10);
    const uint minor = parts.at(1).toUInt(nullptr, 10);
    return int((major * 256) | minor);
}

// The difference must be strictly below one unit of the given decimal place: with decimals 2, less
// than 0.01. A NaN on either side gives false.
bool nearlyEqual(double a, double b, int decimals)
{
    return std::fabs(a - b) < 1.0 / std::pow(10.0, decimals);
}

// A value in the source unit times this factor gives the value in the target unit. The unit codes
// skip 4, so they are first turned into table positions: target 5 and source 3 give row 4, column
// 3, factor 100. Equal or unknown codes give 1.0, which leaves a value unchanged.
double pressureConversionFactor(int targetUnit, int sourceUnit)
{
    // Rows: target unit; columns: source unit, in the order Torr, mTorr, bar,
    // mbar, Pa, atm. Decimal constants as published, not derived from each other.
    static const int codes[] = {0, 1, 2, 3, 5, 6};
    static const double factors[6][6] = {
        {1, 0.001, 750.0616827, 0.7500616827, 0.007500616827, 760},
        {1000, 1, 750061.6827, 750.0616827, 7.500616827, 760000},
        {0.001333223684, 1.333223684e-6, 1, 0.001, 1e-5, 1.01325},
        {1.333223684, 0.001333223684, 1000, 1, 0.01, 1013.25},
        {133.3223684, 0.1333223684, 100000, 100, 1, 101325},
        {0.001315789, 1.315789474e-6, 0.986923267, 0.0009869232667, 9.869232667e-6, 1},
    };
    auto indexOf = [](int code) {
        for (int i = 0; i < 6; ++i) {
            if (codes[i] == code)
                return i;
        }
        return -1;
    };
    const int row = indexOf(targetUnit);
    const int column = indexOf(sourceUnit);
    if (targetUnit == sourceUnit || row < 0 || column < 0)
        return 1.0;
    return factors[row][column];
}

// Capitalises first letters and leaves the other letters as typed: "state of the art" becomes
// "State of the Art". The first and last words are raised even when they are small words. Runs of
// white space shrink to one space, and those at the ends vanish.
QString toTitleCase(const QString &text)
{
    static const QSet<QString> smallWords{
        QStringLiteral("a"),   QStringLiteral("an"),  QStringLiteral("the"), QStringLiteral("and"),
        QStringLiteral("but"), QStringLiteral("or"),  QStringLiteral("nor"), QStringLiteral("for"),
        QStringLiteral("so"),  QStringLiteral("yet"), QStringLiteral("at"),  QStringLiteral("by"),
        QStringLiteral("in"),  QStringLiteral("of"),  QStringLiteral("on"),  QStringLiteral("to"),
        QStringLiteral("up"),  QStringLiteral("as")};
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QStringList words = text.split(whiteSpace, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString &word = words[i];
        const bool outer = i == 0 || i == words.size() - 1;
        if (!outer && smallWords.contains(word.toLower()))
            continue;
        if (!word.isEmpty())
            word[0] = word.at(0).toUpper();
    }
    return words.join(QLatin1Char(' '));
}

