// Scan-log files read through the analog and histogram scans, the time-stamp
// parser and the analog text export.

#include "AnalogData.h"
#include "Document.h"
#include "Head.h"
#include "Profile.h"
#include "Scan.h"
#include "Table.h"
#include "Units.h"
#include "common/FileSizeLimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {
// A scan-log file written from the format: identification block, header in
// the 16-bit or 32-bit form, records.
struct LogSpec
{
    bool analog = true;
    int major = 4;
    int minor = 1;
    bool versioned = true;
    quint8 unitsByte = 0x00;
    float unitsValue = 0.0f;
    bool wide = false;
    // The defaults agree with each other: masses 1 to 10 at 10 points each make (10 - 1) * 10 + 1
    // = 91 data points.
    qint32 start = 1, stop = 10, ppa = 10, dataPoints = 91, noiseFloor = 3, cem = 0;
    QByteArray unitsText = "Torr";
    QList<QByteArray> stamps;
    float partialFactor = 1.0f, totalFactor = 1.0f;
};

// Appends the value's bytes in little-endian order. The type argument sets the width, so callers
// name it rather than leave it to deduction.
template<typename T>
void put(QByteArray &b, T v)
{
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char *>(&v), sizeof v);
}

// Builds the whole file in memory: a 30-byte identification block, the numeric fields around a
// 10-byte units text, then one record per stamp. A histogram log has no points-per-AMU field,
// which makes its header one field shorter.
QByteArray logFile(const LogSpec &s)
{
    QByteArray b(30, '\0');
    const QByteArray kind = s.analog ? "ANALOG_RGA_SCAN" : "HISTOGRAM_RGA_SCAN";
    // The histogram name is 18 characters long, so it ends right before the version mark at offset
    // 18, with no zero byte between them when the file is versioned.
    std::memcpy(b.data(), kind.constData(), size_t(kind.size()));
    if (s.versioned) {
        b[18] = 'V';
        b[19] = 'R';
        b[20] = char(s.major);
        b[21] = char(s.minor);
        b[22] = 7;
    }
    b[23] = char(s.unitsByte);
    float v = s.unitsValue;
    std::memcpy(b.data() + 24, &v, 4);
    auto field = [&](qint32 x) {
        if (s.wide)
            put<qint32>(b, x);
        else
            put<qint16>(b, qint16(x));
    };
    field(s.start);
    field(s.stop);
    if (s.analog)
        field(s.ppa);
    field(s.dataPoints);
    // Pads with zeros and cuts longer text, so the units always take exactly 10 bytes and the
    // fields after them keep their offsets.
    QByteArray units = s.unitsText.leftJustified(10, '\0', true);
    b.append(units);
    field(s.noiseFloor);
    field(s.cem);
    // Version 4.1 gives 401 and carries factors in its records; 4.0 gives 400 and does not.
    const bool factors = s.major * 100 + s.minor > 400;
    for (int r = 0; r < s.stamps.size(); ++r) {
        QByteArray head(50, '\0');
        // The stamps used here are 25 characters long, so they fill bytes 0 to 24 and the factors
        // start right behind them at 25 and 29. A longer stamp would be overwritten by the
        // factors.
        std::memcpy(head.data(), s.stamps[r].constData(), size_t(s.stamps[r].size()));
        if (factors) {
            // The factors grow with the record number, so a test can tell which record's factors
            // were kept.
            const float p = s.partialFactor * float(r + 1);
            const float t = s.totalFactor * float(r + 1);
            std::memcpy(head.data() + 25, &p, 4);
            std::memcpy(head.data() + 29, &t, 4);
        }
        b.append(head);
        // Each value names its own place: point 33 of record 2 holds 2033. A wrong offset or
        // record length shows up as a wrong number.
        for (int i = 0; i < s.dataPoints; ++i)
            put<float>(b, float(r * 1000 + i));
    }
    return b;
}

// A document with an analog and a histogram scan, one of which is wired to it and reached through
// the common base pointer. The document is declared first, so it outlives both scans.
struct LogScan
{
    CRgaDoc doc;
    CAnalogScan analogScan;
    CHistogramScan histogramScan;
    CSpectralScanBase *scan = nullptr;

