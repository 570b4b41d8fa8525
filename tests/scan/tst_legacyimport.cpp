#include "LegacyReader.h"
#include "LegacyWriter.h"
#include "VoidPlot.h"
#include "common/FakeSecretStores.h"
#include "common/MemoryRoom.h"
#include "core/ConnectionTarget.h"
#include "docks/BaseDock.h"
#include "docks/DockManager.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaParams.h"
#include "scan/ConfigurationManager.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <optional>

// Files of the earlier software opened as runs: single-scan analog and
// histogram files, documents through the legacy reader, what a saved
// import keeps, and damaged files.

namespace {

// A single-scan file as the earlier software wrote it.
struct ScanFile
{
    bool analog = true;
    QByteArray title = "ANALOG_RGA_SCAN";
    int start = 1, stop = 2, perAmu = 10;
    int points = 11;
    QByteArray unit = "Torr";
    int noiseFloor = 3, cem = 1;
    QList<QByteArray> stamps = {"Mar 04, 1998  11:59:58 PM", "Mar 05, 1998  12:00:03 AM"};

    static ScanFile histogram()
    {
        ScanFile f;
        f.analog = false;
        f.title = "HISTOGRAM_RGA_SCAN";
        f.start = 10;
        f.stop = 14;
        f.perAmu = 1;
        f.points = 5;
        return f;
    }
    // Point i of record r.
    static float value(int r, int i) { return float(r + 1) * 1e-7f + float(i) * 1e-9f; }

    QByteArray bytes() const
    {
        QByteArray b = title.leftJustified(30, ' ', true);
        auto i16 = [&b](int v) {
            char raw[2];
            qToLittleEndian<qint16>(qint16(v), raw);
            b.append(raw, 2);
        };
        i16(start);
        i16(stop);
        if (analog)
            i16(perAmu);
        i16(points);
        b.append(unit.leftJustified(10, '\0', true));
        i16(noiseFloor);
        i16(cem);
        for (int r = 0; r < stamps.size(); ++r) {
            b.append(stamps.at(r).leftJustified(50, ' ', true));
            for (int i = 0; i < points; ++i) {
                char raw[4];
                qToLittleEndian<float>(value(r, i), raw);
                b.append(raw, 4);
            }
        }
        return b;
    }
};

} // namespace

Q_DECLARE_METATYPE(ScanFile)

namespace {
// A document split into an analog scan (the first half) and a trend of four
// points.
LegacyTest::DocumentOptions splitAnalogAndTrend()
{
    LegacyTest::DocumentOptions o;
    o.displayClass = "CSplitDisplay";
    o.graphTypes[0] = MFC::GTYPE_ANALOG;
    o.graphTypes[1] = MFC::GTYPE_PVST;
    o.analogHalfFirst = true;
    o.trendPoints = 4;
    return o;
}

// A size as the program's messages give it.
QString sized(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}
} // namespace

class TestLegacyImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scanFiles_data();
    void scanFiles();
    void scanFileErrors_data();
    void scanFileErrors();
    void analogDocument();
    void splitDocument_data();
    void splitDocument();
    void tableRowsAndLeakTest();
    void refusedSpectralRecords_data();
    void refusedSpectralRecords();
    void savedImportReopens_data();
    void savedImportReopens();
    void damagedScanFiles();
    void damagedDocuments();
    void shownStepsOutliveTheirStepData_data();
    void shownStepsOutliveTheirStepData();
    void unreadableDocumentAfterASplitOne_data();
    void unreadableDocumentAfterASplitOne();
    void scanFileBeyondMemory();

private:
    QString write(const QByteArray &bytes, const QString &name);
    std::unique_ptr<FileManager> makeFiles();

    std::unique_ptr<QTemporaryDir> m_dir;
    SecretVault m_vault;
    std::unique_ptr<RegistryManager> m_registry;
    std::unique_ptr<StatusState> m_status;
    std::unique_ptr<ConfigurationManager> m_cfgs;
    std::unique_ptr<ScanDataManager> m_data;
    std::unique_ptr<DockManager> m_docks;
    std::unique_ptr<FileManager> m_files;
    QStringList m_asked;
    int m_answer = -1;
};

void TestLegacyImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    Pref::RgaData &prefs = m_registry->preferences()->rgaData;
    prefs.fileLocation = m_dir->path();
    prefs.pressureUnit = PressureUnit_Torr;
    m_status = std::make_unique<StatusState>();
    m_cfgs = std::make_unique<ConfigurationManager>(nullptr, m_registry.get());
    m_data = std::make_unique<ScanDataManager>(nullptr, m_cfgs.get(), m_registry->preferences());
    m_data->setStatusManager(m_status.get());
    m_docks = std::make_unique<DockManager>(m_data.get(), nullptr);
    m_files = makeFiles();
    m_asked.clear();
    m_answer = -1;
    Prompts::setChoiceBox([this](QWidget *, Prompts::Choice &box) {
        m_asked << box.buttons.at(0).text + "/" + box.buttons.at(1).text;
        return m_answer;
    });
}

