/*
 * Translates integer codes into the texts users see and parses some of them back. Most lookups go
 * through uiText, which gives an empty string for an unlisted code, or codeFromText, which gives
 * the caller's own no-match value. Their tables hold source texts that are translated at each
 * call, so they follow a change of language, while the global maps and help texts are translated
 * once, at start-up. The rest packs and splits status codes, describes device states and errors,
 * and builds the header lines of text files.
 */
#include "foundation/EnumTexts.h"
#include "SuiteConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QLocale>

namespace {

// Without a translation in this context the source text comes back as it is.
QString ui(const char *text)
{
    return QCoreApplication::translate("Uix", text);
}

QString uiText(const QMap<int, const char *> &texts, int code)
{
    const char *text = texts.value(code, nullptr);
    return text ? ui(text) : QString();
}

// The code of the first text that equals the given one; compared with the
// translated texts when translate is set.
int codeFromText(const QList<QPair<const char *, int>> &texts, const QString &text, bool translate,
                 int noMatch)
{
    // The match is exact, including case. With translate set, only the wording of the current
    // language is recognised, so a text kept from another language ends at noMatch.
    for (const auto &[source, code] : texts) {
        const QString candidate = translate ? ui(source) : QString::fromLatin1(source);
        if (candidate == text)
            return code;
    }
    return noMatch;
}

} // namespace

// These constants are built before main can install a translator, so tr gives the source texts
// here and a later change of language does not reach them.
const QMap<int, QString> pressureUnitNames = {
    {0, QObject::tr("Torr")}, {1, QObject::tr("mTorr")}, {2, QObject::tr("bar")},
    {3, QObject::tr("mbar")}, {4, QObject::tr("Amp")},   {5, QObject::tr("Pascal")},
};

const QMap<int, QString> zoomTypeNames = {
    {0, QObject::tr("Box Zoom")},
    {1, QObject::tr("Drag Zoom")},
};

const QMap<int, QString> moveMarkerOptionNames = {
    {0, QObject::tr("Mouse Move")},
    {1, QObject::tr("Ctrl Key + Mouse Move")},
};

const QString timeTriggeredHelpText = QObject::tr(
    "In Time Triggered mode, each cycle of scans starts at the specified triggerred interval "
    "until manually stopped or after a specified number of cycles. If the triggered interval "
    "is shorter than the time to run a single cycle, the next cycle will start immediately.");

const QString hwTriggeredHelpText = QObject::tr(
    "In Hardware Triggered mode, the scan run starts when a trigger signal is detected before "
    "the timeout expires. It stops when the timeout expires. The scan can optionally repeat "
    "for multiple cycles after a trigger. For a nonstop scan, set the number of cycles to "
    "repeat to a large value.");

const QMap<int, QColor> auxSignalColors = {
    {1000, QColor(Qt::black)},    {1100, QColor(Qt::red)},     {1200, QColor(Qt::darkRed)},
    {1300, QColor(Qt::cyan)},     {1400, QColor(Qt::magenta)}, {1500, QColor(Qt::darkGreen)},
    {5000, QColor(Qt::darkCyan)},
};

QString averagingFunctionText(int code)
{
    return uiText({{0, "Linear"}, {1, "Exponential"}}, code);
}

QString cisIonizerModeText(int code)
{
    const QString text
        = uiText({{0, "CIS70"}, {1, "CIS35"}, {2, "RGA mode"}, {3, "User mode"}}, code);
    // An unlisted code stays visible to the user: 7 gives "N/A (7)".
    return text.isEmpty() ? ui("N/A (%1)").arg(code) : text;
}

QString connectionStateText(int code)
{
    // Code 3 is not listed and gives an empty text.
    return uiText({{0, "Connected"},
                   {1, "Disconnected"},
                   {2, "Error"},
                   {4, "New"},
                   {5, "Available"},
                   {6, "Unavailable"}},
                  code);
}

