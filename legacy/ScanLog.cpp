// The binary scan-log files of the analog and histogram scans, and the analog
// scan's text export.

#include "AnalogData.h"
#include "Display.h"
#include "Document.h"
#include "Head.h"
#include "Profile.h"
#include "ProgramSettings.h"
#include "Scan.h"
#include "Table.h"
#include "Units.h"

#include <QFile>
#include <QLoggingCategory>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcTessel)

namespace {
// The block that opens a log file holds the kind text from byte 0, the letters VR at 18 and 19,
// the version at 20 to 22, the unit types at 23 and a float at 24 to 27. The scan's fields follow
// at byte 30.
constexpr int identificationLength = 30;
constexpr int recordHeadLength = 50;
// The bound itself counts as old: 400 has no factors in its records, 401 has them.
constexpr int firstVersionWithFactors = 400; // version numbers above it

// Holds header values until all checks have passed, so a refused file cannot leave the
// configuration half changed. pointsPerAmu keeps its 1 for histogram files, which have no such
// field.
struct LogHeader
{
    qint32 startMass = 0;
    qint32 stopMass = 0;
    qint32 pointsPerAmu = 1;
    qint32 dataPoints = 0;
    QByteArray unitsText;
    qint32 noiseFloor = 0;
    qint32 cemFlag = 0;
    int length = 0;
};

// Copies the bytes instead of casting the pointer, because values such as the float at byte 25 of
// a record are not aligned. It does not check the length: the value must lie wholly inside bytes.
template<typename T>
T little(const QByteArray &bytes, int at)
{
    T value;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return qFromLittleEndian(value);
}

// One header form: 16-bit (wide false) or 32-bit fields after the block.
bool readForm(QFile &file, bool analog, bool wide, LogHeader &h)
{
    const int fieldSize = wide ? 4 : 2;
    const int fields = analog ? 6 : 5;
    // The 10 extra bytes are the units text. Analog headers take 22 or 34 bytes here, histogram
    // headers 20 or 30.
    const int size = fields * fieldSize + 10;
    if (!file.seek(identificationLength))
        return false;
    const QByteArray bytes = file.read(size);
    if (bytes.size() < size)
        return false;
    int at = 0;
    // Each call moves on by one field, so the reads below must stay in file order. 16-bit fields
    // keep their sign, which lets the checks see negative values.
    auto next = [&]() {
        const qint32 v = wide ? little<qint32>(bytes, at) : qint32(little<qint16>(bytes, at));
        at += fieldSize;
        return v;
    };
    h.startMass = next();
    h.stopMass = next();
    if (analog)
        h.pointsPerAmu = next();
    h.dataPoints = next();
    h.unitsText = QByteArray(bytes.constData() + at, 10);
    h.unitsText.truncate(qsizetype(strnlen(h.unitsText.constData(), 10)));
    at += 10;
    h.noiseFloor = next();
    h.cemFlag = next();
    h.length = identificationLength + size;

    // Nothing in the file names the field width; these checks decide it. A wide header starting at
    // mass 1, read as narrow, gives start 1 and stop 0, a span of -1, and is turned down.
    // Subtracting in 64 bits keeps arbitrary values from overflowing.
    const qint64 span = qint64(h.stopMass) - h.startMass;
    if (span < 0 || span > 500)
        return false;
    if (analog) {
        if (wide && quint32(h.pointsPerAmu) > 25)
            return false;
        // Both end masses count: 1 to 50 at 10 points per AMU gives 10 * 49 + 1 = 491 points.
        if (qint64(h.dataPoints) != qint64(h.pointsPerAmu) * span + 1)
            return false;
    } else if (qint64(h.dataPoints) != span + 1) {
        return false;
    }
    return wide ? quint32(h.noiseFloor) <= 8 : h.noiseFloor >= 0 && h.noiseFloor <= 8;
}

bool inRange(qint32 v, qint32 low, qint32 high)
{
    return v >= low && v <= high;
}
} // namespace