std::unique_ptr<FileManager> TestLegacyImport::makeFiles()
{
    return std::make_unique<FileManager>(nullptr, m_status.get(), m_registry.get(), m_data.get(),
                                         m_docks.get());
}

void TestLegacyImport::cleanup()
{
    m_files.reset();
    m_docks.reset();
    m_data.reset();
    m_cfgs.reset();
    m_status.reset();
    m_registry.reset();
    m_dir.reset();
    Prompts::setChoiceBox({});
}

QString TestLegacyImport::write(const QByteArray &bytes, const QString &name)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the test file");
    file.write(bytes);
    return path;
}

// ---------------------------------------------------------------- single scans

void TestLegacyImport::scanFiles_data()
{
    QTest::addColumn<ScanFile>("file");
    QTest::addColumn<QString>("name");
    // The unit the data are shown in (the program's is Torr) and the factor
    // from the file's values.
    QTest::addColumn<int>("shownUnit");
    QTest::addColumn<double>("factor");

    QTest::newRow("analog, Torr") << ScanFile() << "scan.ana" << 0 << 1.0;
    ScanFile pascal;
    pascal.unit = "Pascal";
    pascal.cem = 0;
    pascal.stamps << "Mar 05, 1998  12:01:00 AM";
    QTest::newRow("analog, Pascal, three scans") << pascal << "SCAN.ANA" << 0 << 1 / 133.3223684;
    ScanFile wide;
    wide.start = 1;
    wide.stop = 300;
    wide.perAmu = 25;
    wide.points = 299 * 25 + 1;
    wide.unit = "mbar";
    wide.noiseFloor = 7;
    wide.stamps = {"Dec 31, 2025  01:02:03 PM"};
    QTest::newRow("analog, widest range") << wide << "wide.ana" << 0 << 1 / 1.333223684;
    QTest::newRow("histogram, Torr") << ScanFile::histogram() << "scan.hst" << 0 << 1.0;
    // A file has no sensitivity: ion currents cannot become pressures.
    ScanFile amps = ScanFile::histogram();
    amps.unit = "Amp";
    amps.noiseFloor = 0;
    QTest::newRow("histogram, Amp") << amps << "scan.Hst" << 4 << 1.0;
}

void TestLegacyImport::scanFiles()
{
    QFETCH(ScanFile, file);
    QFETCH(QString, name);
    QFETCH(int, shownUnit);
    QFETCH(double, factor);
    // The status views show the file's parameter set, as in the main window.
    connect(m_files.get(), &FileManager::rgaParamsAvailable, this,
            [this] { m_status->setRgaParams(m_files->rgaParams()); });
    QSignalSpy available(m_files.get(), &FileManager::dataAvailable);
    QCOMPARE(m_files->openLegacyScanFile(write(file.bytes(), name)), 0);
    QCOMPARE(available.count(), 1);

    QCOMPARE(m_files->steps().size(), 1);
    auto *step = qobject_cast<MassRangeCfg *>(m_files->steps().first());
    QVERIFY(step);
    QCOMPARE(int(step->mode()), file.analog ? 1 : 2);
    QCOMPARE(step->startMass(), file.start);
    QCOMPARE(step->stopMass(), file.stop);
    QCOMPARE(step->pointsPerAmu(), file.perAmu);
    QCOMPARE(step->scanRate(), scanRateTable.at(file.noiseFloor));
    QCOMPARE(step->detector(), file.cem > 0 ? 1 : 0);
    QCOMPARE(m_files->rgaParams()->rtti(), 101);

    // Every scan in order, its time from the first time stamp, its values
    // in the unit shown.
    auto *data = qobject_cast<SpectrumStepData *>(m_data->stepData(0));
    QVERIFY(data);
    QCOMPARE(data->dataUnit(), shownUnit);
    QCOMPARE(data->history().size(), file.stamps.size());
    const QDateTime first = QLocale::c().toDateTime(QString::fromLatin1(file.stamps.first()),
                                                    "MMM dd, yyyy  hh:mm:ss AP");
    QVERIFY(first.isValid());
    QCOMPARE(m_files->schedule()->scanStartTime(), first);
    const auto near = [](double a, double b) { return qAbs(a - b) <= 1e-9 * qAbs(b); };
    for (int r = 0; r < file.stamps.size(); ++r) {
        const auto scan = data->history().at(r);
        const QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(file.stamps.at(r)),
                                                       "MMM dd, yyyy  hh:mm:ss AP");
        QCOMPARE(scan->time, first.msecsTo(when));
        QCOMPARE(scan->values.size(), file.points);
        QVERIFY(near(scan->values.first(), double(ScanFile::value(r, 0)) * factor));
        QVERIFY(near(scan->values.last(), double(ScanFile::value(r, file.points - 1)) * factor));
    }
    QCOMPARE(data->shownScan()->time, data->history().last()->time);
    QCOMPARE(data->shownScan()->values, data->history().last()->values);

    // The spectrum's axis says what the values are.
    QCOMPARE(m_docks->docks().size(), 1);
    const QString title = shownUnit == 4 ? "Ion Current (Amp)" : "Intensity (Torr)";
    QStringList titles;
    for (const VoidPlot *plot : m_docks->docks().first()->findChildren<VoidPlot *>())
        titles << plot->axisTitle(QwtAxis::YLeft).text();
    QVERIFY2(titles.contains(title), qPrintable(titles.join(" | ")));

    // A later change of the program's unit converts what can be converted
    // and leaves ion currents as they are.
    const double before = data->history().at(0)->values.first();
    m_data->convertToUnit(PressureUnit_mbar);
    QCOMPARE(data->dataUnit(), shownUnit == 4 ? 4 : int(PressureUnit_mbar));
    QVERIFY(
        near(data->history().at(0)->values.first(), before * (shownUnit == 4 ? 1.0 : 1.333223684)));
}

