// The main window's open path with files of the earlier software: the reader
// chosen by the ending, the window title and the codes of missing and
// unknown files. With a folder as argument after "--shot", a picture of the
// window with an imported document is written there.

#include "LegacyWriter.h"
#include "VoidPlot.h"
#include "common/DialogAnswerer.h"
#include "common/MemoryRoom.h"
#include "core/ConnectionTarget.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/Prompts.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Gives the window an argument list with the program name alone, so no option is in play. The list
// lives only for this call; the window passes to the caller.
std::unique_ptr<MainWindow> makeWindow()
{
    QByteArray name("vapomon");
    std::vector<char *> argv {name.data()};
    int argc = 1;
    return std::make_unique<MainWindow>(argc, argv.data());
}

// Returns the full path of a file with exactly these bytes; Truncate drops what an earlier call
// left under the same name. A failed open ends the program through qFatal, because QVERIFY returns
// without a value and so fits only void functions. The QFile closes on return, so the bytes are
// written out before the caller opens the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the test file");
    file.write(bytes);
    return path;
}

// The document behind the successful loads. openPath() relies on these values: graph type 3 comes
// back as the mode of the one step, and the 5 trend points as the "(5)" in the plot title.
QByteArray splitDocument()
{
    LegacyTest::DocumentOptions o;
    o.displayClass = "CSplitDisplay";
    o.graphTypes[0] = 0;
    o.graphTypes[1] = 3;
    o.analogHalfFirst = true;
    o.trendPoints = 5;
    return LegacyTest::documentStream(o).bytes;
}

} // namespace

class TestLegacyOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void openPath();
    void largeDocumentIsRefusedWithItsSize();

private:
    QTemporaryDir m_dir;
    // Each critical message as "title: text", in the order they came; filled by the handler that
    // initTestCase() installs.
    QStringList m_messages;
};

void TestLegacyOpen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Takes the place of the message box, which would wait for a user. The handler stays installed
    // for all tests and writes through this, so it may only be called while the test object lives.
    Prompts::setCriticalMessage([this](QWidget *, const QString &title, const QString &text) {
        m_messages << title + ": " + text;
    });
    // Answers each choice box with 1 at once, so a load that asks something goes on without a
    // user.
    Prompts::setChoiceBox([](QWidget *, Prompts::Choice &) { return 1; });
}

void TestLegacyOpen::cleanup()
{
    // Runs after each test function. largeDocumentIsRefusedWithItsSize() compares the whole list,
    // so messages left over from openPath() would make it fail.
    m_messages.clear();
}

void TestLegacyOpen::openPath()
{
    // Made before the window, whose connect dialog opens by itself, and held in a variable so that
    // it lasts for the whole test. It is destroyed after the window.
    const auto startUpDialogCloser = closeStartUpConnectDialog();
    auto window = makeWindow();
    // The ending is in capitals here and in small letters in the other tests; both must lead to
    // the same reader.
    const QString doc = writeFile(m_dir, "trend.RGA", splitDocument());
    QCOMPARE(window->loadDataFile(doc), 0);
    QVERIFY(window->windowTitle().startsWith(doc + " - "));
    QCOMPARE(window->fileManager()->steps().size(), 1);
    QCOMPARE(int(window->fileManager()->steps().first()->mode()), 3);
    // Nothing may be reported up to here, so that the count of 3 further down belongs to the three
    // refused files alone.
    QVERIFY(m_messages.isEmpty());
    // The trend's display attributes reach the step's plot dock.
    auto *dock = qobject_cast<PlotDock *>(window->dockManager()->docks().value(0).data());
    QVERIFY(dock);
    auto *plot = qobject_cast<VoidPlot *>(dock->mainWidget());
    QVERIFY(plot);
    // The document's title replaces the step's part of the plot title; the cycle count stays behind it.
    QCOMPARE(plot->subTitle(), QStringLiteral("Trend of the chamber"));
    QCOMPARE(plot->title().text(), QStringLiteral("Trend of the chamber (5)"));

    QCOMPARE(window->loadDataFile(m_dir.filePath("missing.rga")), 200);
    // This file and scan.hst below hold the same bytes, so the different codes, 209 and 202, come
    // from the ending and not from the content.
    QCOMPARE(window->loadDataFile(writeFile(m_dir, "scan.txt", "ANALOG_RGA_SCAN")), 209);
    // A refused single-scan file shows its code's text.
    QCOMPARE(window->loadDataFile(writeFile(m_dir, "scan.hst", "ANALOG_RGA_SCAN")), 202);
    QCOMPARE(m_messages.size(), 3);
    QVERIFY(m_messages.first().startsWith("Error: "));
}

