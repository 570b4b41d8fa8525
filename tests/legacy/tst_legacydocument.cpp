// Whole documents through the reading interface: getters, file errors,
// display modes and configurations by graph index, scan objects, the storing
// path and damaged files.

#include "LegacyWriter.h"

#include "Document.h"
#include "LegacyReader.h"
#include "Library.h"
#include "ProgramSettings.h"
#include "common/FailingAllocations.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace LegacyTest;

namespace {
// Getters answer as without a document.
void verifyEmpty()
{
    // A failed QCOMPARE returns from this helper alone, so the calling test runs on after it; the
    // failure is still recorded against that test.
    QCOMPARE(MFC::GetRgaHead(), nullptr);
    QCOMPARE(MFC::GetUnits(), nullptr);
    QCOMPARE(MFC::GetLeakCfg(), nullptr);
    QCOMPARE(MFC::GetDisplayObj(), nullptr);
    QCOMPARE(MFC::GetScanObj(), nullptr);
    QCOMPARE(MFC::GetTableCfg(0), nullptr);
    QCOMPARE(MFC::GetSpectralCfg(0, MFC::GTYPE_ANALOG), nullptr);
    QCOMPARE(MFC::GetSpectralCfg(0, MFC::GTYPE_LIBRARY), nullptr);
    QCOMPARE(MFC::GetGraphType(0), MFC::GTYPE_NONE);
    QCOMPARE(MFC::GetGraphType(1), MFC::GTYPE_NONE);
    QCOMPARE(MFC::GetDisplayMode(), MFC::DISP_NONE);
}

// The scan object with the document's items read into it.
struct DocRead
{
    // The archive reads from bytes in memory, so a test can call doc.Serialize(ar) itself and see
    // the exception's cause and offset, which MFC::ReadFile turns into one fixed text.
    explicit DocRead(const QByteArray &bytes, const QString &name = QStringLiteral("doc.rga"))
        : ar(bytes, name)
    {
    }
    // Members are destroyed in reverse order, so doc goes first while the archive it was read from
    // still exists. Keep ar declared before doc.
    CArchive ar;
    CRgaDoc doc;
};
} // namespace

class TestLegacyDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs the slots in the order of declaration, and the MFC getters answer from state
    // shared by the whole process. This test must therefore stay ahead of each test that reads a
    // document.
    void gettersBeforeAnyRead();
    // A slot whose name ends in _data is not a test of its own: it fills the table of rows for the
    // slot of the same name, which then runs once per row.
    void documentsReadAndStoreExactly_data();
    void documentsReadAndStoreExactly();
    void missingFile();
    void foreignFile();
    void scanLogNames_data();
    void scanLogNames();
    void displayModes_data();
    void displayModes();
    void configurationsByGraphIndex();
    void fileVersions_data();
    void fileVersions();
    void lastFileName();
    void scanSchemaTexts_data();
    void scanSchemaTexts();
    void timeStamps();
    void averagingAndPeaks();
    void splitScans_data();
    void splitScans();
    void tableScanMassCheck();
    void newDocument();
    void everyPrefixFails();
    void hostileDocuments_data();
    void hostileDocuments();
    void documentBeyondMemory();

private:
    // Two writes with the same name replace one another, so a path returned earlier then leads to
    // the newer content.
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("doc.rga"));
    // One directory serves all tests of the class and is deleted, with its files, when the test
    // object is destroyed.
    QTemporaryDir m_dir;
};

// Returns the full path of the written file. The local QFile is closed, and so flushed, on return,
// which is why a caller can hand the path to MFC::ReadFile at once.
QString TestLegacyDocument::write(const QByteArray &bytes, const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // A helper that returns a string cannot use QVERIFY, so a file that cannot be opened ends the
    // whole run.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the test file");
    file.write(bytes);
    return path;
}

void TestLegacyDocument::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip all the test functions, so none of them runs
    // without a usable directory.
    QVERIFY(m_dir.isValid());
}

void TestLegacyDocument::gettersBeforeAnyRead()
{
    verifyEmpty();
    // A QByteArray made from a null pointer equals an empty one, so these two lines accept a null
    // pointer as well as an empty text.
    QCOMPARE(QByteArray(MFC::GetLastFileName()), QByteArray());
    QCOMPARE(QByteArray(MFC::GetLastError()), QByteArray());
}

// Each row names the display class to write, the graph type stored for the first graph and the
// scan class. An empty scan class leaves the scan slot null.
void TestLegacyDocument::documentsReadAndStoreExactly_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<int>("graphType");
    QTest::addColumn<QByteArray>("scan");
    QTest::newRow("analog") << QByteArray("CAnalogDisplay") << 0 << QByteArray("CAnalogScan");
    QTest::newRow("histogram") << QByteArray("CBarDisplay") << 1 << QByteArray("CHistogramScan");
    QTest::newRow("leak test") << QByteArray("CLeakDisplay") << 4 << QByteArray("CLeakScans");
    QTest::newRow("panel") << QByteArray("CPanelDisplay") << 5 << QByteArray("CPanelScans");
    QTest::newRow("trend") << QByteArray("CPvsTDisplay") << 3 << QByteArray("CPvsTScans");
    QTest::newRow("table") << QByteArray("CTableDisplay") << 2 << QByteArray("CTableScans");
    QTest::newRow("library") << QByteArray("CLibDisplay") << 7 << QByteArray("CAnalogScan");
    QTest::newRow("split") << QByteArray("CSplitDisplay") << 3 << QByteArray("CSplitScan");
    QTest::newRow("no scan object") << QByteArray("CAnalogDisplay") << 0 << QByteArray();
}