QString hwTriggerModeText(int code)
{
    return uiText({{0, "Low"}, {1, "High"}, {2, "Rising Edge"}, {3, "Falling Edge"}}, code);
}

QString leakTestUnitText(int code)
{
    return uiText({{0, "Pressure"}, {1, "Leak Rate"}}, code);
}

QString rgaParamGroupText(int code)
{
    return uiText({{0, "General"},
                   {1, "Scan Parameters"},
                   {2, "Ionizer Parameters"},
                   {3, "CEM Parameters"},
                   {4, "Tuning Parameters"},
                   {5, "I/O Parameters"},
                   {6, "Status/Errors"}},
                  code);
}

QString hyvParamGroupText(int code)
{
    return uiText({{0, "General"}, {1, "Components"}, {2, "Options"}, {3, "Errors/Warnings"}},
                  code);
}

QString rtdStateText(int code)
{
    return uiText({{-5, "Negative resistance"},
                   {-4, "Sense wire(s) swapped polarity"},
                   {-3, "Not connected"},
                   {-2, "Negative measurement"},
                   {-1, "Error"},
                   {0, "Disabled"},
                   {1, "2 wire connected"},
                   {2, "3 wire connected with sense +"},
                   {3, "3 wire connected with sense -"},
                   {4, "4 wire connected"}},
                  code);
}

QString scanModeText(int code)
{
    return uiText({{1, "Analog"},
                   {2, "Histogram"},
                   {3, "Pressure vs Time"},
                   {4, "Leak Test"},
                   {5, "Hardware Control"}},
                  code);
}

QString scheduleModeText(int code)
{
    return uiText({{0, "Time Triggered"}, {1, "Hardware Triggered"}, {2, "Unknown"}}, code);
}

QString timeUnitText(int code)
{
    return uiText({{0, "Second"}, {1, "Minute"}, {2, "Hour"}}, code);
}

QString enabledText(bool enabled)
{
    return enabled ? ui("Enabled") : ui("Disabled");
}

QString onOffText(bool on)
{
    return on ? ui("On") : ui("Off");
}

QString yesNoText(bool yes)
{
    return yes ? ui("Yes") : ui("No");
}

// Code 4 gives "Torr" here but "Amp" in pressureUnitNames; an unlisted code gives an empty string.
QString pressureUnitName(int code)
{
    // Ion current has no pressure name of its own here.
    return pressureUnitNames.value(code == 4 ? 0 : code);
}

// Accepts its own untranslated spellings, "Pa" for 5 and "Amps" for 4, not those of
// pressureUnitNames: "Pascal" gives -1. No match cannot be 0, which is Torr.
int pressureUnitFromText(const QString &text)
{
    return codeFromText(
        {{"Torr", 0}, {"mTorr", 1}, {"bar", 2}, {"mbar", 3}, {"Pa", 5}, {"Amps", 4}}, text, false,
        -1);
}

int hwTriggerModeFromText(const QString &text)
{
    return codeFromText({{"Low", 0}, {"High", 1}, {"Falling Edge", 3}, {"Rising Edge", 2}}, text,
                        true, -1);
}

// An unknown text gives 6, one past the last mode, for which scanModeText has no text.
int scanModeFromText(const QString &text)
{
    return codeFromText({{"Analog", 1},
                         {"Histogram", 2},
                         {"Pressure vs Time", 3},
                         {"Leak Test", 4},
                         {"Hardware Control", 5}},
                        text, true, 6);
}

// An unknown text gives 3, which timeUnitSeconds turns into 0, the same answer
// timeUnitSecondsFromText gives directly.
int timeUnitFromText(const QString &text)
{
    return codeFromText({{"Second", 0}, {"Minute", 1}, {"Hour", 2}}, text, true, 3);
}

int timeUnitSecondsFromText(const QString &text)
{
    return codeFromText({{"Second", 1}, {"Minute", 60}, {"Hour", 3600}}, text, true, 0);
}