void TestLegacyImport::scanFileErrors_data()
{
    QTest::addColumn<ScanFile>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");

    const ScanFile good;
    QTest::newRow("histogram text in an ana file") << ScanFile::histogram() << "a.ana" << 202;
    QTest::newRow("analog text in an hst file") << good << "a.hst" << 202;
    QTest::newRow("other ending") << good << "a.txt" << 202;
    ScanFile f = good;
    f.title = "ANALOG_RGA";
    QTest::newRow("short text") << f << "a.ana" << 202;
    f = good;
    f.start = 0;
    QTest::newRow("start mass 0") << f << "a.ana" << 205;
    f = good;
    f.start = 2;
    QTest::newRow("stop mass not above start") << f << "a.ana" << 205;
    f = good;
    f.stop = 301;
    f.points = 3001;
    QTest::newRow("stop mass 301") << f << "a.ana" << 205;
    f = good;
    f.perAmu = 9;
    f.points = 10;
    QTest::newRow("9 points per AMU") << f << "a.ana" << 205;
    f = good;
    f.perAmu = 26;
    f.points = 27;
    QTest::newRow("26 points per AMU") << f << "a.ana" << 205;
    f = ScanFile::histogram();
    f.points = 0;
    QTest::newRow("no points per scan") << f << "a.hst" << 206;
    f = good;
    f.points = 12;
    QTest::newRow("points not those of the range") << f << "a.ana" << 205;
    f = good;
    f.unit = "Pa";
    QTest::newRow("unit Pa") << f << "a.ana" << 205;
    f = good;
    f.unit = "torr";
    QTest::newRow("unit in other case") << f << "a.ana" << 205;
    f = good;
    f.noiseFloor = 8;
    QTest::newRow("noise floor 8") << f << "a.ana" << 205;
    f = good;
    f.noiseFloor = -1;
    QTest::newRow("noise floor -1") << f << "a.ana" << 205;
    f = good;
    f.stamps.clear();
    QTest::newRow("header only") << f << "a.ana" << 206;
    f = good;
    f.stamps = {"Mar 04, 1998  11:59:58 PM", ""};
    QTest::newRow("empty time stamp") << f << "a.ana" << 205;
    f = good;
    f.stamps = {"Mar 04, 1998  11:59:58 PM", "Mar 04, 1998  11:59:57 PM"};
    QTest::newRow("time stamp before the first") << f << "a.ana" << 205;
    f = good;
    f.stamps = {"1998-03-04 23:59:58"};
    QTest::newRow("time stamp of another form") << f << "a.ana" << 205;
}

void TestLegacyImport::scanFileErrors()
{
    QFETCH(ScanFile, file);
    QFETCH(QString, name);
    QFETCH(int, code);
    QSignalSpy available(m_files.get(), &FileManager::dataAvailable);
    QCOMPARE(m_files->openLegacyScanFile(write(file.bytes(), name)), code);
    QCOMPARE(available.count(), 0);
    QCOMPARE(m_files->openLegacyScanFile(m_dir->filePath("missing.ana")), 201);
}

// ---------------------------------------------------------------- documents

using namespace LegacyTest;

void TestLegacyImport::analogDocument()
{
    const QString path = write(documentStream().bytes, "doc.rga");
    QSignalSpy available(m_files.get(), &FileManager::dataAvailable);
    QCOMPARE(m_files->openLegacyDocument(path), 0);
    QCOMPARE(available.count(), 1);
    QVERIFY(m_asked.isEmpty());

    // The head: serial port, mass range and sensitivities; the units record's
    // unit and the scan's start time.
    QCOMPARE(m_files->connectionTarget().type, int(ConnectionTarget::Serial));
    QCOMPARE(m_files->connectionTarget().target, QStringLiteral("COM3"));
    QCOMPARE(m_files->dataUnit(), 3);
    CRGAHead *head = MFC::GetRgaHead();
    QCOMPARE(m_files->rgaParams()->rtti(), 101);
    // The parameter set keeps its values as texts.
    const auto near = [](double a, double b) { return qAbs(a - b) <= 1e-6 * qAbs(b); };
    QVERIFY(near(m_files->rgaParams()->tpSensitivity(), 1000.0 * double(2.5e-6f)));
    QVERIFY(
        near(m_files->rgaParams()->ppSensitivity(), 1000.0 * double(head->GetPartPresSensFact())));
    QCOMPARE(m_files->schedule()->scanStartTime(), QDateTime(QDate(2009, 1, 5), QTime(10, 31, 2)));

    // The first graph only: the second is none.
    QCOMPARE(m_files->steps().size(), 1);
    auto *step = qobject_cast<MassRangeCfg *>(m_files->steps().first());
    QVERIFY(step);
    QCOMPARE(int(step->mode()), 1);
    QCOMPARE(step->property("DisplayIndex"), QVariant(0));
    QCOMPARE(step->rgaModel(), head->GetMaxHeadMass());
    QCOMPARE(step->startMass(), 1);
    QCOMPARE(step->stopMass(), 65);
    QCOMPARE(step->pointsPerAmu(), 10);
    QCOMPARE(step->scanRate(), 0.5);
    QCOMPARE(step->detector(), 0);
    // Single scan.
    QVERIFY(m_files->schedule()->t_enableNCycles());
    QCOMPARE(m_files->schedule()->t_nCycles(), 1);

    auto *data = qobject_cast<SpectrumStepData *>(m_data->stepData(0));
    QVERIFY(data && data->shownScan());
    QCOMPARE(data->shownScan()->values, MFC::GetDisplayObj()->GetSpectralData(0));
}