void TestLegacyDocument::documentsReadAndStoreExactly()
{
    QFETCH(QByteArray, display);
    QFETCH(int, graphType);
    QFETCH(QByteArray, scan);
    DocumentOptions o;
    o.displayClass = display;
    o.scanClass = scan;
    o.graphTypes[0] = graphType;
    // The split display has two halves, a trend (3) and an analog display (0), so the second
    // stored type must be 0 there. The other display classes are written with 8 in the second
    // place.
    o.graphTypes[1] = display == "CSplitDisplay" ? 0 : 8;
    const DocumentStream d = documentStream(o);
    const QString path = write(d.bytes);
    // ReadFile takes the path as local 8-bit text. The error text becomes the failure message, so
    // a failing row says what the reader reported.
    QVERIFY2(MFC::ReadFile(QFile::encodeName(path).constData()), MFC::GetLastError());
    QCOMPARE(QByteArray(MFC::GetLastError()), QByteArray());
    QCOMPARE(QString::fromLocal8Bit(MFC::GetLastFileName()), path);

    QVERIFY(MFC::GetRgaHead());
    QCOMPARE(MFC::GetRgaHead()->GetVersionNumber(), 7);
    QCOMPARE(QByteArray(MFC::GetUnits()->unitsLabel), QByteArray("mbar"));
    QCOMPARE(MFC::GetGraphType(0), graphType);
    QCOMPARE(MFC::GetDisplayObj()->GetRuntimeClass()->name, display.constData());
    if (scan.isEmpty()) {
        // Storing starts from the scan object, so the row without one checks the reading only.
        QCOMPARE(MFC::GetScanObj(), nullptr);
    } else {
        QCOMPARE(MFC::GetScanObj()->GetRuntimeClass()->name, scan.constData());
        char stamp[100];
        // Filling the buffer first makes a missing terminator visible: the text would run on into
        // the x characters and the comparison would fail.
        std::memset(stamp, 'x', sizeof stamp);
        MFC::GetScanObj()->CopyTimeStampString(stamp, sizeof stamp);
        QCOMPARE(QByteArray(stamp), QByteArray("Jan 05, 2009  10:31:02 AM"));
        QCOMPARE(MFC::GetScanObj()->GetTimeDateStamp(), 1);
        QCOMPARE(MFC::GetScanObj()->GetAverageLimit(), 20);
        // The scan refers to the display by its object index, so both getters must give the same
        // instance and not an equal copy. The head in the next line follows the same rule.
        QCOMPARE(static_cast<CDisplay *>(MFC::GetScanObj()->display), MFC::GetDisplayObj());
        QCOMPARE(MFC::GetScanObj()->GetHead(), MFC::GetRgaHead());
        // Every configuration carries the file version of the head.
        QCOMPARE(MFC::GetLeakCfg()->fileVersion, 7);
        // Reading a document also changes the program-wide settings object, a side effect that
        // outlasts the document.
        QCOMPARE(ProgramSettings::instance().lastFileVersion, 7);

        const QString stored = m_dir.filePath(QStringLiteral("stored.rga"));
        // Byte equality is the strongest check here: a member stored in the wrong order, with the
        // wrong width or under another object index shifts or changes the output.
        QCOMPARE(MFC::GetScanObj()->DumpAllToFile(QFile::encodeName(stored)), 1);
        QFile file(stored);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The sizes are compared first because they make a readable message; the contents then go
        // through QVERIFY, which does not print them.
        QCOMPARE(written.size(), d.bytes.size());
        QVERIFY(written == d.bytes);
    }
}

void TestLegacyDocument::missingFile()
{
    const QString good = write(documentStream().bytes);
    QVERIFY(MFC::ReadFile(QFile::encodeName(good).constData()));
    // The pointer is kept to prove that the failed read below leaves the very same document in
    // place, not one read anew.
    CRGAHead *head = MFC::GetRgaHead();
    // The subdirectory "none" does not exist either, so opening must fail whatever the file is
    // called.
    const QByteArray missing = QFile::encodeName(m_dir.filePath(QStringLiteral("none/missing.rga")));
    QVERIFY(!MFC::ReadFile(missing.constData()));
    QVERIFY(QByteArray(MFC::GetLastError()).startsWith("Error reading file " + missing + " :"));
    // "Error reading file " has 19 characters and " :" has 2, together 21. A longer text means
    // that a reason follows the colon.
    QVERIFY(QByteArray(MFC::GetLastError()).size() > missing.size() + 21);
    // The document read before stays.
    QCOMPARE(MFC::GetRgaHead(), head);
    QCOMPARE(QByteArray(MFC::GetLastFileName()), QFile::encodeName(good));
    // A successful read clears the error text left by the failed one.
    QVERIFY(MFC::ReadFile(QFile::encodeName(good).constData()));
    QCOMPARE(QByteArray(MFC::GetLastError()), QByteArray());
}

// Unlike a file that cannot be opened, a file that opens but does not parse drops the document
// held before and clears the last file name. In a full run missingFile has left a document loaded,
// so verifyEmpty really tests the drop.
void TestLegacyDocument::foreignFile()
{
    const QString path = write("This is a text file, not a document of the earlier software.\n",
                               QStringLiteral("notes.rga"));
    QVERIFY(!MFC::ReadFile(QFile::encodeName(path).constData()));
    QCOMPARE(QByteArray(MFC::GetLastError()), QByteArray("MFC Lib - serialization exception."));
    QCOMPARE(QByteArray(MFC::GetLastFileName()), QByteArray());
    verifyEmpty();
}

// Only the last extension decides, in upper or lower case: RUN.ANA is a scan log, run.ana.rga is
// an ordinary document.
void TestLegacyDocument::scanLogNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("scanLog");
    QTest::newRow("ana") << "run.ana" << true;
    QTest::newRow("ANA") << "RUN.ANA" << true;
    QTest::newRow("Hst") << "run.Hst" << true;
    QTest::newRow("rga") << "run.rga" << false;
    QTest::newRow("no extension") << "run" << false;
    QTest::newRow("ana in the middle") << "run.ana.rga" << false;
}