qint32 CScan::ParseTimeStamp(const char *text, int length)
{
    // Stops at a zero byte or at length, and takes a negative length as 0. With commas and colons
    // turned into spaces, one split gives month, day, year, hour, minute, second and half of day
    // as words 0 to 6.
    QByteArray s(text, qsizetype(strnlen(text, size_t(std::max(length, 0)))));
    s.replace(',', ' ').replace(':', ' ');
    const QList<QByteArray> words = s.simplified().split(' ');
    auto number = [&words](int i) {
        return i < words.size() ? std::strtol(words[i].constData(), nullptr, 10) : 0L;
    };
    static const char *const months[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                           "jul", "aug", "sep", "oct", "nov", "dec"};
    // A word that matches none of the names leaves 0 and counts as January.
    int month = 0;
    const QByteArray word = words.isEmpty() ? QByteArray() : words[0].toLower();
    for (int m = 0; m < 12; ++m) {
        if (word == months[m])
            month = m;
    }
    // Fields that cannot be read count as 0; values far out of range wrap in
    // 32 bits as the result does.
    const qint64 day = std::clamp<long>(number(1), -100000, 100000);
    const qint64 year = std::clamp<long>(number(2), 0, 1000000);
    qint64 hour = std::clamp<long>(number(3), -1000, 1000);
    const qint64 minute = std::clamp<long>(number(4), -100000, 100000);
    const qint64 second = std::clamp<long>(number(5), -100000, 100000);
    const QByteArray half = words.size() > 6 ? words[6] : QByteArray();
    // A marker starting with a turns hour 12 into 0. Any other marker, or none, counts as
    // afternoon: 3 becomes 15 and 12 stays 12.
    if (half.startsWith('a') || half.startsWith('A')) {
        if (hour == 12)
            hour = 0;
    } else if (hour != 12) {
        hour += 12;
    }
    // Subtracting two of these counts gives the leap days between the years. For 1997 that is 500
    // - 498 = 2, namely 1992 and 1996, so days becomes 7 * 365 + 2 = 2557.
    auto leapYearsBefore = [](qint64 y) { return y <= 0 ? 0 : (y - 1) / 4 + 1; }; // 0, 4, 8, ... below y
    qint64 days = 0;
    if (year > 1990)
        days = (year - 1990) * 365 + (leapYearsBefore(year) - leapYearsBefore(1990));
    static const int monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 0; m < month; ++m)
        days += monthLengths[m];
    // month is zero-based, so the year's own leap day is added from March on.
    if (year % 4 == 0 && month > 1)
        days += 1;
    // The first day of a month adds no full day. Jan 2, 1990 1:00:00 AM gives (1 + (2 - 1 + 0) *
    // 24) * 60 * 60 = 90000.
    const qint64 seconds = ((hour + (day - 1 + days) * 24) * 60 + minute) * 60 + second;
    return qint32(quint32(quint64(seconds)));
}