void TestLegacyImport::splitDocument_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("modes");

    QTest::newRow("Analog") << 0 << 0 << QList<int> {1};
    QTest::newRow("PvsT") << 1 << 0 << QList<int> {3};
    QTest::newRow("Cancel") << -1 << 2 << QList<int> {};
}

void TestLegacyImport::splitDocument()
{
    QFETCH(int, answer);
    QFETCH(int, code);
    QFETCH(QList<int>, modes);
    const DocumentOptions o = splitAnalogAndTrend();
    const QString path = write(documentStream(o).bytes, "split.rga");
    m_answer = answer;
    QSignalSpy available(m_files.get(), &FileManager::dataAvailable);
    QSignalSpy header(m_files.get(), &FileManager::headerInfoAvailable);
    QCOMPARE(m_files->openLegacyDocument(path), code);
    QCOMPARE(m_asked, QStringList {"Analog/PvsT"});
    QCOMPARE(available.count(), code == 0 ? 1 : 0);
    QCOMPARE(header.count(), code == 0 ? 1 : 0);
    QCOMPARE(m_files->steps().size(), modes.size());
    // Save As takes the shown data's file: a document is not saved as one.
    QCOMPARE(m_files->dataFileName(), code == 0 ? path : QString());
    if (modes.isEmpty())
        return;
    const BaseCfg *step = m_files->steps().first();
    QCOMPARE(int(step->mode()), modes.first());
    QCOMPARE(step->property("DisplayIndex"), QVariant(answer));
    if (modes.first() != 3)
        return;

    // The table's rows in order, with their alarm levels, and its schedule:
    // seven scans.
    auto *multi = qobject_cast<const MultiMassCfg *>(step);
    QVERIFY(multi);
    QCOMPARE(multi->gases().size(), 3);
    for (int k = 0; k < 3; ++k) {
        const SingleMassCfg *entry = multi->gases().at(k);
        QCOMPARE(entry->mass(), 10 + k);
        QCOMPARE(entry->name(), QStringLiteral("gas %1").arg(k));
        QCOMPARE(entry->scanRate(), scanRateTable.at(k));
        QCOMPARE(entry->property("Alarm_LL").toDouble(), double(1e-10f * float(k + 1)));
        QCOMPARE(entry->property("Alarm_L").toDouble(), double(1.0e-5f));
        QCOMPARE(entry->property("Alarm_H").toDouble(), double(2.5e-4f));
        QCOMPARE(entry->property("Alarm_HH").toDouble(), double(3.8e-4f + float(k) * 1e-6f));
        QVERIFY(!entry->property("Alarm_AudioRef").isValid());
    }
    QCOMPARE(multi->detector(), 0); // row 1 alone has its CEM flag
    QVERIFY(m_files->schedule()->t_enableNCycles());
    QCOMPARE(m_files->schedule()->t_nCycles(), 7);

    auto *data = qobject_cast<PvstStepData *>(m_data->stepData(0));
    QVERIFY(data);
    QList<QList<double>> series;
    QList<double> times;
    MFC::GetDisplayObj()->GetTimeSeriesData(series, times, 1);
    QCOMPARE(times, (QList<double> {0.0, 0.5, 1.0, 1.5}));
    QCOMPARE(data->data().times, times);
    QCOMPARE(data->data().series.size(), 3);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(data->data().series.at(k)->values, series.at(k));
}

namespace {
// Sets a member of a record image the writer is about to write.
void setField(QList<Field> &record, const char *name, int occurrence, const Field &value)
{
    Field *field = fieldOf(record, name, occurrence);
    if (!field)
        qFatal("no member %s in the record", name);
    *field = value;
}
} // namespace