// An unlisted unit gives 0, so a caller must test the result before dividing by it.
int timeUnitSeconds(int unit)
{
    switch (unit) {
    case 0:
        return 1;
    case 1:
        return 60;
    case 2:
        return 3600;
    default:
        return 0;
    }
}

// Steps 1 to 4 map to 2 to 5; anything else, such as 0 or 5, gives 0.
int rgaActivityForCfgType(int stepType)
{
    return stepType >= 1 && stepType <= 4 ? stepType + 1 : 0;
}

QString errorText(int code, const QString &info)
{
    // Built once, on the first call, with source texts only; the translation happens below, at
    // each call.
    static const QMap<int, const char *> texts = {
        {0, "OK"},
        {2, "User Abort"},
        {3, "Hardware trigger timeout has expired."},
        {4, "Hardware trigger error"},
        {5, "Failed to get RGA ID."},
        {6, "RGA ID does not match the original."},
        {9, "HYV error %1."},
        {101, "Failed to connect to %1. Connection is refused."},
        {102, "Failed to connect to %1. Host is closed."},
        {103, "Failed to connect to %1. Host is not found."},
        {104, "Failed to connect to %1. Unknown socket error."},
        {105, "Failed to disconnect from %1."},
        {106, "Serial port error (%1)."},
        {107, "Failed to connect to %1. Connection timed out."},
        {108, "Failed to log in to %1. Please check username and password."},
        {109, "Failed to communicate to %1. Please check if %1 is operational."},
        {110, "Invalid command"},
        {112, "Failed to communicate to %1. Communication timed out."},
        {113, "Failed to communicate to %1. Communication timed out."},
        {114, "Failed to communicate to %1. Unexpected data received."},
        {115, "No driver for the instrument %1."},
        {200, "File does not exist."},
        {201, "Failed to open file."},
        {202, "Invalid data file"},
        {203, "Invalid file version error."},
        {205, "Corrupted file error."},
        {206, "No data in the file."},
        {207, "No configurations in the file."},
        {208, "No RGA parameters in the file."},
        {209, "Unsupported file"},
        {210, "Unsupported operation"},
        {211, "Failed to create the file's data objects."},
        {212, "Not enough memory to read the file."},
    };
    // Code 9 carries the analyzer's error codes; the link reports the embedded
    // RGA's ID time-out under it with the code 1000, beyond the analyzer's own.
    if (code == 9 && info == QLatin1String("1000"))
        return ui("Failed to get the ID of the embedded RGA. Communication timed out.");
    const char *text = texts.value(code, nullptr);
    // An unlisted code is logged and still gives a text: 1 becomes "Unknown Error 1".
    if (!text) {
        qCritical() << "Unknown error. Code =" << code;
        return ui("Unknown Error ") + QString::number(code);
    }
    // Every %1 is filled, so code 109 names the device twice. With the default empty info the
    // placeholder just vanishes, and a text without one ignores info.
    QString result = ui(text);
    // Replace by hand: arg() would also touch %1 inside the info text.
    result.replace(QLatin1String("%1"), info);
    return result;
}

// Bit 3 with value 5 gives 3 * 65536 + 5 = 196613. The value must lie in 0 to 65535: 65536 would
// carry over, and bit 3 would read back as bit 4 with value 0.
uint makeStatusCode(uint bit, int value)
{
    return bit * 65536u + uint(value);
}

// Undoes makeStatusCode: 196613 is 0x30005, so value is 5 and bit is 3. The value comes back as 0
// to 65535, never negative.
void splitStatusCode(uint code, uint &bit, int &value)
{
    value = int(code & 0xFFFFu);
    bit = code >> 16;
}

// Lists bit numbers from the lowest up: 10 has bits 1 and 3 set and gives "1|3", while 0 gives an
// empty string.
QString setBitsText(uint value)
{
    QStringList bits;
    for (int i = 0; i < 32; ++i) {
        if (value & (1u << i))
            bits << QString::number(i);
    }
    return bits.join(QLatin1Char('|'));
}