void TestLegacyDocument::scanLogNames()
{
    QFETCH(QString, name);
    QFETCH(bool, scanLog);
    // A scan log's content is never read: the document bytes are ignored.
    const QString path = write(documentStream().bytes, name);
    // The same sound document bytes are written under each name, and the read succeeds in all
    // rows. For a scan log success thus comes with no document, so callers cannot take true to
    // mean that GetRgaHead gives a head.
    QVERIFY(MFC::ReadFile(QFile::encodeName(path).constData()));
    if (scanLog)
        verifyEmpty();
    else
        QVERIFY(MFC::GetRgaHead());
}

// The order of the pair matters: trend then table (3, 2) gives DISP_PVST_TABLE, but table then
// trend (2, 3) gives DISP_NONE. A pair without a mode of its own does not fall back to the mode of
// its first graph.
void TestLegacyDocument::displayModes_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("mode");
    const int none = MFC::GTYPE_NONE;
    QTest::newRow("analog") << 0 << none << MFC::DISP_ANALOG;
    QTest::newRow("analog analog") << 0 << 0 << MFC::DISP_ANALOG_ANALOG;
    QTest::newRow("analog histogram") << 0 << 1 << MFC::DISP_NONE;
    QTest::newRow("analog table") << 0 << 2 << MFC::DISP_ANALOG_TABLE;
    QTest::newRow("analog trend") << 0 << 3 << MFC::DISP_ANALOG_PVST;
    QTest::newRow("analog library") << 0 << 7 << MFC::DISP_ANALOG_LIBRARY;
    QTest::newRow("analog leak") << 0 << 4 << MFC::DISP_NONE;
    QTest::newRow("histogram") << 1 << none << MFC::DISP_HISTOGRAM;
    QTest::newRow("histogram histogram") << 1 << 1 << MFC::DISP_HISTOGRAM_HISTOGRAM;
    QTest::newRow("histogram trend") << 1 << 3 << MFC::DISP_HISTOGRAM_PVST;
    QTest::newRow("histogram table") << 1 << 2 << MFC::DISP_HISTOGRAM_TABLE;
    QTest::newRow("histogram library") << 1 << 7 << MFC::DISP_HISTOGRAM_LIBRARY;
    QTest::newRow("histogram analog") << 1 << 0 << MFC::DISP_NONE;
    QTest::newRow("table") << 2 << none << MFC::DISP_TABLE;
    QTest::newRow("table library") << 2 << 7 << MFC::DISP_TABLE_LIBRARY;
    QTest::newRow("table trend") << 2 << 3 << MFC::DISP_NONE;
    QTest::newRow("trend") << 3 << none << MFC::DISP_PVST;
    QTest::newRow("trend table") << 3 << 2 << MFC::DISP_PVST_TABLE;
    QTest::newRow("trend library") << 3 << 7 << MFC::DISP_PVST_LIBRARY;
    QTest::newRow("trend trend") << 3 << 3 << MFC::DISP_NONE;
    // For leak, annunciator and library as first type the second is not looked at. Library
    // therefore counts as a second graph after analog, histogram, table or trend, but stands alone
    // when it comes first.
    QTest::newRow("leak, any second") << 4 << 1 << MFC::DISP_LEAK;
    QTest::newRow("annunciator, any second") << 5 << 0 << MFC::DISP_ANNUNCIATOR;
    QTest::newRow("library, any second") << 7 << 3 << MFC::DISP_LIBRARY;
    QTest::newRow("split") << 6 << 0 << MFC::DISP_NONE;
    QTest::newRow("none") << 8 << 8 << MFC::DISP_NONE;
    // A code outside the known range does not make the read fail; GetGraphType gives back 42 and
    // just the display mode becomes DISP_NONE.
    QTest::newRow("out of range") << 42 << 0 << MFC::DISP_NONE;
}

void TestLegacyDocument::displayModes()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, mode);
    // A split display keeps the stored graph types.
    DocumentOptions o;
    // This class is what lets a row put any pair of codes into the document, even pairs that do
    // not fit the two child displays.
    o.displayClass = "CSplitDisplay";
    o.graphTypes[0] = first;
    o.graphTypes[1] = second;
    QVERIFY(MFC::ReadFile(QFile::encodeName(write(documentStream(o).bytes)).constData()));
    QCOMPARE(MFC::GetGraphType(0), first);
    QCOMPARE(MFC::GetGraphType(1), second);
    // Graph indices other than 0 and 1 answer GTYPE_NONE, so a caller may ask without checking the
    // range first.
    QCOMPARE(MFC::GetGraphType(2), MFC::GTYPE_NONE);
    QCOMPARE(MFC::GetGraphType(-1), MFC::GTYPE_NONE);
    QCOMPARE(MFC::GetDisplayMode(), mode);

    // Any other display kind sets the first graph type by itself.
    o.displayClass = "CAnalogDisplay";
    // The stored 3 would be a trend, but the analog display class wins and the getter gives
    // GTYPE_ANALOG.
    o.graphTypes[0] = 3;
    QVERIFY(MFC::ReadFile(QFile::encodeName(write(documentStream(o).bytes)).constData()));
    QCOMPARE(MFC::GetGraphType(0), MFC::GTYPE_ANALOG);
}