void TestLegacyImport::tableRowsAndLeakTest()
{
    // A table whose middle row is off: the others keep their order, their
    // trends come along, and the CEM needs every enabled row.
    DocumentOptions o;
    o.displayClass = "CPvsTDisplay";
    o.trendPoints = 2;
    o.editTable = [](QList<Field> &table) {
        const int masses[] = {28, 44, 32};
        for (int r = 0; r < 3; ++r) {
            setField(table, "mass", r, i32("mass", masses[r]));
            setField(table, "onFlag", r, i32("onFlag", r != 1));
            setField(table, "cemFlag", r, i32("cemFlag", r == 0));
        }
        setField(table, "scheduleMode", 0, i32("scheduleMode", MFC::SCH_TIMED));
        setField(table, "interval", 0, f32("interval", 90.9f));
        setField(table, "intervalUnit", 0, i32("intervalUnit", 0));
    };
    const QString path = write(documentStream(o).bytes, "table.rga");
    QSignalSpy available(m_files.get(), &FileManager::dataAvailable);
    QCOMPARE(m_files->openLegacyDocument(path), 0);
    QCOMPARE(available.count(), 1);
    QCOMPARE(MFC::GetGraphType(0), MFC::GTYPE_PVST);
    QCOMPARE(m_files->steps().size(), 1);
    auto *multi = qobject_cast<MultiMassCfg *>(m_files->steps().first());
    QVERIFY(multi);
    QCOMPARE(int(multi->mode()), 3);
    QCOMPARE(multi->gases().size(), 2);
    QCOMPARE(multi->gases().at(0)->mass(), 28);
    QCOMPARE(multi->gases().at(1)->mass(), 32);
    QCOMPARE(multi->detector(), 0);
    QVERIFY(!m_files->schedule()->t_enableNCycles());
    QCOMPARE(m_files->schedule()->t_interval(), 90);
    QCOMPARE(m_files->schedule()->t_intervalUnit(), 0);
    auto *data = qobject_cast<PvstStepData *>(m_data->stepData(0));
    QVERIFY(data);
    QList<QList<double>> series;
    QList<double> times;
    MFC::GetDisplayObj()->GetTimeSeriesData(series, times, 0);
    QCOMPARE(series.size(), 3);
    QCOMPARE(data->data().series.size(), 2);
    QCOMPARE(data->data().series.at(0)->values, series.at(0));
    QCOMPARE(data->data().series.at(1)->values, series.at(2));

    // A row's noise floor outside the table refuses the document, and what
    // is shown stays.
    DocumentOptions noisy = o;
    noisy.editTable = [&o](QList<Field> &table) {
        o.editTable(table);
        setField(table, "noiseFloor", 2, i32("noiseFloor", 8));
    };
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Noise Floor out of range 8"));
    QCOMPARE(m_files->openLegacyDocument(write(documentStream(noisy).bytes, "noisy.rga")), 205);
    QCOMPARE(m_files->dataFileName(), path);
    QCOMPARE(m_files->steps().first()->mode(), multi->mode());

    // A leak test: one entry with the audio reference, CEM, and a timed
    // schedule in minutes.
    o = DocumentOptions();
    o.displayClass = "CLeakDisplay";
    const QString leakPath = write(documentStream(o).bytes, "leak.rga");
    QCOMPARE(m_files->openLegacyDocument(leakPath), 0);
    QCOMPARE(MFC::GetGraphType(0), MFC::GTYPE_LEAK);
    multi = qobject_cast<MultiMassCfg *>(m_files->steps().first());
    QVERIFY(multi);
    QCOMPARE(int(multi->mode()), 4);
    QCOMPARE(multi->detector(), 1);
    QCOMPARE(multi->gases().size(), 1);
    const SingleMassCfg *entry = multi->gases().first();
    QCOMPARE(entry->mass(), 4);
    QCOMPARE(entry->name(), QStringLiteral("Helium-3 isotope"));
    QCOMPARE(entry->scanRate(), scanRateTable.at(5));
    QCOMPARE(entry->property("Alarm_LL").toDouble(), double(1e-9f));
    QCOMPARE(entry->property("Alarm_HH").toDouble(), double(8.0e-6f));
    QCOMPARE(entry->property("Alarm_AudioRef").toDouble(), double(1.0e-7f));
    QCOMPARE(m_files->schedule()->t_interval(), 2);
    QCOMPARE(m_files->schedule()->t_intervalUnit(), 1);
    // Leak tests knew no scan counts.
    o.editLeak = [](QList<Field> &leak) {
        setField(leak, "scheduleMode", 0, i32("scheduleMode", MFC::SCH_NSCANS));
    };
    QCOMPARE(m_files->openLegacyDocument(write(documentStream(o).bytes, "leak-scans.rga")), 0);
    QVERIFY(!m_files->schedule()->t_enableNCycles());
    QCOMPARE(m_files->schedule()->t_interval(), 0);
}

