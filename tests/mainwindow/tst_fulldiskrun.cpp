// A run through the main window into a data folder that fills up: the
// program runs as a child process whose files may not grow past a limit
// (RLIMIT_FSIZE, as on a full disk), connected to the simulator on a
// thread, with endless cycles of a short analog step. The user is told once
// that the data file could not be written and how many cycles it keeps; the
// file opens afterwards with exactly those cycles.
#include "ConnectedWindow.h"

#include "DialogHooks.h"
#include "VoidPlot.h"
#include "common/MessageCapture.h"
#include "foundation/Preferences.h"
#include "scan/FileManager.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewFileManager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// What the child reports, one "key value" per line.
QMap<QString, QString> reportOf(const QByteArray &output)
{
    QMap<QString, QString> report;
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const int blank = text.indexOf(QLatin1Char(' '));
        if (blank > 0)
            report.insert(text.left(blank), text.mid(blank + 1));
    }
    return report;
}

} // namespace

class TestFullDiskRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullDiskIsToldOnceAndTheFileKeepsItsCycles();
    void fullDiskBoxComesAbovePlotSettings();
};

namespace {

// Runs the child under the file-size limit; its report, empty when it failed.
QMap<QString, QString> runChild(const QString &folder, const QStringList &extra = {})
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList {QStringLiteral("--run-under-limit"), folder, QStringLiteral("32768")}
                    + extra);
    if (!child.waitForStarted(30000) || !child.waitForFinished(280000) || child.exitCode() != 0) {
        qWarning().noquote() << child.readAllStandardOutput()
                             << child.readAllStandardError().right(4000);
        return {};
    }
    return reportOf(child.readAllStandardOutput());
}

} // namespace

void TestFullDiskRun::fullDiskIsToldOnceAndTheFileKeepsItsCycles()
{
#ifdef Q_OS_UNIX
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run-under-limit"), folder.path(), QStringLiteral("32768")});
    QVERIFY(child.waitForStarted(30000));
    QVERIFY2(child.waitForFinished(280000), child.readAllStandardError().right(4000).constData());
    const QByteArray output = child.readAllStandardOutput();
    QVERIFY2(child.exitCode() == 0,
             (output + child.readAllStandardError().right(4000)).constData());
    const QMap<QString, QString> report = reportOf(output);

    const QString path = report.value(QStringLiteral("FILE"));
    const int cycles = report.value(QStringLiteral("CYCLES")).toInt();
    QVERIFY2(QFileInfo(path).isFile(), output.constData());
    QVERIFY(cycles > 0);
    // One box and one log line, naming the file and the cycles it keeps;
    // later cycles added nothing to the file.
    QCOMPARE(report.value(QStringLiteral("BOXES")), QStringLiteral("1"));
    QCOMPARE(report.value(QStringLiteral("LOGGED")), QStringLiteral("1"));
    const QString box = report.value(QStringLiteral("BOX"));
    QVERIFY2(box.startsWith(QStringLiteral("Error: Failed to write to data file %1: ").arg(path))
                 && box.contains(QStringLiteral("The file keeps the %1 cycles").arg(cycles)),
             qPrintable(box));
    QCOMPARE(report.value(QStringLiteral("GREW")), QStringLiteral("0"));

    // The file opens with every cycle it was told to keep.
    OpenedRun run;
    QCOMPARE(openRunFile(path, 0, run), 0);
    QCOMPARE(run.recordCount, cycles);
    auto *analog = qobject_cast<SpectrumStepData *>(run.steps.first());
    QVERIFY(analog);
    QCOMPARE(analog->lastScan()->values.size(), analog->pointsPerScan());
    // No empty view file beside it.
    const QString view = ViewFileManager::viewFilePath(path);
    if (QFileInfo::exists(view)) {
        QJsonObject json;
        QCOMPARE(ViewFileManager::readJsonFile(view, json), 0);
        QVERIFY(json.contains(QStringLiteral("dockWidgets")));
    }
    qInfo().noquote() << "Full-disk run:" << cycles << "cycles in" << path << "- box:" << box;
#else
    QSKIP("needs RLIMIT_FSIZE");
#endif
}