void TestLegacyDocument::configurationsByGraphIndex()
{
    QVERIFY(MFC::ReadFile(QFile::encodeName(write(documentStream().bytes)).constData()));
    // Without a split display the graph index chooses between the two analog configurations of the
    // document, and likewise between the two histogram ones.
    CAnalogData *analog1 = MFC::GetSpectralCfg(0, MFC::GTYPE_ANALOG);
    CAnalogData *analog2 = MFC::GetSpectralCfg(1, MFC::GTYPE_ANALOG);
    QVERIFY(analog1 && analog2 && analog1 != analog2);
    QCOMPARE(analog1->name, CString("LOW"));
    QCOMPARE(MFC::GetSpectralCfg(0, MFC::GTYPE_HISTOGRAM)->graphType, 1);
    QVERIFY(MFC::GetSpectralCfg(1, MFC::GTYPE_HISTOGRAM) != MFC::GetSpectralCfg(0, MFC::GTYPE_HISTOGRAM));
    QCOMPARE(MFC::GetSpectralCfg(2, MFC::GTYPE_ANALOG), nullptr);
    // There is one library configuration for both graphs, so a change made through index 0 shows
    // through index 1 too.
    QCOMPARE(MFC::GetSpectralCfg(0, MFC::GTYPE_LIBRARY), MFC::GetSpectralCfg(1, MFC::GTYPE_LIBRARY));
    QCOMPARE(MFC::GetSpectralCfg(0, MFC::GTYPE_LIBRARY)->graphType, 7);
    // A table has its own getter. Asking the spectral getter for one gives null, not a
    // configuration of another kind.
    QCOMPARE(MFC::GetSpectralCfg(0, MFC::GTYPE_TABLE), nullptr);
    CTable *table = MFC::GetTableCfg(0);
    QVERIFY(table);
    // Without a split display the index is not used for the table, and even -7 answers. The split
    // case below is strict about it.
    QCOMPARE(MFC::GetTableCfg(1), table);
    QCOMPARE(MFC::GetTableCfg(-7), table);
    QVERIFY(MFC::GetLeakCfg());

    // A split document answers from its halves: a trend and an analog display.
    DocumentOptions o;
    o.displayClass = "CSplitDisplay";
    QVERIFY(MFC::ReadFile(QFile::encodeName(write(documentStream(o).bytes)).constData()));
    auto *split = static_cast<CSplitDisplay *>(MFC::GetDisplayObj());
    // In a split document the index selects a half. Half 0 is the trend, whose configuration is a
    // table; half 1 is the analog display, so GetTableCfg(1) is null.
    QCOMPARE(MFC::GetTableCfg(0), static_cast<CPvsTDisplay *>(split->firstChild)->config);
    QCOMPARE(MFC::GetTableCfg(1), nullptr);
    QCOMPARE(MFC::GetTableCfg(-1), nullptr);
    QCOMPARE(MFC::GetTableCfg(2), nullptr);
    QCOMPARE(MFC::GetSpectralCfg(0, MFC::GTYPE_ANALOG), nullptr);
    // Here the configuration follows from the half alone: the requested type is GTYPE_TABLE, yet
    // the analog configuration of the second half comes back. Callers should not rely on the type
    // argument to filter in a split document.
    QCOMPARE(MFC::GetSpectralCfg(1, MFC::GTYPE_TABLE), static_cast<CAnalogDisplay *>(split->secondChild)->config);
    QCOMPARE(MFC::GetSpectralCfg(-1, MFC::GTYPE_ANALOG), nullptr);
}

// Versions up to 100 are passed on to the configurations; 101 is over the limit and they get 0
// instead.
void TestLegacyDocument::fileVersions_data()
{
    QTest::addColumn<qint32>("headVersion");
    QTest::addColumn<qint32>("configVersion");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("101") << 101 << 0;
}

void TestLegacyDocument::fileVersions()
{
    QFETCH(qint32, headVersion);
    QFETCH(qint32, configVersion);
    DocumentOptions o;
    o.headVersion = headVersion;
    // Settings 1 and 2 are stored with values other than 0 so that their reset on loading can be
    // seen; setting 3 must come through unchanged.
    o.settings[1] = 20;
    o.settings[2] = 5;
    o.settings[3] = 4;
    DocRead r(documentStream(o).bytes);
    r.doc.Serialize(r.ar);
    // The settings object keeps the head's raw version, 101 in the last row, while the document
    // and its configurations hold the limited one, 0 in that row.
    QCOMPARE(ProgramSettings::instance().lastFileVersion, headVersion);
    QCOMPARE(r.doc.fileVersion, configVersion);
    QCOMPARE(r.doc.analog2->fileVersion, configVersion);
    QCOMPARE(r.doc.libraryConfig->fileVersion, configVersion);
    QCOMPARE(r.doc.table->fileVersion, configVersion);
    QCOMPARE(r.doc.leak->fileVersion, configVersion);
    QCOMPARE(r.doc.settings[1], 0);
    QCOMPARE(r.doc.settings[2], 0);
    QCOMPARE(r.doc.settings[3], 4);
    QCOMPARE(r.doc.library->gases.size(), 1);
    // The scan's pointer back to its document is not a value in the stream; Serialize must set it
    // to the document being read.
    QCOMPARE(r.doc.scan->doc, &r.doc);
}

// The name has 204 characters and the directory 80, so the path passes 259 even with a short
// temporary directory, while each single part stays below 255, a common limit of file systems for
// one name.
void TestLegacyDocument::lastFileName()
{
    const QString name = QString(200, QLatin1Char('n')) + QLatin1String(".rga");
    const QString dir = m_dir.filePath(QString(80, QLatin1Char('d')));
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(documentStream().bytes);
    // The file must be closed before the read below, or part of the bytes could still be in the
    // buffer of the QFile.
    file.close();
    QVERIFY(path.size() > 259);
    QVERIFY(MFC::ReadFile(QFile::encodeName(path).constData()));
    // The whole path, not cut to the earlier software's buffer.
    QCOMPARE(QString::fromLocal8Bit(MFC::GetLastFileName()), path);
}

// The prefix must be in upper case and followed by the number 2, however it is written: SCHEMA02
// counts, while SCHEMA3 and schema2 do not.
void TestLegacyDocument::scanSchemaTexts_data()
{
    QTest::addColumn<QByteArray>("schema");
    QTest::addColumn<bool>("block");
    QTest::newRow("SCHEMA2") << QByteArray("SCHEMA2") << true;
    QTest::newRow("SCHEMA02") << QByteArray("SCHEMA02") << true;
    QTest::newRow("SCHEMA1") << QByteArray("SCHEMA1") << false;
    QTest::newRow("SCHEMA3") << QByteArray("SCHEMA3") << false;
    QTest::newRow("schema2") << QByteArray("schema2") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("SCHEMA") << QByteArray("SCHEMA") << false;
}