void TestLegacyImport::refusedSpectralRecords_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");

    const QByteArray analog = "CAnalogDisplay";
    QTest::newRow("start 0") << analog << QByteArray("startMass") << 0
                             << "Start Mass out of range: 0";
    QTest::newRow("start 301") << analog << QByteArray("startMass") << 301
                               << "Start Mass out of range: 301";
    QTest::newRow("stop 320") << analog << QByteArray("stopMass") << 320
                              << "Stop Mass out of range: 320";
    QTest::newRow("stop at start")
        << analog << QByteArray("stopMass") << 1 << "Stop Mass out of range: 1";
    QTest::newRow("analog 26 points per AMU")
        << analog << QByteArray("pointsPerAmu") << 26 << "Points Per AMU out of range: 26";
    QTest::newRow("histogram 2 points per AMU")
        << QByteArray("CBarDisplay") << QByteArray("pointsPerAmu") << 2
        << "Points Per AMU out of range: 2";
    QTest::newRow("noise floor 8")
        << analog << QByteArray("noiseFloor") << 8 << "Noise Floor out of range 8";
    QTest::newRow("noise floor -1")
        << analog << QByteArray("noiseFloor") << -1 << "Noise Floor out of range -1";
}

void TestLegacyImport::refusedSpectralRecords()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, field);
    QFETCH(int, value);
    QFETCH(QString, message);
    DocumentOptions o;
    o.displayClass = display;
    // The display's own configuration: the first analog or the first
    // histogram record.
    const int shown = display == "CBarDisplay" ? 2 : 0;
    o.editAnalog = [&](int index, QList<Field> &record) {
        if (index != shown)
            return;
        setField(record, "pointsPerAmu", 0, i32("pointsPerAmu", display == "CBarDisplay" ? 1 : 10));
        setField(record, field.constData(), 0, i32(field.constData(), value));
    };
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(message)));
    QSignalSpy available(m_files.get(), &FileManager::dataAvailable);
    QCOMPARE(m_files->openLegacyDocument(write(documentStream(o).bytes, "doc.rga")), 205);
    QCOMPARE(available.count(), 0);
    QVERIFY(m_files->steps().isEmpty());
}

// ---------------------------------------------------------------- saving

void TestLegacyImport::savedImportReopens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer");
    QTest::newRow("analog scan file") << "scan.ana" << -1;
    QTest::newRow("histogram scan file") << "scan.hst" << -1;
    QTest::newRow("trend of a split document") << "split.rga" << 1;
}

void TestLegacyImport::savedImportReopens()
{
    QFETCH(QString, name);
    QFETCH(int, answer);
    m_answer = answer;
    if (name.endsWith("rga")) {
        DocumentOptions o;
        o.displayClass = "CSplitDisplay";
        o.graphTypes[1] = MFC::GTYPE_PVST;
        o.analogHalfFirst = true;
        o.trendPoints = 3;
        QCOMPARE(m_files->openLegacyDocument(write(documentStream(o).bytes, name)), 0);
    } else {
        const ScanFile file = name.endsWith("ana") ? ScanFile() : ScanFile::histogram();
        QCOMPARE(m_files->openLegacyScanFile(write(file.bytes(), name)), 0);
    }

    // Save As does not pass the earlier software's files off as run data.
    QVERIFY(!m_files->saveDataFileAs(m_dir->filePath("copy.rgadata")));
    QVERIFY(m_files->lastError().startsWith("Saving is not supported for file"));
    QVERIFY(!QFile::exists(m_dir->filePath("copy.rgadata")));

    // The run data file the program would write of what it shows.
    QJsonObject header;
    QJsonObject connection;
    m_files->connectionTarget().toJson(connection);
    header.insert("connection", connection);
    QJsonObject schedule;
    m_files->schedule()->toJson(schedule);
    header.insert("schedule", schedule);
    QJsonObject params;
    m_files->rgaParams()->toJson(params, false);
    // Files without an instrument id are refused on opening.
    params.insert("id", "KVBMSQ100VER0.00SN00001");
    header.insert("rgaParams", params);
    header.insert("cfgs", writeStepList(m_files->steps()));
    header.insert("dataUnit", m_data->dataUnit());
    const QString saved = m_dir->filePath("saved.rgadata");
    {
        RunDataFileWriter writer;
        QVERIFY(writer.create(saved, header, false));
        QVERIFY(writer.appendCycle(m_data->steps()));
        QVERIFY(writer.finish(m_data->steps()));
    }
    QList<double> shown;
    if (auto *spectrum = qobject_cast<SpectrumStepData *>(m_data->stepData(0)))
        shown = spectrum->shownScan()->values;
    else
        for (const PvstSeries *series :
             qobject_cast<PvstStepData *>(m_data->stepData(0))->data().series)
            shown << series->values.last();
    const QJsonArray steps = writeStepList(m_files->steps());
    const double pp = m_files->rgaParams()->ppSensitivity();
    const double tp = m_files->rgaParams()->tpSensitivity();

    m_files = makeFiles();
    QCOMPARE(m_files->openDataFile(saved), 0);
    QCOMPARE(writeStepList(m_files->steps()), steps);
    QJsonObject reread;
    m_files->schedule()->toJson(reread);
    QCOMPARE(reread, schedule);
    QCOMPARE(m_files->rgaParams()->ppSensitivity(), pp);
    QCOMPARE(m_files->rgaParams()->tpSensitivity(), tp);
    QList<double> reopened;
    if (auto *spectrum = qobject_cast<SpectrumStepData *>(m_data->stepData(0)))
        reopened = spectrum->shownScan()->values;
    else
        for (const PvstSeries *series :
             qobject_cast<PvstStepData *>(m_data->stepData(0))->data().series)
            reopened << series->values.last();
    QCOMPARE(reopened, shown);
}