QString ethernetStatusText(quint16 status)
{
    QString text;
    // Compares the whole word, not single bits, so a combination not listed, such as 24, leaves
    // the text empty unless one of the two lowest bits is set.
    switch (status) {
    case 0:
        text = ui("Available");
        break;
    case 4:
        text = ui("DHCP Running");
        break;
    case 8:
    case 12:
        text = ui("Available (DHCP)");
        break;
    case 16:
    case 20:
        text = ui("DHCP Failed");
        break;
    case 32:
        text = ui("IP Conflict");
        break;
    case 64:
        text = ui("Invalid Length");
        break;
    case 0x4000:
        text = ui("Out of Subnet");
        break;
    default:
        break;
    }
    // The two lowest bits override whatever the switch chose, and the later test wins: 5 gives
    // "Occupied", 3 gives "Ready for Setup".
    if (status & 1)
        text = ui("Occupied");
    if (status & 2)
        text = ui("Ready for Setup");
    return text;
}

// The listed values are single bits, but the match is on the whole number, so 3 is unknown. The
// names are not translated, except "Unknown".
QString sicpDeviceTypeName(qint16 type)
{
    switch (type) {
    case 1:
        return QStringLiteral("HYV");
    case 2:
        return QStringLiteral("HYVLT");
    case 4:
        return QStringLiteral("QRN");
    case 8:
        return QStringLiteral("MSQ120");
    case 16:
        return QStringLiteral("MSQ220");
    case 32:
        return QStringLiteral("MSQ320");
    case 64:
        return QStringLiteral("CSQ120");
    case 128:
        return QStringLiteral("CSQ220");
    case 256:
        return QStringLiteral("CSQ320");
    default:
        qDebug() << "Unknown SICP Device Type" << quint16(type);
        return ui("Unknown");
    }
}

QStringList textFileHeader()
{
    // Copies the default locale at the first call; a default set later does not change the header.
    static const QLocale locale;
    const QString product = QStringLiteral("%1 %2 %3")
                                .arg(QStringLiteral("KVB"), QCoreApplication::applicationName(),
                                     QStringLiteral(VAPOMON_VERSION));
    return {ui("%1 - Residual Gas Analyzer Software").arg(product),
            documentCreatedLine(locale, QDateTime::currentDateTime())};
}

QString documentCreatedLine(const QLocale &locale, const QDateTime &moment)
{
    // The long format names the zone itself (its "t"); the line names it
    // apart, so it goes from the format with the blanks before it.
    const QString format = locale.dateTimeFormat(QLocale::LongFormat);
    QString withoutZone;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Quoted parts of a format are literal text, so a t inside them stays. A doubled quote
        // flips the flag twice and leaves it as it was.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t')) {
            withoutZone.append(c);
            continue;
        }
        // A run such as "tttt" is one zone field and goes as a whole.
        while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
            ++i;
        // A format ending in "HH:mm:ss t" thus becomes "HH:mm:ss", with no blank before the comma
        // that follows in the line.
        while (!withoutZone.isEmpty() && withoutZone.back().isSpace())
            withoutZone.chop(1);
    }
    // trimmed takes the blank left in front when the zone came first in the format. The
    // abbreviation comes from the moment itself, so it names the zone that its time is given in.
    return ui("Document created on, %1, %2")
        .arg(locale.toString(moment, withoutZone.trimmed()), moment.timeZoneAbbreviation());
}

QString parenthesized(const QString &text)
{
    return QLatin1Char('(') + text + QLatin1Char(')');
}

// Drops only the letters a to z; capitals, digits and other bytes stay in order. "ScanRate2"
// becomes "SR2", and a name all in small letters becomes empty.
QByteArray shortMnemonic(const QByteArray &mnemonic)
{
    QByteArray result;
    for (char c : mnemonic) {
        if (c < 'a' || c > 'z')
            result.append(c);
    }
    return result;
}
