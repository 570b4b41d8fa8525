#include "common/ChildProcesses.h"
#include "common/DialogAnswerer.h"
#include "foundation/Assistant.h"
#include "foundation/HelpMapper.h"
#include "mainwindow/MainWindow.h"

#include "HelpViewer.h"
#include "LocalCollection.h"

#include <QHelpEngine>
#include <QHelpEngineCore>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResult>
#include <QLineEdit>
#include <QMetaEnum>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// The help viewer we ship and the help collection built for it, as the main
// program finds them in its own folder.
class TestHelpViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void collectionHasAPageForEveryTopic();
    void viewerFollowsRemoteControl();
    void viewerRefusesMissingCollection();
    void searchWorksOnCollectionItMustNotWrite();
    void mainWindowHelpKeyStartsViewer();
    void viewerEndsWhenProgramIsTerminated();

private:
    static QString folder() { return QCoreApplication::applicationDirPath(); }
    static QString collection() { return folder() + QStringLiteral("/docs/helpcollection.qhc"); }
    static QString startPage()
    {
        return QStringLiteral("qthelp://%1/doc/index.html").arg(Assistant::helpNamespace());
    }
    // The next address the viewer reports showing; empty after the time-out.
    static QString nextShown(QProcess &viewer, int timeoutMs = 20000);
};

QString TestHelpViewer::nextShown(QProcess &viewer, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!viewer.canReadLine()) {
        if (clock.elapsed() > timeoutMs || !viewer.waitForReadyRead(200)) {
            if (clock.elapsed() > timeoutMs || viewer.state() != QProcess::Running)
                return QString();
        }
    }
    return QString::fromUtf8(viewer.readLine()).trimmed();
}

void TestHelpViewer::collectionHasAPageForEveryTopic()
{
    QHelpEngineCore engine(collection());
    QVERIFY2(engine.setupData(), qPrintable(engine.error()));
    QCOMPARE(engine.registeredDocumentations(), QStringList {Assistant::helpNamespace()});

    const QMetaEnum topics = QMetaEnum::fromType<HelpMapper::HelpId>();
    for (int i = 0; i < topics.keyCount(); ++i) {
        const QString key = QString::fromLatin1(topics.key(i));
        const QList<QHelpLink> links = engine.documentsForIdentifier(key);
        QVERIFY2(links.size() == 1, qPrintable(key));
        const QUrl url = links.first().url;
        QCOMPARE(url.scheme(), QStringLiteral("qthelp"));
        QCOMPARE(url.host(), Assistant::helpNamespace());
        QVERIFY2(url.path().startsWith(QLatin1String("/doc/")), qPrintable(url.toString()));
        QUrl page = url;
        page.setFragment(QString());
        const QByteArray html = engine.fileData(page);
        QVERIFY2(!html.isEmpty(), qPrintable(url.toString()));
        // The keyword leads to its own section of the page.
        QVERIFY2(url.fragment().isEmpty()
                     || html.contains("name=\"" + url.fragment().toUtf8() + '"'),
                 qPrintable(url.toString()));
    }
    QVERIFY(!engine.fileData(QUrl(startPage())).isEmpty());
}

void TestHelpViewer::viewerFollowsRemoteControl()
{
    QProcess viewer;
    viewer.start(
        folder() + QStringLiteral("/vapomon-help"),
        {QStringLiteral("-collectionFile"), collection(), QStringLiteral("-enableRemoteControl")});
    QVERIFY(viewer.waitForStarted(30000));
    QCOMPARE(nextShown(viewer), startPage());

    viewer.write("activateIdentifier PeakTuning\n");
    QCOMPARE(
        nextShown(viewer),
        QStringLiteral("qthelp://%1/doc/service.html#PeakTuning").arg(Assistant::helpNamespace()));

    // A command may arrive in pieces; an unknown topic shows nothing new.
    viewer.write("activateIdentifier NoSuchTopic\nSetSource qthelp://");
    QVERIFY(viewer.waitForBytesWritten(5000));
    QTest::qWait(100);
    viewer.write((Assistant::helpNamespace() + QStringLiteral("/doc/plots.html\n")).toUtf8());
    QCOMPARE(nextShown(viewer),
             QStringLiteral("qthelp://%1/doc/plots.html").arg(Assistant::helpNamespace()));

    // The program that started it ended: its commands end, and so does the viewer.
    viewer.closeWriteChannel();
    QVERIFY(viewer.waitForFinished(30000));
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
}

void TestHelpViewer::viewerRefusesMissingCollection()
{
    QProcess viewer;
    viewer.start(folder() + QStringLiteral("/vapomon-help"),
                 {QStringLiteral("-collectionFile"), folder() + QStringLiteral("/docs/none.qhc"),
                  QStringLiteral("-enableRemoteControl")});
    QVERIFY(viewer.waitForFinished(30000));
    QCOMPARE(viewer.exitCode(), 1);
    QVERIFY(viewer.readAllStandardError().contains("none.qhc"));
}