int CSpectralScanBase::ReadHeaderFromLogFile(QFile &file)
{
    const bool analog = isAnalogLog();
    // Clearing the view flag keeps ReadScanLogData from reading records with lengths left from an
    // earlier header.
    auto refuse = [&]() {
        file.close();
        logViewEnabled = 0;
        return 0;
    };
    if (!config || !config->units)
        return refuse();
    const QByteArray block = file.read(identificationLength);
    if (block.size() < identificationLength)
        return refuse();
    const QByteArray kind = analog ? "ANALOG_RGA_SCAN" : "HISTOGRAM_RGA_SCAN";
    // Compared as a prefix because the histogram text fills bytes 0 to 17 and the version mark
    // follows with no terminator between them.
    if (!QByteArray(block.constData(), qsizetype(strnlen(block.constData(), identificationLength)))
             .startsWith(kind))
        return refuse();

    qint32 version[3] = {0, 0, 0};
    if (block[18] == 'V' && block[19] == 'R') {
        // The two top bits of this byte are masked off and do not count towards the version.
        version[0] = quint8(block[20]) & 0x3F;
        version[1] = quint8(block[21]);
        version[2] = quint8(block[22]);
    }
    const int versionNumber = version[0] * 100 + version[1];

    LogHeader h;
    if (!readForm(file, analog, false, h) && !readForm(file, analog, true, h)) {
        if (!analog)
            qCWarning(lcTessel) << "File is likely corrupted";
        return refuse();
    }

    // Nothing is taken before the whole header is accepted.
    CAnalogData &c = *config;
    // A header equal to the current configuration skips the range test and, further down, the
    // display's Recreate.
    const bool same = h.startMass == c.startMass && h.stopMass == c.stopMass
        && (!analog || h.pointsPerAmu == c.pointsPerAmu) && h.dataPoints == c.dataPoints
        && h.noiseFloor == c.noiseFloor && (h.cemFlag == 1) == (c.cemFlag == 1);
    if (!same) {
        const bool valid = inRange(h.startMass, 1, 300) && inRange(h.stopMass, 1, 300)
            && (!analog || inRange(h.pointsPerAmu, 1, 30))
            && inRange(h.dataPoints, 1, analog ? 10000 : 300) && inRange(h.noiseFloor, 0, 7);
        if (!valid)
            return refuse();
    }
    const qint32 recordLength = h.dataPoints * 4 + recordHeadLength;
    const qint32 recordCount = qint32((file.size() - h.length) / recordLength);
    // An incomplete last record is not counted, and a file without one whole record is refused.
    if (recordCount < 1)
        return refuse();

    std::copy(std::begin(version), std::end(version), logFileVersion);
    if (analog)
        std::copy(std::begin(version), std::end(version), c.scanFileVersion);
    CUnits &units = *c.units;
    if (versionNumber > firstVersionWithFactors) {
        const quint8 unitsByte = quint8(block[23]);
        const float unitsValue = little<float>(block, 24);
        // One byte holds both types: 0x16 gives total type 6 and partial type 1, which sends the
        // float to ppmTotal.
        units.unitsTotalType = unitsByte & 0x0F;
        units.unitsPartialType = unitsByte >> 4;
        // The partial type picks the target of the float; the total type matters just for partial
        // type 0. For type 2 the value must be finite and below 2.0e9 in size, since converting a
        // float that does not fit a 32-bit integer is undefined.
        if (units.unitsPartialType == 0 && units.unitsTotalType == 6)
            units.userFactor = unitsValue;
        else if (units.unitsPartialType == 1)
            units.ppmTotal = unitsValue;
        else if (units.unitsPartialType == 2 && std::isfinite(unitsValue)
                 && std::fabs(unitsValue) < 2.0e9f)
            units.ppmReference = qint32(unitsValue);
    }
    const QByteArray label = units.labelText().toByteArray();
    // Letter case is ignored. If the texts differ, a Torr factor of 2 gives a legacyFactor of 0.5,
    // by which ReadScanLogData multiplies the values of older files.
    if (h.unitsText.toLower() != label.toLower() && doc)
        units.legacyFactor = 1.0f / units.torrToPartialUnitsFactor;
    units.readFromFile = 1;
    if (!same) {
        c.startMass = h.startMass;
        c.stopMass = h.stopMass;
        if (analog)
            c.pointsPerAmu = h.pointsPerAmu;
        c.dataPoints = h.dataPoints;
        c.noiseFloor = h.noiseFloor;
        c.cemFlag = h.cemFlag == 1 ? 1 : 0;
        // Called after the configuration fields are set, so that the display is rebuilt from the
        // new ones.
        if (display)
            display->Recreate();
    }
    logHeaderLength = h.length;
    logRecordLength = recordLength;
    logRecordCount = recordCount;
    if (doc)
        doc->scanLogs[analog ? 0 : 1].headerLength = h.length;
    file.close();
    return 1;
}

