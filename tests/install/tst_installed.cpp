#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHelpEngineCore>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "common/ChildProcesses.h"

// The suite installed into a prefix (by the install_suite fixture): its
// layout, and the installed program started offscreen with nothing of the
// build tree to lean on.
class TestInstalled : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void noBuildFolderInInstalledFiles();
    void copyrightCoversCarriedLibraries();
    void firstStartInstallsDefaultsAndHelpKeyOpensCollection();

private:
    // The slash is joined to the macro at compile time, so callers pass paths without a leading
    // one.
    static QString installed(const QString &path)
    {
        return QStringLiteral(INSTALL_PREFIX "/") + path;
    }
};

void TestInstalled::layout_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path :
         {"bin/vapomon", "bin/echolab", "bin/echolite", "libexec/vapomon-help",
          "share/vapomon/rgacfg.ini", "share/vapomon/gaslib.json", "share/vapomon/audio/alarm.wav",
          "share/vapomon/docs/helpcollection.qhc", "share/vapomon/docs/vapomon.qch",
          "share/vapomon/docs/pdf/MSQ120-remoteCommands.pdf",
          "share/applications/com.velmora.vapomon.desktop",
          "share/applications/com.velmora.vapomon.hyv.desktop",
          "share/icons/hicolor/scalable/apps/com.velmora.vapomon.svg",
          "share/metainfo/com.velmora.vapomon.metainfo.xml", "share/doc/vapomon/copyright"})
        QTest::newRow(path) << QString::fromLatin1(path);
    // The libraries are the suite's own, beside no other program's.
    const QDir libraries(installed(QStringLiteral("lib/vapomon")));
    for (const QString &name :
         {QStringLiteral("libgraphora.so.*"), QStringLiteral("libtessel.so.*")}) {
        // QDir counts a dangling link as a system file, so System lists it here and layout() then
        // fails on it, because exists() follows links. With no match the pattern itself becomes
        // the path, and the row fails under a telling name instead of vanishing.
        const QStringList found = libraries.entryList({name}, QDir::Files | QDir::System);
        QTest::newRow(qPrintable(name))
            << (found.isEmpty() ? QStringLiteral("lib/vapomon/") + name
                                : QStringLiteral("lib/vapomon/") + found.first());
    }
}

void TestInstalled::layout()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo::exists(installed(path)), qPrintable(installed(path)));
}

// Neither the checkout nor the build folder may be named by what ships:
// not in a program's search path for libraries, nor in a log line's origin.
void TestInstalled::noBuildFolderInInstalledFiles()
{
    const QStringList buildFolders = QStringLiteral(BUILD_FOLDERS).split(QLatin1Char('|'));
    // Links are skipped, so a library reached by several names is read once, under its real one.
    QDirIterator files(QStringLiteral(INSTALL_PREFIX), QDir::Files | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    int checked = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const QString &folder : buildFolders)
            QVERIFY2(!bytes.contains(QFile::encodeName(folder)),
                     qPrintable(file.fileName() + " names " + folder));
        ++checked;
    }
    // With a missing prefix the loop would run over nothing and pass, so at least eleven files
    // must have been read.
    QVERIFY(checked > 10);
}

// A library the suite carries that is not its own ships with its notice and
// licence in the copyright file.
void TestInstalled::copyrightCoversCarriedLibraries()
{
    QFile copyright(installed(QStringLiteral("share/doc/vapomon/copyright")));
    QVERIFY(copyright.open(QIODevice::ReadOnly));
    const QByteArray text = copyright.readAll();
    QVERIFY(text.contains("Copyright (c) Velmora."));
    const QStringList libraries
        = QDir(installed(QStringLiteral("lib/vapomon"))).entryList(QDir::Files | QDir::System);
    // If the folder holds only the suite's own libraries, no further notice is asked for.
    for (const QString &library : libraries) {
        if (library.startsWith(QLatin1String("libgraphora.so"))
            || library.startsWith(QLatin1String("libtessel.so")))
            continue;
        // Qwt is the one foreign library accepted here. Another one fails until it gets a branch
        // with the notices it needs.
        QVERIFY2(library.startsWith(QLatin1String("libqwt.so")),
                 qPrintable(library + " is carried without its licence"));
        QVERIFY(text.contains("Copyright (C) 2002   Uwe Rathmann"));
        QVERIFY(text.contains("Qwt License\n                           Version 1.0"));
        QVERIFY(text.contains("/usr/share/common-licenses/LGPL-2.1"));
    }
}