void TestLegacyDocument::scanSchemaTexts()
{
    QFETCH(QByteArray, schema);
    QFETCH(bool, block);
    StreamWriter w;
    // Each new class takes an object index and its object takes the next: head class 1 and head 2,
    // units class 3 and units 4, configuration class 5 and configuration 6. The references 2, 4
    // and 6 below depend on this order.
    w.beginObject("CHead");
    w.fields(headImage());
    w.beginObject("CUnits");
    w.fields(unitsImage(2));
    w.beginObject("CAnalogData");
    w.fields(analogImage(0, 0, 4, 2));
    w.beginObject("CAnalogScan");
    QList<Field> base = scanBase(0, 2, schema, "");
    w.fields(QList<Field>{ref("config", 6)} + base);
    if (schema != "SCHEMA2") // the block's values, read only when the text asks for them
        w.fields({i32("", 1), i32("", 0), i32("", 20), i32("", 7), i32("", 2), i32("", 2)});
    CArchive ar(w.bytes);
    // The three objects ahead of the scan must be read first: the stream has no way to skip them,
    // and the scan's references resolve to them. The null argument accepts an object of any class.
    for (int i = 0; i < 3; ++i)
        ar.ReadObject(nullptr);
    auto *scan = static_cast<CAnalogScan *>(ar.ReadObject(&CScan::runtimeClass));
    // The block is six 32-bit values, 24 bytes. They are used up when the schema text asks for
    // them and are left unread otherwise.
    QCOMPARE(ar.bytesLeft(), block ? 0 : 24);
    // With the block the values 20, 7 and 2 come from the stream; without it the scan keeps its
    // start values 12, 5 and 1.
    QCOMPARE(scan->GetAverageLimit(), block ? 20 : 12);
    QCOMPARE(scan->GetExpN(), block ? 7 : 5);
    QCOMPARE(scan->GetAverageMode(), block ? 2 : 1);
    QCOMPARE(scan->GetTimeDateStamp(), 0);
    // The member does not keep the text that was read: after loading it is SCHEMA2 in every row,
    // even for a stream that held SCHEMA1 or nothing.
    QCOMPARE(scan->schemaText, CString("SCHEMA2"));
    QCOMPARE(scan->GetDisplayKind(), int(MFC::CDISPLAY_ANALOG));
}

void TestLegacyDocument::timeStamps()
{
    CAnalogScan scan;
    QCOMPARE(scan.GetTimeDateStamp(), 0);
    // Setting the flag takes the current time at once and fills three members: the text for
    // display, the one for file names and the time in seconds.
    scan.SetTimeDateStamp(1);
    const QByteArray stamp = scan.GetTimeStampString();
    // C-locale month names and AM/PM, two blanks before the hour.
    QVERIFY2(QRegularExpression(QStringLiteral(
                                    "^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d\\d, "
                                    "\\d{4}  (0[1-9]|1[0-2]):\\d\\d:\\d\\d (AM|PM)$"))
                 .match(QString::fromLatin1(stamp))
                 .hasMatch(),
             stamp.constData());
    // The variant for file names has no blanks, commas or colons, as in Jan_05_2009_10-31-02_AM,
    // since a colon is not allowed in names on Windows.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2}_\\d\\d_\\d{4}_\\d\\d-\\d\\d-\\d\\d_(AM|PM)$"))
                .match(QString::fromLatin1(scan.fileNameTimeStamp))
                .hasMatch());
    // A few seconds are allowed between the stamp and this line, for a slow machine or a change of
    // the second in between.
    QVERIFY(std::llabs(scan.stampTime - qint64(std::time(nullptr))) < 5);

    // The copy never runs past the caller's buffer.
    scan.timeStamp = QByteArray(150, 's');
    char buffer[101];
    // The mark one place behind the stated size of 100 shows a write past the end. Of the 150
    // characters 99 are copied, and the return value counts them without the terminator.
    buffer[100] = '#';
    QCOMPARE(scan.CopyTimeStampString(buffer, 100), 99);
    QCOMPARE(buffer[99], '\0');
    QCOMPARE(buffer[100], '#');
    char small[4];
    scan.timeStamp = "Jan 05, 2009  10:31:02 AM";
    QCOMPARE(scan.CopyTimeStampString(small, sizeof small), 3);
    QCOMPARE(QByteArray(small), QByteArray("Jan"));
    // A stamp that is there already stays.
    scan.SetTimeDateStamp(0);
    QCOMPARE(scan.GetTimeStampString(), CString("Jan 05, 2009  10:31:02 AM"));
}