// An installed collection lies in a folder the user cannot write: the viewer
// indexes a collection of its own in the cache and leaves the shipped one be.
void TestHelpViewer::searchWorksOnCollectionItMustNotWrite()
{
    QTemporaryDir shipped, cache;
    QVERIFY(shipped.isValid() && cache.isValid());
    for (const QString name : {QStringLiteral("helpcollection.qhc"), QStringLiteral("vapomon.qch")})
        QVERIFY(QFile::copy(folder() + QStringLiteral("/docs/") + name, shipped.filePath(name)));
    const QStringList shippedFiles
        = QDir(shipped.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    LocalCollection local(shipped.filePath(QStringLiteral("helpcollection.qhc")), cache.path());
    QVERIFY2(local.prepare(), qPrintable(local.error()));
    QVERIFY(local.changed());
    QVERIFY(local.filePath().startsWith(cache.path()));
    {
        QHelpEngine engine(local.filePath());
        QVERIFY2(engine.setupData(), qPrintable(engine.error()));
        HelpViewer viewer(&engine);
        QSignalSpy indexed(engine.searchEngine(), &QHelpSearchEngine::indexingFinished);
        viewer.indexDocumentation(local.changed());
        QVERIFY(indexed.wait(120000));

        // A query typed into the Search tab, as a user does.
        auto *query = viewer.findChild<QHelpSearchQueryWidget *>();
        QVERIFY(query);
        QTRY_VERIFY(query->isEnabled());
        auto *field = query->findChild<QLineEdit *>();
        QVERIFY(field);
        QSignalSpy searched(engine.searchEngine(), &QHelpSearchEngine::searchingFinished);
        field->setText(QStringLiteral("degas"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(searched.wait(60000));
        QStringList pages;
        const QHelpSearchEngine *search = engine.searchEngine();
        for (const QHelpSearchResult &result :
             search->searchResults(0, search->searchResultCount()))
            pages << result.url().path();
        QVERIFY2(pages.contains(QStringLiteral("/doc/service.html")), qPrintable(pages.join(' ')));
    }
    QCOMPARE(QDir(shipped.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             shippedFiles);

    // Unchanged documentation keeps its index; an updated file is registered anew.
    QVERIFY(local.prepare());
    QVERIFY(!local.changed());
    QFile documentation(shipped.filePath(QStringLiteral("vapomon.qch")));
    QVERIFY(documentation.open(QIODevice::ReadWrite));
    QVERIFY(documentation.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                      QFileDevice::FileModificationTime));
    documentation.close();
    QVERIFY(local.prepare());
    QVERIFY(local.changed());
}

void TestHelpViewer::mainWindowHelpKeyStartsViewer()
{
    const auto startUpDialogCloser = closeStartUpConnectDialog();
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    int argc = int(argv.size());
    auto *window = new MainWindow(argc, argv.data());
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(HelpMapper::assistant());
    QVERIFY(!HelpMapper::assistant()->isRunning());

    QTest::keyClick(window, Qt::Key_F1);
    QVERIFY(HelpMapper::assistant()->isRunning());

    // The viewer ends with the window.
    delete window;
    QVERIFY(!HelpMapper::assistant());
}

// A program ended by a signal cannot stop its help viewer; the viewer ends by
// itself when the program's end closes its standard input.
void TestHelpViewer::viewerEndsWhenProgramIsTerminated()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The helper presses F1 in the program's active window once its main
    // window shows.
    const QProcessEnvironment environment
        = programEnvironment(home.path(), QStringLiteral(PRESS_HELP_KEY_LIBRARY));
    QVERIFY(!environment.isEmpty());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(folder() + QStringLiteral("/vapomon"), QStringList());
    QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));

    qint64 viewer = 0;
    QTRY_VERIFY2_WITH_TIMEOUT((viewer = childNamed(program.processId(), "vapomon-help")) > 0,
                              "F1 started no help viewer", 60000);
    // A viewer that outlives the program is not left behind by a failed run.
    const auto endViewer = qScopeGuard([viewer] {
        if (processRuns(viewer))
            ::kill(pid_t(viewer), SIGKILL);
    });
    // The viewer's output and error channels held open here: a page or a
    // warning it writes after the program's end must not end it by SIGPIPE,
    // only its own reading of the end of its commands.
    std::vector<int> channels;
    const auto closeChannels = qScopeGuard([&channels] {
        for (int channel : channels)
            ::close(channel);
    });
    for (const char *channel : {"1", "2"}) {
        const QByteArray path = "/proc/" + QByteArray::number(viewer) + "/fd/" + channel;
        channels.push_back(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        QVERIFY(channels.back() >= 0);
    }
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QVERIFY2(program.waitForFinished(30000), "the program did not end on SIGTERM");
    QTRY_VERIFY2_WITH_TIMEOUT(!processRuns(viewer), "the help viewer outlived the program", 30000);
}

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