// ---------------------------------------------------------------- damage

namespace {
// Thousands of refused files would flood the output with their logs.
struct QuietLogs
{
    QuietLogs()
        : previous(
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}))
    {
    }
    ~QuietLogs() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};
} // namespace

void TestLegacyImport::damagedScanFiles()
{
    // Every prefix of a good file, and counts far beyond its bytes: a code,
    // never a crash or a read past the data.
    QList<QByteArray> files {ScanFile().bytes(), ScanFile::histogram().bytes()};
    ScanFile huge;
    huge.stop = 300;
    huge.perAmu = 25;
    huge.points = 299 * 25 + 1;
    huge.stamps = {"Mar 04, 1998  11:59:58 PM"};
    files << huge.bytes().left(52 + 60);
    const QuietLogs quiet;
    for (int f = 0; f < files.size(); ++f) {
        const QByteArray bytes = files.at(f);
        const bool histogram = f == 1;
        const int headerSize = histogram ? 50 : 52;
        const int recordSize = 50 + 4 * (histogram ? 5 : 11);
        for (int n = 0; n < bytes.size(); ++n) {
            const int code = m_files->openLegacyScanFile(
                write(bytes.left(n), histogram ? "cut.hst" : "cut.ana"));
            // Whole records read; a cut one is left out.
            const bool whole = f < 2 && n >= headerSize + recordSize;
            QVERIFY2(whole ? code == 0 : code >= 200 && code <= 211,
                     qPrintable(QStringLiteral("file %1 cut at %2: %3").arg(f).arg(n).arg(code)));
            if (whole)
                QCOMPARE(m_data->stepData(0)->cycleCount() >= 0, true);
        }
    }
}

void TestLegacyImport::damagedDocuments()
{
    DocumentOptions o;
    o.displayClass = "CSplitDisplay";
    o.graphTypes[1] = MFC::GTYPE_PVST;
    o.analogHalfFirst = true;
    o.trendPoints = 2;
    const DocumentStream doc = documentStream(o);
    m_answer = 1;
    QCOMPARE(m_files->openLegacyDocument(write(doc.bytes, "whole.rga")), 0);
    const QuietLogs quiet;
    for (int n = 0; n < doc.bytes.size(); ++n) {
        const int code = m_files->openLegacyDocument(write(doc.bytes.left(n), "cut.rga"));
        QVERIFY2(code == 2 || (code >= 200 && code <= 211),
                 qPrintable(QStringLiteral("cut at %1: %2").arg(n).arg(code)));
    }

    // A trend claiming more points than the file holds.
    o.trendPoints = 100000;
    QByteArray bytes = documentStream(o).bytes;
    bytes.truncate(bytes.size() / 2);
    QCOMPARE(m_files->openLegacyDocument(write(bytes, "claims.rga")), 201);
    QVERIFY(m_files->lastError().startsWith("Failed to open file. "));
}

// Files of the earlier software in place of a shown one: a file refused
// leaves the shown steps and their data as they were, and whenever a file is
// announced the step data are built on the steps followed, never on steps
// already freed.
void TestLegacyImport::shownStepsOutliveTheirStepData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    ScanFile empty; // a whole header
    empty.stamps.clear();
    QTest::newRow("single scan without a scan") << "empty.ana" << empty.bytes() << 206;
    QTest::newRow("single scan") << "next.hst" << ScanFile::histogram().bytes() << 0;
    QTest::newRow("document") << "doc.rga" << documentStream().bytes << 0;
    // Refused at their second record, once the header was found sound.
    ScanFile garbled;
    garbled.stamps[1] = "Mar 05, 1998  2x:00:03 AM";
    QTest::newRow("single scan, second time stamp unreadable")
        << "badstamp.ana" << garbled.bytes() << 205;
    ScanFile earlier = ScanFile::histogram();
    earlier.stamps[1] = "Mar 04, 1998  11:59:57 PM";
    QTest::newRow("single scan, second time stamp earlier")
        << "earlier.hst" << earlier.bytes() << 205;
    // Its table step is made, but the trend has no series to fill it with.
    DocumentOptions trend;
    trend.displayClass = "CPvsTDisplay";
    QTest::newRow("document whose trend holds no points")
        << "trend.rga" << documentStream(trend).bytes << 205;
}