void TestInstalled::firstStartInstallsDefaultsAndHelpKeyOpensCollection()
{
    // Declared before the process: on an early return the QProcess is destroyed first and kills a
    // program still running, and only then is its home folder removed.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment
        = programEnvironment(home.path(), QStringLiteral(PRESS_HELP_KEY_LIBRARY));
    QVERIFY(!environment.isEmpty());
    // Only the name is settled here. If the file existed already, the preloaded library would
    // close the window one tick after pressing F1, before the checks below had run.
    const QString doneFile = home.filePath(QStringLiteral("done"));
    environment.insert(QStringLiteral("VAPOMON_TEST_DONE_FILE"), doneFile);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Started from elsewhere, as a desktop starts it.
    program.setWorkingDirectory(home.path());
    program.start(installed(QStringLiteral("bin/vapomon")), QStringList());
    QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));

    // The defaults reach the user's data folder on the first start.
    const QString userData = home.filePath(QStringLiteral("XDG_DATA_HOME/KVB/Vapomon"));
    for (const QString name : {QStringLiteral("rgacfg.ini"), QStringLiteral("gaslib.json")}) {
        const QString copy = userData + QLatin1Char('/') + name;
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(copy), qPrintable(copy), 60000);
        QFile shipped(installed(QStringLiteral("share/vapomon/") + name));
        QFile copied(copy);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        // The name can appear while the copy is still being written, so the sizes must agree
        // before the contents are compared.
        QTRY_VERIFY_WITH_TIMEOUT(copied.size() == shipped.size(), 10000);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), shipped.readAll());
    }

    // F1 started the installed viewer on the installed collection: its own
    // collection in the user's cache registers the installed documentation.
    const QString viewerCollection
        = home.filePath(QStringLiteral("XDG_CACHE_HOME/vapomon-help/helpcollection.qhc"));
    const QString installedDocumentation
        = QFileInfo(installed(QStringLiteral("share/vapomon/docs/vapomon.qch")))
              .canonicalFilePath();
    // Gives an empty string until the viewer's collection exists and has documentation registered,
    // which keeps the timed comparison below polling. Each call opens a new engine, so it sees
    // what the viewer has written since the last one.
    const auto registeredDocumentation = [&viewerCollection] {
        if (!QFileInfo::exists(viewerCollection))
            return QString();
        QHelpEngineCore engine(viewerCollection);
        // Has to come before setupData(), which opens the collection, so that the test does not
        // write to a file the running viewer uses.
        engine.setReadOnly(true);
        if (!engine.setupData() || engine.registeredDocumentations().isEmpty())
            return QString();
        const QString name = engine.registeredDocumentations().first();
        return QFileInfo(engine.documentationFileName(name)).canonicalFilePath();
    };
    QTRY_COMPARE_WITH_TIMEOUT(registeredDocumentation(), installedDocumentation, 60000);
    // Looked up while the program still runs: once it ends, a surviving viewer would no longer be
    // its child.
    const qint64 viewer = childNamed(program.processId(), "vapomon-help");
    QVERIFY(viewer > 0);

    // Creating the file is the whole signal, as the library tests only for its existence. On a
    // following tick it rejects open dialogs and closes the main window.
    QFile done(doneFile);
    QVERIFY(done.open(QIODevice::WriteOnly));
    done.close();
    QVERIFY2(program.waitForFinished(60000), "the program did not end after its window closed");
    // Comes before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(!processRuns(viewer), "the help viewer outlived the program", 30000);

    const QDir logFolder(home.filePath(QStringLiteral("tmp/Vapomon")));
    const QStringList logs = logFolder.entryList(QDir::Files);
    // The home is new, so this one run must account for the single log.
    QCOMPARE(logs.size(), 1);
    QFile log(logFolder.filePath(logs.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    QVERIFY2(!logText.contains("Failed to copy"), logText.constData());
    QVERIFY2(!logText.contains("Unable to launch"), logText.constData());
}

QTEST_MAIN(TestInstalled)
#include "tst_installed.moc"