void TestLegacyDocument::averagingAndPeaks()
{
    CAnalogScan scan;
    // With N = 0 the factor is 0.95 itself. In general it solves 1 - (1 - a)^(N + 1) = 0.95,
    // meaning that N + 1 equal scans bring the average to 95 percent of a new level.
    scan.SetExpN(0);
    QVERIFY(std::fabs(scan.exponentialFactorValue - 0.95f) <= 0.0005f);
    scan.SetExpN(5);
    const float a = scan.exponentialFactorValue;
    // For N = 5 the sixth root of 0.05 is about 0.607, so a is about 0.393. The tolerance of
    // 0.0005 is on the 95 percent, not on a.
    QVERIFY(std::fabs(1.0f - std::pow(1.0f - a, 6.0f) - 0.95f) <= 0.0005f);
    QVERIFY(std::fabs(a - 0.393f) < 0.001f);
    QCOMPARE(scan.GetExpN(), 5);
    // With N = -3 the exponent is -2, and no factor between 0 and 1 reaches 0.95. The result must
    // still be a usable number near 1.
    scan.SetExpN(-3);
    QVERIFY(scan.exponentialFactorValue > 0.99f);
    // An unknown averaging mode is replaced by 1 and not refused; 2 is taken as given.
    scan.SetAverageMode(3);
    QCOMPARE(scan.GetAverageMode(), 1);
    scan.SetAverageMode(2);
    QCOMPARE(scan.GetAverageMode(), 2);

    // The accumulator follows the configuration's data points.
    CHead head;
    CUnits units(&head);
    units.SetDefaults();
    CAnalogData config(0, &units, &head);
    config.SetDefaults();
    scan.SetParameterPtr(&config);
    // Enabling the average sizes the accumulator from the configuration, so the parameters must be
    // set first. Masses 1 to 65 at 10 points per mass give 64 * 10 + 1 = 641 values.
    scan.SetAverageEnabled(1);
    QCOMPARE(scan.accumulator.size(), 641);
    QCOMPARE(scan.GetAverageEnabled(), 1);
    QCOMPARE(scan.AverageCanBeReset(), 0);
    float t = 0.0f;
    // An interval shorter than the scan itself cannot be kept, so computing the scan time raises
    // it from 1.0 to 3.0 in the configuration, not just in the returned value.
    config.interval = 1.0f;
    QCOMPARE(scan.ComputeScanTime(&t), 1);
    QCOMPARE(t, 3.0f);
    QCOMPARE(config.interval, 3.0f);

    // The two 9.0 values lie before the start index 2 and would win if the search began too early.
    // With a length of 0 the value at the start index is the answer, here values[3] = 4.0.
    float values[] = {9.0f, 9.0f, -5.0f, 4.0f, 5.0f, 1.0f};
    QCOMPARE(scan.FindSegmentPeak(values, 2, 3, 1), -5.0f);
    QCOMPARE(scan.FindSegmentPeak(values, 2, 3, 0), 5.0f);
    QCOMPARE(scan.FindSegmentPeak(values, 2, 3), 5.0f);
    QCOMPARE(scan.FindSegmentPeak(values, 3, 0), 4.0f);
    float out = -1.0f;
    // A plain ramp has no peak between its ends: the function returns 0 and leaves the output as
    // it was, so the caller must look at the return value first.
    QCOMPARE(scan.FindSegmentPeak2(1, 2, 3, 4, 5, 6, 7, &out), 0);
    QCOMPARE(out, -1.0f);
    // A parabola with its top at 10 in the middle.
    QCOMPARE(scan.FindSegmentPeak2(1, 6, 9, 10, 9, 6, 1, &out), 1);
    QVERIFY(std::fabs(out - 10.0f) < 1e-4f);
}

// With children of 2.0 and 3.0 seconds, mode 0 gives the sum plus one second, 6.0. Modes 1 and 2
// give 3.0 and mode 3 gives 2.0. A mode not listed leaves the caller's value, here -7.
void TestLegacyDocument::splitScans_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("expected");
    QTest::newRow("mode 0") << 0 << 6.0f;
    QTest::newRow("mode 1") << 1 << 3.0f;
    QTest::newRow("mode 2") << 2 << 3.0f;
    QTest::newRow("mode 3") << 3 << 2.0f;
    QTest::newRow("mode 5 leaves the value") << 5 << -7.0f;
}

void TestLegacyDocument::splitScans()
{
    QFETCH(int, mode);
    QFETCH(float, expected);
    CHead head;
    CUnits units(&head);
    units.SetDefaults();
    CTable table(&units, &head);
    table.SetDefaults();
    table.activeEntryCount = 4; // noise floor 3 each: a single scan time of 2.0
    CLeakData leak(&units, &head);
    leak.SetDefaults();
    leak.noiseFloor = 0;
    leak.scheduleMode = MFC::SCH_TIMED;
    leak.interval = 3.0f; // single-point time 2.41 s at noise floor 0

    auto *trend = new CPvsTScans;
    trend->SetParameterPtr(&table);
    auto *leakScan = new CLeakScans;
    leakScan->leak = &leak;
    // The split scan is declared after table and leak, which its children point to, so it is
    // destroyed before them.
    CSplitScan split;
    split.first = trend;
    split.second = leakScan;
    split.splitMode = mode;
    split.firstGraphType = MFC::GTYPE_PVST;
    split.secondGraphType = MFC::GTYPE_LEAK;

    float t1 = 0.0f;
    trend->ComputeScanTime(&t1);
    QCOMPARE(t1, 2.0f);
    // Crafted for the rule's figures: children of 2.0 and 3.0 seconds.
    leak.singleScanTime = 0.0f;
    float out = -7.0f;
    QCOMPARE(split.ComputeScanTime(&out), 1);
    const float t2 = leak.singleScanTime;
    // Mode 0 takes the leak child's time as just computed in place of the figure in the row; at
    // 3.0 seconds both are 6.0.
    if (mode == 0)
        expected = 2.0f + t2 + 1.0f;
    QCOMPARE(out, expected);

    // Single scan time from the trend child; schedule mode only to the first.
    QCOMPARE(split.GetSingleScanTime(), table.singleScanTime);
    // Schedule mode and interval are passed on differently: the mode reaches the first child's
    // configuration alone, the interval reaches both.
    split.SetScheduleMode(MFC::SCH_NSCANS);
    QCOMPARE(table.scheduleMode, MFC::SCH_NSCANS);
    QCOMPARE(leak.scheduleMode, MFC::SCH_TIMED);
    split.SetInterval(9.0f);
    QCOMPARE(table.interval, 9.0f);
    QCOMPARE(leak.interval, 9.0f);
    // Only the child that is not a trend gets a time stamp.
    split.StampTime();
    QVERIFY(trend->GetTimeStampString().isEmpty());
    QVERIFY(!leakScan->GetTimeStampString().isEmpty());
    QVERIFY(split.GetTimeStampString().isEmpty());
    // The graph types held by the split scan decide here, not the classes of the children: the
    // first child is still a trend scan, but with no trend type set the answer is the fallback of
    // 1.0.
    split.secondGraphType = MFC::GTYPE_ANALOG;
    split.firstGraphType = MFC::GTYPE_ANALOG;
    QCOMPARE(split.GetSingleScanTime(), 1.0f);

    // A leak-test scan without its configuration.
    CLeakScans bare;
    QCOMPARE(bare.GetInterval(), 0.0f);
    QCOMPARE(bare.GetSingleScanTime(), 1.0f);
    QCOMPARE(bare.GetScheduleMode(), 0);
    float untouched = 4.5f;
    // The return value is 1 although nothing was computed and the output is unchanged, so a 1 does
    // not prove that a time was written.
    QCOMPARE(bare.ComputeScanTime(&untouched), 1);
    QCOMPARE(untouched, 4.5f);
}