int CSpectralScanBase::ReadScanLogData()
{
    const bool analog = isAnalogLog();
    if (!logViewEnabled || !config || !config->units || !doc || !doc->table)
        return 0;
    QFile file(QFile::decodeName(logFileName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    CAnalogData &c = *config;
    CUnits &units = *c.units;
    const int versionNumber = logFileVersion[0] * 100 + logFileVersion[1];
    // The record size follows from the configuration, which an accepted header has made equal to
    // the file's. If the configuration changes in between, the header must be read again.
    const qint32 points = c.dataPoints;
    if (points < 1 || !file.seek(logHeaderLength))
        return 0;

    // Results gather in locals and reach the document after the last record, so a failed read
    // leaves its earlier lists in place.
    QList<float> times;
    QList<float> lists[10];
    qint32 firstTime = 0;
    for (qint32 record = 0; record < logRecordCount; ++record) {
        const QByteArray head = file.read(recordHeadLength);
        if (head.size() < recordHeadLength)
            return 0;
        QByteArray stamp;
        if (versionNumber > firstVersionWithFactors) {
            stamp = QByteArray(head.constData(), qsizetype(strnlen(head.constData(), 25)));
            if (units.readFromFile) {
                // Each record replaces the factors in the units, so those of the last record
                // remain after the loop.
                units.torrToPartialUnitsFactor = little<float>(head, 25);
                units.torrToTotalUnitsFactor = little<float>(head, 29);
            }
        } else {
            stamp = QByteArray(head.constData(), qsizetype(strnlen(head.constData(), 50)));
        }
        timeStamp = stamp;
        const QByteArray raw = file.read(qint64(points) * 4);
        if (raw.size() < qint64(points) * 4)
            return 0;
        const qint32 parsed = ParseTimeStamp(stamp.constData(), int(stamp.size()));
        if (record == 0)
            firstTime = parsed;
        // Seconds since the first record: a record two minutes later gives 120. Subtracting in 64
        // bits avoids overflow for stamps far apart.
        times.append(record == 0 ? 0.0f : float(qint64(parsed) - firstTime));

        auto valueAt = [&](qint64 index) {
            // Indices outside the record take no value from beyond it.
            if (index < 0 || index >= points)
                return 0.0f;
            float v = little<float>(raw, int(index * 4));
            if (versionNumber <= firstVersionWithFactors)
                v *= units.legacyFactor;
            return v;
        };
        for (int e = 0; e < CTable::entryCount; ++e) {
            const CTableData &entry = doc->table->entries[e];
            if (!entry.onFlag)
                continue;
            // An entry below the scanned range still gets a 0 for each record, which keeps its
            // list as long as times. Entries switched off have an empty list.
            if (entry.mass < c.startMass) {
                lists[e].append(0.0f);
                continue;
            }
            qint64 index = qint64(entry.mass) - c.startMass;
            if (analog) {
                // massOffset counts hundredths of an AMU. From start mass 1 at 10 points per AMU,
                // mass 28 with offset 25 gives 270 + trunc(2.5 + 0.5) = 273.
                index = index * c.pointsPerAmu
                    + qint64(std::trunc(float(entry.massOffset) * float(c.pointsPerAmu) / 100.0f + 0.5f));
            }
            lists[e].append(valueAt(index));
        }
    }
    CRgaDoc::ScanLogBlock &block = doc->scanLogs[analog ? 0 : 1];
    block.times = times;
    // Copies the empty lists too, so no values of an earlier file remain for entries now switched
    // off.
    for (int e = 0; e < 10; ++e)
        block.values[e] = lists[e];
    block.recordCount = logRecordCount;
    return 1;
}

int CAnalogScan::DumpDataAsAsciiToFile(const CString &path)
{
    if (!config || !head)
        return 0;
    const int oldAscii = Tessel::profileInt(QStringLiteral("Version"), QStringLiteral("OldAscii"), 0);
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    const CAnalogData &c = *config;
    const QByteArray label = c.units ? QByteArray(c.units->unitsLabel) : QByteArray();
    const bool cemOn = head->GetCemIsPresentFlag() && head->GetCemIsOnFlag();
    QByteArray text = timeStamp;
    text += QString::asprintf("\n%s \nSoftware Version, %s\n\n", "Residual Gas Analyzer Software",
                              ProgramSettings::instance().softwareVersion.constData())
                .toLatin1();
    text += "Analog Scan Setup:\n\n";
    text += QString::asprintf("Data Points in Scan, %d \nUnits, %s \nNoise Floor, %d \n%s \nPoints Per AMU, %d",
                              c.dataPoints, label.constData(), c.noiseFloor,
                              cemOn ? "CEM Status, ON" : "CEM Status, OFF", c.pointsPerAmu)
                .toLatin1();
    text += QString::asprintf("\nScan Start Mass, %d, amu \nScan Stop Mass, %d, amu\n", c.startMass, c.stopMass)
                .toLatin1();
    char status[300];
    head->GetHeadStatusText(status, sizeof status);
    text += status;
    text += "\n\n";
    // The heading is limited to 999 bytes, so longer text loses its end.
    if (file.write(text.left(999)) < 0)
        return 0;

    // Room for every value the display may copy, whichever configuration it has.
    qint64 room = std::max<qint64>(c.dataPoints, CLibDisplay::maxValues);
    if (auto *d = dynamic_cast<CAnalogDisplay *>(display); d && d->config)
        room = std::max<qint64>(room, d->config->dataPoints);
    if (auto *d = dynamic_cast<CBarDisplay *>(display); d && d->config)
        room = std::max<qint64>(room, d->config->dataPoints);
    // Filled with zeros, so a point that GetScanData does not write is exported as 0.
    QList<float> values(room, 0.0f);
    GetScanData(values.data());
    const float factor = c.units ? c.units->GetTorrToPartialUnitsFactor() : 1.0f;
    for (qint32 i = 0; i < c.dataPoints; ++i) {
        const double value = double(values[i] * factor);
        // At 10 points per AMU from mass 1, point 273 is written as 28.30, or as the plain index
        // 273 when OldAscii is set.
        const QByteArray line = oldAscii
            ? QString::asprintf("%d,  % 1.2E, \n", i, value).toLatin1()
            : QString::asprintf("% 6.2f,  % 1.2E, \n",
                                double(float(i) / float(c.pointsPerAmu) + float(c.startMass)), value)
                  .toLatin1();
        if (file.write(line) < 0)
            return 0;
    }
    // Buffered lines that do not reach the disk (a full one) are a file
    // error too.
    return file.flush() ? 1 : 0;
}