// The disk fills while the user works in Plot Settings: the box comes above
// the dialog, where it can be read and answered, and stays open when the
// dialog closes.
void TestFullDiskRun::fullDiskBoxComesAbovePlotSettings()
{
#ifdef Q_OS_UNIX
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QMap<QString, QString> report
        = runChild(folder.path(), {QStringLiteral("--plot-settings-open")});
    QVERIFY(!report.isEmpty());
    QCOMPARE(report.value(QStringLiteral("BOXES")), QStringLiteral("1"));
    QCOMPARE(report.value(QStringLiteral("OVER")), QStringLiteral("Plot Settings"));
    QCOMPARE(report.value(QStringLiteral("AFTER")), QStringLiteral("MainWindow"));
#else
    QSKIP("needs RLIMIT_FSIZE");
#endif
}

#ifdef Q_OS_UNIX
// The child: the program's window under a file-size limit.
static int runUnderLimit(int argc, char **argv)
{
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    const rlim_t limit = rlim_t(QByteArray(argv[3]).toLongLong());
    rlimit fileSize {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        return 3;
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    MessageCapture messages;
    ConnectedWindow session;
    if (!session.started() || !session.connectSimulator())
        return 4;
    MainWindow *window = session.window.get();
    // With --plot-settings-open the step's Plot Settings is open, modal, when
    // the disk fills; the child notes whose window the box is, then closes it.
    const bool plotSettings = argc > 4 && qstrcmp(argv[4], "--plot-settings-open") == 0;
    QString over, after;
    Graphora::setDialogRunner([&](QDialog *dialog) {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        QTest::qWaitFor([&session] { return !session.boxes().isEmpty(); }, 200000);
        if (!session.boxes().isEmpty())
            over = session.boxes().first()->parentWidget()->window()->windowTitle();
        dialog->hide();
        if (!session.boxes().isEmpty())
            after = session.boxes().first()->parentWidget()->window()->objectName();
        return int(QDialog::Rejected);
    });
    // Under Xvfb, FULL_DISK_SHOTS=<folder> keeps a picture of the screen with the box.
    const QString shots = qEnvironmentVariable("FULL_DISK_SHOTS");
    if (!shots.isEmpty())
        window->showMaximized();
    Pref::RgaData &prefs = window->preferences()->rgaData;
    prefs.fileLocation = folder;
    prefs.autoSave.enabled = true;
    prefs.autoSave.fileNameOption = SW::UserDefined;
    if (!session.startRun())
        return 5;
    if (plotSettings) {
        VoidPlot *plot = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    for (VoidPlot *candidate : window->findChildren<VoidPlot *>()) {
                        if (candidate->isVisible())
                            plot = candidate;
                    }
                    return plot != nullptr;
                },
                20000))
            return 9;
        QMetaObject::invokeMethod(plot, "editPlotSetting", Qt::QueuedConnection);
    }
    FileManager *files = window->fileManager();
    if (!QTest::qWaitFor([&session] { return !session.boxes().isEmpty(); }, 200000))
        return 6;
    if (!shots.isEmpty()) {
        QTest::qWait(500);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QDir(shots).filePath(QStringLiteral("full-disk-box.png")));
    }
    // The run goes on; the file takes nothing more.
    const qint64 size = QFileInfo(files->dataFileName()).size();
    ScanDataManager *data = window->scanDataManager();
    const int cycle = data->cycleCount();
    if (!QTest::qWaitFor([&] { return data->cycleCount() >= cycle + 3; }, 60000))
        return 7;
    const bool grew = QFileInfo(files->dataFileName()).size() != size;
    window->configurationManager()->stop();
    if (!session.waitForIdle())
        return 8;
    int logged = 0;
    for (const auto &message : MessageCapture::messages())
        logged += message.first == QtCriticalMsg
            && message.second.startsWith(QLatin1String("Failed to write to data file"));
    const QList<QMessageBox *> boxes = session.boxes();
    const QString box = boxes.first()->windowTitle() + QStringLiteral(": ")
        + boxes.first()->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::printf("FILE %s\nCYCLES %d\nBOXES %d\nBOX %s\nLOGGED %d\nGREW %d\nOVER %s\nAFTER %s\n",
                qPrintable(files->dataFileName()), files->recordsWritten(), int(boxes.size()),
                qPrintable(box), logged, int(grew), qPrintable(over), qPrintable(after));
    Graphora::setDialogRunner({});
    std::fflush(stdout);
    return 0;
}
#endif

int main(int argc, char **argv)
{
#ifdef Q_OS_UNIX
    if (argc >= 4 && qstrcmp(argv[1], "--run-under-limit") == 0)
        return runUnderLimit(argc, argv);
#endif
    QApplication app(argc, argv);
    TestFullDiskRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldiskrun.moc"