void TestLegacyImport::shownStepsOutliveTheirStepData()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    const QString shown = write(ScanFile().bytes(), "shown.ana");
    QCOMPARE(m_files->openLegacyScanFile(shown), 0);
    const QList<BaseCfg *> cfgs = m_files->steps();
    const RgaParams *params = m_files->rgaParams();
    const QDateTime started = m_files->schedule()->scanStartTime();
    BaseStepData *step = m_data->stepData(0);
    QCOMPARE(step->cycleCount(), 2);
    const QList<double> shownValues
        = qobject_cast<SpectrumStepData *>(step)->shownScan()->values;
    QStringList strays;
    const auto check = [&](const char *when) {
        const QList<BaseCfg *> *followed = m_data->followedCfgs();
        bool built = followed && followed->size() == m_data->stepCount();
        for (int i = 0; built && i < m_data->stepCount(); ++i)
            built = m_data->stepData(i)->cfg() == followed->at(i);
        if (!built)
            strays << QLatin1String(when);
    };
    connect(m_files.get(), &FileManager::rgaParamsAvailable, this, [&] { check("params"); });
    connect(m_files.get(), &FileManager::headerInfoAvailable, this, [&] { check("header"); });
    connect(m_files.get(), &FileManager::dataAvailable, this, [&] { check("data"); });
    QSignalSpy told(m_files.get(), &FileManager::headerInfoAvailable);
    const QString path = write(bytes, name);

    const int code = name.endsWith("rga") ? m_files->openLegacyDocument(path)
                                          : m_files->openLegacyScanFile(path);

    QCOMPARE(code, result);
    QCOMPARE(strays, QStringList());
    if (result == 0) {
        QCOMPARE(m_files->dataFileName(), path);
        return;
    }
    // Compared as pointers only: a step freed must not be looked into.
    QVERIFY(m_files->steps() == cfgs);
    QVERIFY(m_data->steps() == QList<BaseStepData *> {step});
    QVERIFY(step->cfg() == cfgs.first());
    QCOMPARE(step->cycleCount(), 2);
    QCOMPARE(qobject_cast<SpectrumStepData *>(step)->shownScan()->values, shownValues);
    QCOMPARE(m_files->dataFileName(), shown);
    // Nor the header nor the status views take anything of the file.
    QVERIFY(m_files->rgaParams() == params);
    QCOMPARE(m_files->schedule()->scanStartTime(), started);
    QCOMPARE(told.count(), 0);
}

void TestLegacyImport::unreadableDocumentAfterASplitOne_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("told"); // the start of the last error
    QTest::newRow("a folder in the file's place")
        << "folder" << 201 << "Failed to open file. Error reading file ";
    QTest::newRow("beyond memory") << "large" << 212 << "The file ";
}

// A document that cannot be read says why; the split document read before
// it asks nothing more, and what the window shows stays.
void TestLegacyImport::unreadableDocumentAfterASplitOne()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QString, told);
    const DocumentOptions o = splitAnalogAndTrend();
    const QString split = write(documentStream(o).bytes, "split.rga");
    m_answer = 1;
    QCOMPARE(m_files->openLegacyDocument(split), 0);
    QCOMPARE(m_asked, QStringList {"Analog/PvsT"});
    const QList<BaseCfg *> shown = m_files->steps();

    QString path = m_dir->filePath("unreadable.rga");
    std::optional<MemoryRoom> room;
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        // A sound document grown without taking disk: 32 MB, with 64 MB to
        // take.
        path = write(documentStream().bytes, "large.rga");
        QVERIFY(QFile::resize(path, qint64(32) << 20));
        room.emplace(qint64(64) << 20);
        QVERIFY(room->isReady());
    }
    m_answer = -1;
    const QuietLogs quiet;
    QCOMPARE(m_files->openLegacyDocument(path), code);
    QCOMPARE(m_asked, QStringList {"Analog/PvsT"});
    QVERIFY2(m_files->lastError().startsWith(told), qPrintable(m_files->lastError()));
    QCOMPARE(m_files->steps(), shown);
    QCOMPARE(m_files->dataFileName(), split);
    if (kind == "large")
        QCOMPARE(m_files->lastError(),
                 QStringLiteral("The file %1 is %2: reading and showing it can need up to %3 of "
                                "memory, but this program can take only %4 more.")
                     .arg(QDir::toNativeSeparators(path), sized(32 << 20), sized(qint64(320) << 20),
                          sized(64 << 20)));
}

// A single-scan file whose scans need more memory than the process can
// take is refused with its size and scan count before anything shown is
// let go.
void TestLegacyImport::scanFileBeyondMemory()
{
    QCOMPARE(m_files->openLegacyScanFile(write(ScanFile().bytes(), "shown.ana")), 0);
    const QList<BaseCfg *> shown = m_files->steps();
    // 64 MB of 94-byte records: 713,923 scans of 11 points, which the steps
    // keep in about 128 MB.
    const QString path = write(ScanFile().bytes(), "large.ana");
    QVERIFY(QFile::resize(path, qint64(64) << 20));
    const MemoryRoom room(qint64(16) << 20);
    QVERIFY(room.isReady());
    const QuietLogs quiet;
    QCOMPARE(m_files->openLegacyScanFile(path), 212);
    QCOMPARE(m_files->steps(), shown);
    const QString told = m_files->lastError();
    QVERIFY2(told.startsWith(QStringLiteral("The file %1 is %2 and holds %3 scans: reading and "
                                            "showing them needs about ")
                                 .arg(QDir::toNativeSeparators(path), sized(64 << 20),
                                      QLocale().toString(713923))),
             qPrintable(told));
    QVERIFY2(told.endsWith(
                 QStringLiteral("but this program can take only %1 more.").arg(sized(16 << 20))),
             qPrintable(told));
}

QTEST_MAIN(TestLegacyImport)
#include "tst_legacyimport.moc"
