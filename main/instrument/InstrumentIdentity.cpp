/*
 * Extracts model, serial number and version from the identification texts of RGAs and HYV
 * analyzers with regular expressions, turns baud-rate indexes into rates and finds the noise-floor
 * index nearest to a scan rate. parseRgaId and parseHyvId do the full matching; the validity
 * checks and single-field getters build on them, and the getters give an empty string or -1 for a
 * text that does not parse. The only things kept between calls are the compiled patterns.
 */
#include "InstrumentIdentity.h"

#include <QDebug>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

// Must stay in ascending order: noiseFloorFromScanRate walks neighbouring pairs, and the position
// in the list is the index it returns.
const QList<double> scanRateTable{0.5, 1.0, 2.5, 5.0, 7.94, 22.22, 33.33, 66.67};

int rgaBaudRateFromIndex(int index)
{
    switch (index) {
    case 0:
        return 28800;
    case 1:
        return 38400;
    case 2:
        return 57600;
    case 3:
        return 115200;
    default:
        return -1;
    }
}

int hyvBaudRateFromIndex(int index)
{
    switch (index) {
    case 0:
        return 28800;
    case 1:
        return 38400;
    default:
        return -1;
    }
}

bool parseRgaId(const QString &id, QString &model, QString &serial, QString &version)
{
    // Not anchored, so text around the ID is ignored. "KVBMSQ200VER0.24SN12345" gives model
    // "MSQ200", version "0.24" and serial "12345"; on a mismatch the three outputs stay as they
    // were.
    static const QRegularExpression pattern(
        QStringLiteral("(KVB)((MSQ|CSQ)\\d\\d0)VER(\\d\\.\\d+)SN(\\d+)"));
    static const QRegularExpression seriesZ20(QStringLiteral("\\d20"));
    const QRegularExpressionMatch match = pattern.match(id);
    if (!match.hasMatch()) {
        qDebug() << "Failed to parse RGA ID" << id;
        return false;
    }
    model = match.captured(2);
    version = match.captured(4);
    serial = match.captured(5);
    // Models ending in 20 get "120" in front of their serial: "KVBMSQ120VER1.0SN0042" yields
    // "1200042".
    if (model.contains(seriesZ20) && !serial.isEmpty())
        serial.prepend(QStringLiteral("120"));
    return true;
}

bool isValidRgaId(const QString &id)
{
    QString model, serial, version;
    return parseRgaId(id, model, serial, version) && !model.isEmpty() && !serial.isEmpty()
           && !version.isEmpty();
}

QString rgaModelFromId(const QString &id)
{
    QString model, serial, version;
    if (!isValidRgaId(id) || !parseRgaId(id, model, serial, version))
        return QString();
    return model;
}

QString rgaSerialFromId(const QString &id)
{
    QString model, serial, version;
    if (!isValidRgaId(id) || !parseRgaId(id, model, serial, version))
        return QString();
    return serial;
}

// The mass range is the model's three digits, taken from the parsed model so
// that bytes in front of the ID do not shift it.
int massRangeFromRgaId(const QString &id)
{
    const QString model = rgaModelFromId(id);
    if (model.size() != 6)
        return -1;
    bool ok = false;
    const int range = model.mid(3, 3).toInt(&ok, 10);
    return ok ? range : -1;
}

bool isCisId(const QString &id)
{
    // Needs only the model with "VER" behind it, so an ID cut off before its serial still counts
    // here although parseRgaId turns it down.
    static const QRegularExpression pattern(QStringLiteral("KVBCSQ\\d\\d0VER"));
    return pattern.match(id).hasMatch();
}

bool isV00Id(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("KVB(MSQ|CSQ)\\d00VER"));
    return pattern.match(id).hasMatch();
}

bool isZ20Id(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("KVB(MSQ|CSQ)\\d20VER"));
    return pattern.match(id).hasMatch();
}

bool parseHyvId(const QString &id, QString &model, QString &serial, QString &version)
{
    static const QRegularExpression pattern(
        QStringLiteral("(KVB_)(HYV[\\w]*),S/N:(\\d+),V\\.(\\d\\.\\d+)"));
    const QRegularExpressionMatch match = pattern.match(id);
    if (!match.hasMatch()) {
        qDebug() << "Failed to parse HYV ID" << id;
        return false;
    }
    model = match.captured(2);
    serial = match.captured(3);
    version = match.captured(4);
    return true;
}

bool isValidHyvId(const QString &id)
{
    QString model, serial, version;
    return parseHyvId(id, model, serial, version) && !model.isEmpty() && !serial.isEmpty()
           && !version.isEmpty();
}

QString hyvModelFromId(const QString &id)
{
    QString model, serial, version;
    if (!isValidHyvId(id) || !parseHyvId(id, model, serial, version))
        return QString();
    return model;
}

int hyvModelTypeFromId(const QString &id)
{
    QString model, serial, version;
    if (!parseHyvId(id, model, serial, version))
        return -1;
    // The patterns are tied to the end of the model, so the plain HYV entry does not take
    // "HYV_LT5", where "_LT5" and not just digits follows. A model with another suffix falls
    // through to -1.
    static const struct
    {
        QRegularExpression pattern;
        int family;
    } families[] = {
        {QRegularExpression(QStringLiteral("HYV[\\d]*$")), 10},
        {QRegularExpression(QStringLiteral("HYV_LT[\\d]*$")), 40},
        {QRegularExpression(QStringLiteral("HYV_HT[\\d]*$")), 60},
        {QRegularExpression(QStringLiteral("HYV_PM[\\d]*$")), 80},
    };
    for (const auto &entry : families) {
        if (entry.pattern.match(model).hasMatch())
            return entry.family;
    }
    return -1;
}

// Picks the nearest table rate, the lower one on a tie: 3.0 lies between 2.5 and 5.0, below their
// middle 3.75, and gives 2, while 4.0 gives 3. Rates below 0.5 give 0, rates above 66.67 give 7.
int noiseFloorFromScanRate(double rate)
{
    const int count = int(scanRateTable.size());
    for (int i = 0; i < count; ++i) {
        const double a = scanRateTable.at(i);
        // The last entry has no upper neighbour; 0.0 stands for that and is tested below.
        const double b = i + 1 < count ? scanRateTable.at(i + 1) : 0.0;
        if (a > rate)
            return i;
        if (std::fabs(b) <= 1e-12 && rate >= a)
            return i;
        if (a <= rate && rate <= b)
            return rate > (a + b) / 2 ? i + 1 : i;
    }
    return count - 1;
}

QStringList scanRateLabels()
{
    QStringList labels;
    const QLocale locale;
    for (qsizetype i = 0; i < scanRateTable.size(); ++i) {
        labels << QStringLiteral("%1 (NF %2)")
                      .arg(locale.toString(scanRateTable.at(i), 'f', 2), locale.toString(int(i)));
    }
    return labels;
}