void TestLegacyDocument::tableScanMassCheck()
{
    CHead head;
    CUnits units(&head);
    units.SetDefaults();
    CTable table(&units, &head);
    table.SetDefaults();
    // Mass 200 is more than this head accepts. While the entry is switched off it does not count,
    // so InitOnce passes with 1; once it is on, the same mass is refused with 0.
    table.activeEntries[1].mass = 200;
    table.activeEntries[1].onFlag = 0;
    CTableScans scan;
    scan.SetParameterPtr(&table);
    // Attaching the head to the scan also hands it to the table, which the mass check needs.
    scan.AttachHead(&head);
    QCOMPARE(table.GetHead(), &head);
    QCOMPARE(scan.InitOnce(), 1);
    table.activeEntries[1].onFlag = 1;
    QCOMPARE(scan.InitOnce(), 0);

    CAnalogData config(1, &units, &head);
    config.SetDefaults();
    // A histogram scan applies the same limit to the end of its mass range: 200 is refused and 100
    // passes.
    config.stopMass = 200;
    CHistogramScan histogram;
    histogram.SetParameterPtr(&config);
    histogram.AttachHead(&head);
    QCOMPARE(histogram.InitOnce(), 0);
    config.stopMass = 100;
    QCOMPARE(histogram.InitOnce(), 1);
}

void TestLegacyDocument::newDocument()
{
    CRgaDoc doc;
    QVERIFY(doc.OnNewDocument());
    // The count is shared by all documents of the process, so these exact values also require that
    // no earlier test has left a document counted.
    QCOMPARE(CRgaDoc::openDocuments(), 1);
    QCOMPARE(doc.analog1->name, CString("LOW"));
    QCOMPARE(doc.analog2->nameValue, 84);
    QCOMPARE(doc.analog1->dataPoints, 641);
    QCOMPARE(doc.libraryConfig->stopMass, 150);
    QCOMPARE(doc.table->activeEntryCount, 1);
    QCOMPARE(QByteArray(doc.leak->gasName), QByteArray("Helium"));
    QCOMPARE(doc.settings[1], 0);
    QCOMPARE(doc.flags[11], 1);
    QCOMPARE(doc.units->GetPressRedFactor(), 1.0f);
    doc.OnCloseDocument();
    QCOMPARE(CRgaDoc::openDocuments(), 0);

    // Opening a file that is not there does not stay counted.
    CRgaDoc other;
    QVERIFY(!other.OnOpenDocument(m_dir.filePath(QStringLiteral("absent.rga"))));
    QCOMPARE(CRgaDoc::openDocuments(), 0);
}

void TestLegacyDocument::everyPrefixFails()
{
    DocumentOptions o;
    // The split classes nest further displays and scans, so the cuts also fall inside objects that
    // are being read for another object.
    o.displayClass = "CSplitDisplay";
    o.scanClass = "CSplitScan";
    const QByteArray bytes = documentStream(o).bytes;
    // The loop covers each length from 0 to one byte short of the whole. The full length is left
    // out because it reads without error.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        // Each cut needs a new archive and document, because a failed read leaves the ones before
        // partly filled.
        DocRead r(bytes.left(cut));
        try {
            r.doc.Serialize(r.ar);
            QFAIL(qPrintable(QStringLiteral("the document cut at byte %1 was read").arg(cut)));
        } catch (const CArchiveException &e) {
            // A count whose values the cut removed fails as a bad count.
            const bool cutShort = e.cause() == CArchiveException::EndOfFile
                || e.cause() == CArchiveException::BadCount;
            // The reported offset may be at most the length of the cut stream, as there is nothing
            // to read beyond it.
            QVERIFY2(cutShort && e.offset() <= cut, e.what());
        }
    }
    // Through the interface: false, the text, and nothing left to get.
    for (qsizetype cut : {qsizetype(0), qsizetype(1), bytes.size() / 3, bytes.size() - 1}) {
        QVERIFY(!MFC::ReadFile(QFile::encodeName(write(bytes.left(cut))).constData()));
        QCOMPARE(QByteArray(MFC::GetLastError()), QByteArray("MFC Lib - serialization exception."));
        verifyEmpty();
    }
}