// A document more than the process can take in memory is refused with its
// size and need, and the window keeps the document it showed.
void TestLegacyOpen::largeDocumentIsRefusedWithItsSize()
{
    const auto startUpDialogCloser = closeStartUpConnectDialog();
    auto window = makeWindow();
    const QString shown = writeFile(m_dir, "trend.rga", splitDocument());
    QCOMPARE(window->loadDataFile(shown), 0);
    const QString title = window->windowTitle();
    // A sound document grown to 32 MB without taking disk, with 64 MB to take.
    const QString large = writeFile(m_dir, "large.rga", LegacyTest::documentStream().bytes);
    QVERIFY(QFile::resize(large, qint64(32) << 20));
    // Set up only after the window and the first document have taken their memory, so the 64 MB
    // are what is left for the large file.
    const MemoryRoom room(qint64(64) << 20);
    QVERIFY(room.isReady());

    QCOMPARE(window->loadDataFile(large), 212);

    // Builds sizes with the default locale, as the message is expected to, instead of fixing the
    // text. The traditional format counts in steps of 1024: 32 << 20 bytes become 32.0 in MB with
    // an English locale.
    const auto sized = [](qint64 bytes) {
        return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    };
    // Comparing the whole list also proves that there was just one message. The need of 320 MB is
    // ten times the file's 32 MB and exceeds the 64 MB at hand, hence the refusal.
    QCOMPARE(m_messages,
             QStringList {QStringLiteral("Error: The file %1 is %2: reading and showing it can "
                                         "need up to %3 of memory, but this program can take "
                                         "only %4 more.")
                              .arg(QDir::toNativeSeparators(large), sized(qint64(32) << 20),
                                   sized(qint64(320) << 20), sized(qint64(64) << 20))});
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(window->fileManager()->steps().size(), 1);
    QCOMPARE(int(window->fileManager()->steps().first()->mode()), 3);
}

// Written out instead of QTEST_MAIN because of the picture mode, which returns before any test is
// run. Asking for more than two arguments makes sure that argv[2], the folder, is there.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    if (argc > 2 && QByteArray(argv[1]) == "--shot") {
        // initTestCase() does not run on this path, so the answer to choice boxes has to be set
        // here too.
        Prompts::setChoiceBox([](QWidget *, Prompts::Choice &) { return 1; });
        QTemporaryDir dir;
        auto window = makeWindow();
        window->resize(1200, 500);
        window->show();
        const int result = window->loadDataFile(writeFile(dir, "trend.rga", splitDocument()));
        // What the import gave is also listed under the window, with the
        // window's title.
        QWidget summary;
        auto *layout = new QVBoxLayout(&summary);
        FileManager *files = window->fileManager();
        // The first arg call fills %1 to %3 together. Each later call fills the lowest marker
        // still left, first %4 and then %5, so their order matters.
        layout->addWidget(
            new QLabel(QStringLiteral("<b>%1</b><br>%2 on %3, unit %4, started %5")
                           .arg(window->windowTitle(), files->steps().first()->modeName(),
                                files->connectionTarget().target)
                           .arg(files->dataUnit())
                           .arg(files->schedule()->scanStartTime().toString())));
        auto *table = new QTableWidget(&summary);
        const auto *pvst = qobject_cast<PvstStepData *>(window->scanDataManager()->stepData(0));
        const auto *cfg = qobject_cast<const MultiMassCfg *>(files->steps().first());
        // Four fixed columns and one per time: 5 times make 9 columns. The headers below are built
        // in the same order.
        table->setColumnCount(4 + int(pvst->data().times.size()));
        QStringList headers {"Mass", "Name", "Alarm_L", "Alarm_H"};
        for (double t : pvst->data().times)
            headers << QStringLiteral("t = %1 s").arg(t);
        table->setHorizontalHeaderLabels(headers);
        table->setRowCount(pvst->massSeriesCount());
        for (int r = 0; r < pvst->massSeriesCount(); ++r) {
            const PvstSeries *series = pvst->data().series.at(r);
            // Row r joins the series and the gas entry with the same index, so both lists must be
            // in the same order. An alarm property that does not exist would read as 0.
            const SingleMassCfg *entry = cfg->gases().at(r);
            QStringList cells {QString::number(series->mass), series->name,
                               QString::number(entry->property("Alarm_L").toDouble()),
                               QString::number(entry->property("Alarm_H").toDouble())};
            for (double v : series->values)
                cells << QString::number(v, 'g', 4);
            for (int c = 0; c < cells.size(); ++c)
                table->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        }
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        layout->addWidget(table);
        summary.resize(1200, 220);
        summary.show();
        // No event loop runs here, so layout and painting get their turns by hand before the
        // widgets are grabbed.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        const QPixmap top = window->grab();
        const QPixmap bottom = summary.grab();
        // The window goes on top and the summary below: at the sizes asked for, 1200 by 500 and
        // 1200 by 220, the picture is 1200 by 720. The white fill matters because a new pixmap has
        // undefined content, which would show beside the narrower part.
        QPixmap shot(qMax(top.width(), bottom.width()), top.height() + bottom.height());
        shot.fill(Qt::white);
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, top);
        painter.drawPixmap(0, top.height(), bottom);
        painter.end();
        shot.save(QDir(QString::fromLocal8Bit(argv[2])).filePath("legacy-open.png"));
        // The code of the load becomes the exit code, so 0 means that the document was imported.
        return result;
    }
    TestLegacyOpen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_legacyopen.moc"