    explicit LogScan(bool analog)
    {
        doc.OnNewDocument();
        scan = analog ? static_cast<CSpectralScanBase *>(&analogScan) : &histogramScan;
        scan->SetParameterPtr(analog ? doc.analog1 : doc.histogram1);
        scan->AttachHead(doc.head);
        scan->SetDoc(&doc);
        // The log view starts enabled, so that a refused header can be seen to switch it off.
        scan->SetLogViewEnabled(1);
    }
    ~LogScan() { doc.OnCloseDocument(); }
    // Refers to the scan's live configuration; a test that compares before and after has to take a
    // copy.
    CAnalogData &config() { return *scan->config; }
};
} // namespace

class TestLegacyScanLogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void headers_data();
    void headers();
    void records_data();
    void records();
    void parseTimeStamp_data();
    void parseTimeStamp();
    void textExport();
    void textExportOnAFullDisk();
    void fileErrorTexts_data();
    void fileErrorTexts();

private:
    // Replaces any file of the same name. The local QFile closes on return, so the bytes are
    // flushed before the caller opens the path.
    QString write(const QByteArray &bytes, const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write");
        f.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

// The accepted lengths are 30 + 10 bytes plus the fields: six for analog (52 or 64), five for
// histogram (50 or 60), at 2 or 4 bytes each.
void TestLegacyScanLogs::headers_data()
{
    QTest::addColumn<bool>("analog");
    QTest::addColumn<bool>("fileAnalog");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<qint32>("start");
    QTest::addColumn<qint32>("stop");
    QTest::addColumn<qint32>("dataPoints");
    QTest::addColumn<qint32>("noiseFloor");
    QTest::addColumn<int>("headerLength"); // 0: refused

    QTest::newRow("analog 16-bit 1..100") << true << true << false << 1 << 100 << 991 << 3 << 52;
    // One point short of (100 - 1) * 10 + 1 = 991, so the count contradicts the masses.
    QTest::newRow("analog 16-bit, data points 990") << true << true << false << 1 << 100 << 990 << 3 << 0;
    QTest::newRow("analog 32-bit") << true << true << true << 2 << 50 << 481 << 3 << 64;
    QTest::newRow("histogram 16-bit") << false << false << false << 1 << 100 << 100 << 3 << 50;
    QTest::newRow("histogram 32-bit") << false << false << true << 5 << 45 << 41 << 0 << 60;
    QTest::newRow("histogram, both forms invalid") << false << false << false << 1 << 100 << 7 << 3 << 0;
    // The count is right for the masses, (600 - 1) * 10 + 1 = 5991, which leaves the span as the
    // only reason to refuse.
    QTest::newRow("span above 500") << true << true << true << 1 << 600 << 5991 << 3 << 0;
    QTest::newRow("noise floor 8: form valid, not taken") << true << true << false << 1 << 20 << 191 << 8 << 0;
    // The count 21 fits masses 0 to 20, so the refusal comes from the start mass alone.
    QTest::newRow("start mass 0 not taken") << false << false << false << 0 << 20 << 21 << 3 << 0;
    QTest::newRow("a histogram log for the analog scan") << true << false << false << 1 << 100 << 100 << 3 << 0;
}

void TestLegacyScanLogs::headers()
{
    QFETCH(bool, analog);
    QFETCH(bool, fileAnalog);
    QFETCH(bool, wide);
    QFETCH(qint32, start);
    QFETCH(qint32, stop);
    QFETCH(qint32, dataPoints);
    QFETCH(qint32, noiseFloor);
    QFETCH(int, headerLength);
    LogSpec s;
    s.analog = fileAnalog;
    s.wide = wide;
    s.start = start;
    s.stop = stop;
    s.ppa = 10;
    s.dataPoints = dataPoints;
    s.noiseFloor = noiseFloor;
    s.cem = 1;
    s.stamps = {"Jan 05, 2009  10:31:02 AM", "Jan 05, 2009  10:31:12 AM"};
    const QString path = write(logFile(s), QStringLiteral("run.log"));
    LogScan l(analog);
    // A copy, not a reference: the checks for a refused header compare the live configuration with
    // it.
    const CAnalogData before = l.config();
    // This also demands the warning, since a test fails when an ignored message never arrives.
    if (QByteArray(QTest::currentDataTag()).contains("both forms invalid"))
        QTest::ignoreMessage(QtWarningMsg, "File is likely corrupted");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const int result = l.scan->ReadHeaderFromLogFile(file);
    // The file is closed in every case.
    QVERIFY(!file.isOpen());
    QCOMPARE(result, headerLength ? 1 : 0);
    QCOMPARE(l.scan->GetLogViewEnabled(), headerLength ? 1 : 0);
    if (!headerLength) {
        // Nothing was taken from a refused header.
        QCOMPARE(l.config().startMass, before.startMass);
        QCOMPARE(l.config().dataPoints, before.dataPoints);
        QCOMPARE(l.config().noiseFloor, before.noiseFloor);
        QCOMPARE(l.doc.units->IsReadFromFile(), 0);
        return;
    }
    QCOMPARE(l.scan->logHeaderLength, headerLength);
    // A record is its 50-byte head plus 4 bytes per value: 991 points give 4014 bytes.
    QCOMPARE(l.scan->logRecordLength, dataPoints * 4 + 50);
    QCOMPARE(l.scan->logRecordCount, 2);
    QCOMPARE(l.config().startMass, start);
    QCOMPARE(l.config().stopMass, stop);
    QCOMPARE(l.config().dataPoints, dataPoints);
    QCOMPARE(l.config().noiseFloor, noiseFloor);
    QCOMPARE(l.config().cemFlag, 1);
    QCOMPARE(l.scan->logFileVersion[2], 7);
    QCOMPARE(l.doc.scanLogs[analog ? 0 : 1].headerLength, headerLength);
    QCOMPARE(l.doc.units->IsReadFromFile(), 1);
}

void TestLegacyScanLogs::records_data()
{
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("analog");
    QTest::newRow("analog 4.01: factors per record") << 1 << true;
    QTest::newRow("analog 4.00: the legacy factor") << 0 << true;
    QTest::newRow("histogram 4.01") << 1 << false;
}

void TestLegacyScanLogs::records()
{
    QFETCH(int, minor);
    QFETCH(bool, analog);
    LogSpec s;
    s.analog = analog;
    s.minor = minor;
    s.start = 2;
    s.stop = 12;
    s.ppa = 10;
    // Masses 2 to 12 give 10 * 10 + 1 = 101 analog points, or 11 histogram values.
    s.dataPoints = analog ? 101 : 11;
    s.unitsText = "mbar"; // not the label "Torr": a legacy factor
    s.partialFactor = 2.0f;
    s.totalFactor = 3.0f;
    s.stamps = {"Jan 05, 2009  10:31:02 AM", "Jan 05, 2009  10:32:02 AM", "Jan 05, 2009  11:31:02 PM"};
    const QString path = write(logFile(s), QStringLiteral("run.ana"));
    LogScan l(analog);
    l.doc.units->ChangeUnits("mtorr");
    CTable &table = *l.doc.table;
    // All entries are switched off first, so only the four set below may collect values; entry 5
    // is checked to stay empty.
    for (CTableData &e : table.entries)
        e.onFlag = 0;
    const qint32 masses[] = {1, 5, 12, 40};
    for (int i = 0; i < 4; ++i) {
        table.entries[i].onFlag = 1;
        table.entries[i].mass = masses[i];
        table.entries[i].massOffset = 25;
    }
    // The header is read from the open file, but the records are read later without one, so the
    // scan needs the name to find them.
    l.scan->SetLogFileName(QFile::encodeName(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(l.scan->ReadHeaderFromLogFile(file), 1);
    // The factor is expected for both versions, yet only the 4.00 row applies it to the values
    // below.
    QCOMPARE(l.doc.units->GetLegacyFactor(), 1.0f / 1000.0f);
    QCOMPARE(l.scan->ReadScanLogData(), 1);

    // A reference, so the checks after the cut file see the block's current state.
    const CRgaDoc::ScanLogBlock &block = l.doc.scanLogs[analog ? 0 : 1];
    QCOMPARE(block.recordCount, 3);
    // Times count in seconds from the first record: one minute later, then 10:31:02 AM to 11:31:02
    // PM, which is 13 hours.
    QCOMPARE(block.times, (QList<float>{0.0f, 60.0f, 13.0f * 3600.0f}));
    QCOMPARE(l.scan->GetTimeStampString(), CString("Jan 05, 2009  11:31:02 PM"));
    const float scale = minor == 0 ? 1.0f / 1000.0f : 1.0f;
    // Mass 1 lies below the start mass; mass 40 past the record's values.
    QCOMPARE(block.values[0], (QList<float>{0.0f, 0.0f, 0.0f}));
    QCOMPARE(block.values[3], (QList<float>{0.0f, 0.0f, 0.0f}));
    // Mass 5 in the analog log is point 3 * 10 + 3 = 33, so record 2 must give 2033 before
    // scaling. The histogram index ignores the offset.
    const int index5 = analog ? (5 - 2) * 10 + 3 : 5 - 2; // offset 25 of 10 points: 3
    const int index12 = analog ? 100 : 10;
    // Mass 12 is the last point, index 100; the offset moves it to 103, past the end, and the
    // expected value becomes 0.
    const int offset12 = analog ? 3 : 0; // past the last value for the analog log
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(block.values[1][r], float(r * 1000 + index5) * scale);
        QCOMPARE(block.values[2][r], offset12 ? 0.0f : float(r * 1000 + index12) * scale);
    }
    QVERIFY(block.values[5].isEmpty());
    if (minor == 1) {
        // The last record's factors.
        QCOMPARE(l.doc.units->GetTorrToPartialUnitsFactor(), 6.0f);
        QCOMPARE(l.doc.units->GetTorrToTotalUnitsFactor(), 9.0f);
    }

    // A cut record ends the reading; the lists keep what they had.
    const QByteArray cut = logFile(s).chopped(8);
    write(cut, QStringLiteral("run.ana"));
    QCOMPARE(l.scan->ReadScanLogData(), 0);
    QCOMPARE(block.recordCount, 3);
}

// Expected results are seconds since the start of 1990.
void TestLegacyScanLogs::parseTimeStamp_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint32>("seconds");
    QTest::newRow("the start") << QByteArray("Jan 01, 1990  12:00:00 AM") << 0;
    QTest::newRow("noon and a second") << QByteArray("Jan 01, 1990  12:00:01 PM") << 43201;
    // 365 + 365 + 31 + 29 = 790 days; 1992 is a leap year.
    QTest::newRow("1 March 1992") << QByteArray("Mar 01, 1992  12:00:00 AM") << 790 * 86400;
    QTest::newRow("January written out") << QByteArray("January 02, 1990  01:00:00 AM") << 86400 + 3600;
    QTest::newRow("FEB") << QByteArray("FEB 01, 1990  12:00:00 AM") << 31 * 86400;
    QTest::newRow("Feb") << QByteArray("Feb 01, 1990  12:00:00 AM") << 31 * 86400;
    QTest::newRow("pm") << QByteArray("Jan 01, 1990  01:00:00 pm") << 13 * 3600;
    // The 5 stands for the leap days of 1992 to 2008, the 4 for the days from January 1 to January
    // 5.
    QTest::newRow("2009") << QByteArray("Jan 05, 2009  10:31:02 AM")
                          << qint32((19 * 365 + 5 + 4) * 86400 + 10 * 3600 + 31 * 60 + 2);
    // Empty text gives -43200, noon of the day before the start, rather than 0.
    QTest::newRow("nothing to read") << QByteArray("") << 12 * 3600 - 86400;
    // The 0 only fills the column; this row's result is not compared.
    QTest::newRow("year beyond reason") << QByteArray("Jan 01, 2147483647  12:00:00 AM") << qint32(0);
}

void TestLegacyScanLogs::parseTimeStamp()
{
    QFETCH(QByteArray, text);
    QFETCH(qint32, seconds);
    const qint32 result = CScan::ParseTimeStamp(text.constData(), int(text.size()));
    if (QByteArray(QTest::currentDataTag()) == "year beyond reason")
        return; // only that it returns, in bounded time
    QCOMPARE(result, seconds);
}

void TestLegacyScanLogs::textExport()
{
    CRgaDoc doc;
    QVERIFY(doc.OnNewDocument());
    CAnalogScan scan;
    scan.SetParameterPtr(doc.analog1);
    scan.AttachHead(doc.head);
    scan.timeStamp = "Jan 05, 2009  10:31:02 AM";
    const QString path = m_dir.filePath(QStringLiteral("scan.txt"));
    QCOMPARE(scan.DumpDataAsAsciiToFile(QFile::encodeName(path)), 1);
    doc.OnCloseDocument();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The 641 points follow from the setup printed with them: (65 - 1) * 10 + 1.
    QVERIFY(text.startsWith("Jan 05, 2009  10:31:02 AM\nResidual Gas Analyzer Software \nSoftware Version, \n\n"
                            "Analog Scan Setup:\n\nData Points in Scan, 641 \nUnits, Torr \nNoise Floor, 2 \n"
                            "CEM Status, OFF \nPoints Per AMU, 10\nScan Start Mass, 1, amu \nScan Stop Mass, 65, amu\n"
                            "Focus Voltage, 90, Volts"));
    // No display: the values are 0; the masses run from the start mass.
    QVERIFY(text.contains("\n\n  1.00,   0.00E+00, \n"));
    QVERIFY(text.contains("\n  2.50,   0.00E+00, \n"));
    // Ending on the stop mass shows that the last point is written too.
    QVERIFY(text.endsWith(" 65.00,   0.00E+00, \n"));
}

// A text export that does not reach the disk is a file error, not a
// success with a cut file.
void TestLegacyScanLogs::textExportOnAFullDisk()
{
    CRgaDoc doc;
    QVERIFY(doc.OnNewDocument());
    CAnalogScan scan;
    scan.SetParameterPtr(doc.analog1);
    scan.AttachHead(doc.head);
    const QString path = m_dir.filePath(QStringLiteral("full.txt"));
    // Neither success nor failure, so a result that was never set cannot pass for the expected 0.
    int result = -1;
    {
        // The 641 data lines take 21 bytes each, far more than 1000, so the export must hit the
        // limit. The block ends the limit's life before the document is closed and the result
        // reported.
        FileSizeLimit limit(1000);
        if (!limit.isActive())
            QSKIP("needs RLIMIT_FSIZE");
        result = scan.DumpDataAsAsciiToFile(QFile::encodeName(path));
    }
    doc.OnCloseDocument();
    QCOMPARE(result, 0);
}

void TestLegacyScanLogs::fileErrorTexts_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<bool>("hasText");
    // Every cause with a resource has a text of its own; the others leave the
    // caller's text alone.
    for (int cause : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14})
        QTest::addRow("cause %d", cause) << cause << true;
    for (int cause : {-1, 0, 7, 12, 15})
        QTest::addRow("cause %d", cause) << cause << false;
}

void TestLegacyScanLogs::fileErrorTexts()
{
    QFETCH(int, cause);
    QFETCH(bool, hasText);
    // Known text beforehand shows whether the call wrote anything.
    CString text("unchanged");
    CScan::GetFileErrorString(cause, &text);
    QCOMPARE(text != "unchanged", hasText);
    QVERIFY(!text.isEmpty());
    CScan::GetFileErrorString(cause, nullptr); // no text to fill: nothing happens

    // Each cause starts from an empty text, so those without a resource add nothing. Two causes
    // sharing one text would bring the count below 12.
    QSet<CString> distinct;
    for (int c = 0; c <= 15; ++c) {
        CString t;
        CScan::GetFileErrorString(c, &t);
        if (!t.isEmpty())
            distinct.insert(t);
    }
    QCOMPARE(distinct.size(), 12);
}

// The tests run without a GUI application object, so nothing here may create a widget.
QTEST_GUILESS_MAIN(TestLegacyScanLogs)
#include "tst_legacyscanlogs.moc"