void TestLegacyDocument::hostileDocuments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("cause");

    {
        DocumentOptions o;
        o.nullDisplay = true;
        QTest::newRow("null display object") << documentStream(o).bytes
                                             << int(CArchiveException::MissingObject);
    }
    {
        const DocumentStream d = documentStream();
        StreamWriter w;
        // The head class takes index 1 and the head 2, so this is a valid reference to a real
        // object, only of the wrong class. The stream can end here because the read fails on it.
        w.reference(2); // the head
        QByteArray bytes = d.bytes.left(d.displayOffset) + w.bytes;
        QTest::newRow("a head in the display slot") << bytes << int(CArchiveException::BadClass);
    }
    {
        const DocumentStream d = documentStream();
        StreamWriter w;
        // The display was read completely before, so the index is valid and it is the class check
        // of the scan slot that must refuse it.
        w.reference(d.displayIndex);
        QByteArray bytes = d.bytes.left(d.scanOffset) + w.bytes;
        QTest::newRow("the display as scan object") << bytes << int(CArchiveException::BadClass);
    }
    {
        DocumentOptions o;
        o.scanClass = QByteArray();
        const DocumentStream d = documentStream(o);
        // A new display object in the scan slot: a class reference to the
        // display's class, then the display's members once more.
        const QByteArray header = "CAnalogDisplay";
        StreamWriter tag;
        // The high bit marks a class that was met before, and the rest is the class index, one
        // below that of its first object. A display at index 20 would give class 19 and the tag
        // 0x8013.
        tag.u16(quint16(0x8000 | (d.displayIndex - 1)));
        // A new class is written as the tag 0xFFFF, the schema and the length of the name, two
        // bytes each, then the name. The members begin behind these 6 bytes and the name.
        const qint64 members = d.displayOffset + 6 + header.size();
        // The last part skips two bytes, the null tag that the document had in its scan slot.
        QByteArray bytes = d.bytes.left(d.scanOffset) + tag.bytes
            + d.bytes.mid(members, d.scanOffset - members) + d.bytes.mid(d.scanOffset + 2);
        QTest::newRow("a new display as scan object") << bytes << int(CArchiveException::BadClass);
    }
    {
        DocumentOptions o;
        o.scanClass = QByteArray();
        const DocumentStream d = documentStream(o);
        StreamWriter w;
        // A class written by hand: new-class tag, schema 1, then the length 10 of the name
        // CSplitScan.
        w.u16(0xFFFF);
        w.u16(1);
        w.u16(10);
        w.bytes.append("CSplitScan");
        w.i32(0);
        // Its class takes the next index, the split scan the one after.
        const quint32 splitIndex = d.displayIndex + 2;
        w.reference(splitIndex);
        QByteArray bytes = d.bytes.left(d.scanOffset) + w.bytes;
        QTest::newRow("a split scan whose child is itself") << bytes << int(CArchiveException::BadIndex);
    }
}

void TestLegacyDocument::hostileDocuments()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, cause);
    {
        // The first pass reads from memory to see the exact cause; the braces end the archive and
        // the document before the same bytes go through MFC::ReadFile, which gives one text for
        // all causes.
        DocRead r(bytes);
        try {
            r.doc.Serialize(r.ar);
            QFAIL("the document was read");
        } catch (const CArchiveException &e) {
            QVERIFY2(e.cause() == CArchiveException::Cause(cause), e.what());
        }
    }
    QVERIFY(!MFC::ReadFile(QFile::encodeName(write(bytes)).constData()));
    QCOMPARE(QByteArray(MFC::GetLastError()), QByteArray("MFC Lib - serialization exception."));
    QCOMPARE(QByteArray(MFC::GetLastFileName()), QByteArray());
    verifyEmpty();
}

#ifdef Q_OS_LINUX
// Helper mode: reads the good document, then the large one with only a
// gigabyte of address space more than the process holds, then the good one
// again, and reports what each read gave.
static int readUnderAddressLimit(const QByteArray &good, const QByteArray &large)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 2;
    // The first number in statm is the whole address space of the process in pages, so it is
    // multiplied by the page size to get bytes.
    const qint64 used = statm.readLine().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
    const rlim_t limit = rlim_t(used + (qint64(1) << 30));
    const rlimit address {limit, limit};
    if (setrlimit(RLIMIT_AS, &address) != 0)
        return 2;
    const bool first = MFC::ReadFile(good.constData());
    const bool second = MFC::ReadFile(large.constData());
    // The error text is printed before the next read, which clears it. The display mode between
    // them shows whether the former document was let go.
    std::printf("%d %d %d %s\n", first, second, MFC::GetDisplayMode(), MFC::GetLastError());
    const bool third = MFC::ReadFile(good.constData());
    std::printf("%d %s\n", third, MFC::GetLastFileName());
    return 0;
}
#endif

// A document file of 8 GB (a sound document grown without taking disk)
// needs more memory than the process may take: the read fails as for a
// damaged file, with the last document let go, and the process goes on to
// read the next file.
void TestLegacyDocument::documentBeyondMemory()
{
#ifdef Q_OS_LINUX
    const QString good = write(documentStream().bytes, QStringLiteral("good.rga"));
    const QString large = write(documentStream().bytes, QStringLiteral("large.rga"));
    // The width of 64 bits is needed, as 8 << 30 is 8589934592 and does not fit an int. The added
    // part reads as zeros.
    QVERIFY(QFile::resize(large, qint64(8) << 30)); // sparse: no disk taken
    QProcess helper;
    helper.setProcessEnvironment(environmentWhereAllocationsMayFail());
    // The helper is this same program; main looks for the option and the two paths that follow it.
    helper.start(QCoreApplication::applicationFilePath(), {"--read-limited", good, large});
    QVERIFY(helper.waitForFinished(120000));
    // The exit status comes first: a process ended by a signal has no meaningful exit code.
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const QStringList report
        = QString::fromLocal8Bit(helper.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Read as: first document read (1), large one refused (0), display mode -1 for no document,
    // then the error text. The second line shows that the good file can be read again afterwards.
    QCOMPARE(report.value(0), QStringLiteral("1 0 -1 MFC Lib - serialization exception."));
    QCOMPARE(report.value(1), QStringLiteral("1 ") + good);
#else
    QSKIP("needs /proc/self/statm");
#endif
}

int main(int argc, char **argv)
{
#ifdef Q_OS_LINUX
    // Four arguments are the program, the option and two paths. This is checked before Qt Test
    // parses the command line, which would refuse the option; hence a main function written by
    // hand.
    if (argc == 4 && qstrcmp(argv[1], "--read-limited") == 0) {
        QCoreApplication app(argc, argv);
        return readUnderAddressLimit(argv[2], argv[3]);
    }
#endif
    QCoreApplication app(argc, argv);
    TestLegacyDocument test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_legacydocument.moc"
