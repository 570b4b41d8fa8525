/*
 * Checks where SuiteFiles::dataFile() and SuiteFiles::program() look, and which place wins when
 * several hold the file. Each row gives two strings of one-letter folder keys: the folders that
 * get an empty probe file, and the one whose path must come back. The tests turn the letters into
 * folders, let place() create the probes, then compare the answer with the expected path. Qt Test
 * runs init() and cleanup() around every row, so a probe from one row cannot satisfy the next.
 */
#include "foundation/SuiteFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Where the programs find the files that ship with them. The test program
// lies in a folder of its own, so that the installed layout beside it
// (../share/vapomon, ../libexec) is the test's alone.
class TestSuiteFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void dataFileSearchOrder_data();
    void dataFileSearchOrder();
    void absolutePathIsKept();
    void programBesideOrAmongHelpers_data();
    void programBesideOrAmongHelpers();

private:
    static QString programFolder() { return QCoreApplication::applicationDirPath(); }
    // The ".." stays in this path, so the tests clean both sides before they compare them.
    static QString installedData() { return programFolder() + QStringLiteral("/../share/vapomon"); }
    static QString installedHelpers() { return programFolder() + QStringLiteral("/../libexec"); }
    QString xdgFolder(const QString &name) const { return m_xdg->filePath(name); }
    void place(const QString &folder, const QString &relativePath);

    // Null outside a running row, and the _data() functions run before init(). That is why the
    // rows carry letters and not paths from xdgFolder().
    std::unique_ptr<QTemporaryDir> m_xdg;
    // Probes beside the program and in the installed layout lie outside the temporary folder, so
    // cleanup() has to remove them one by one.
    QStringList m_placed;
};

void TestSuiteFiles::init()
{
    m_xdg = std::make_unique<QTemporaryDir>();
    QVERIFY(m_xdg->isValid());
    // The list is searched from left to right, so "first" goes before "second". Neither folder
    // exists until place() creates it.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(xdgFolder("first") + ':' + xdgFolder("second")));
}

void TestSuiteFiles::cleanup()
{
    for (const QString &path : std::as_const(m_placed))
        QFile::remove(path);
    m_placed.clear();
    m_xdg.reset();
}

void TestSuiteFiles::place(const QString &folder, const QString &relativePath)
{
    const QString path = QDir::cleanPath(folder + '/' + relativePath);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    // Opening for writing is enough to create the file; the lookup is asked for a path, not for
    // content.
    QVERIFY(file.open(QIODevice::WriteOnly));
    m_placed << path;
}

void TestSuiteFiles::dataFileSearchOrder_data()
{
    // Folders holding the file (b: beside the program, s: installed share,
    // 1 and 2: the XDG data folders), and the one that is found.
    QTest::addColumn<QString>("holders");
    // Exactly one letter, because the test reads it with found.at(0).
    QTest::addColumn<QString>("found");
    QTest::newRow("build tree") << "b"
                                << "b";
    QTest::newRow("installed") << "s"
                               << "s";
    QTest::newRow("second XDG folder") << "2"
                                       << "2";
    QTest::newRow("build tree before installed") << "bs"
                                                 << "b";
    QTest::newRow("installed before XDG") << "s12"
                                          << "s";
    // The probe in the second folder is made first, so the order of creation cannot produce the
    // expected answer.
    QTest::newRow("XDG folders in order") << "21"
                                          << "1";
    QTest::newRow("nowhere: named beside the program") << ""
                                                       << "b";
}

void TestSuiteFiles::dataFileSearchOrder()
{
    QFETCH(QString, holders);
    QFETCH(QString, found);
    // Built anew in each row, since init() gives the XDG folders a new place every time.
    const QHash<QChar, QString> folders {{'b', programFolder()},
                                         {'s', installedData()},
                                         {'1', xdgFolder("first") + "/vapomon"},
                                         {'2', xdgFolder("second") + "/vapomon"}};
    const QString name = QStringLiteral("docs/suitefiles-probe.qhc");
    for (const QChar holder : holders)
        place(folders.value(holder), name);
    QCOMPARE(QDir::cleanPath(SuiteFiles::dataFile(name)),
             QDir::cleanPath(folders.value(found.at(0)) + '/' + name));
}

// Nothing is placed at this path, so it must come back unchanged even though no file is there.
void TestSuiteFiles::absolutePathIsKept()
{
    const QString absolute = xdgFolder("elsewhere/alarm.wav");
    QCOMPARE(SuiteFiles::dataFile(absolute), absolute);
}

void TestSuiteFiles::programBesideOrAmongHelpers_data()
{
    QTest::addColumn<QString>("holders");
    QTest::addColumn<QString>("found");
    QTest::newRow("beside") << "b"
                            << "b";
    QTest::newRow("helper folder") << "h"
                                   << "h";
    // Both folders hold the program, and the one beside the caller wins.
    QTest::newRow("beside before helper folder") << "hb"
                                                 << "b";
    QTest::newRow("nowhere: named beside the program") << ""
                                                       << "b";
}

void TestSuiteFiles::programBesideOrAmongHelpers()
{
    QFETCH(QString, holders);
    QFETCH(QString, found);
    const QHash<QChar, QString> folders {{'b', programFolder()}, {'h', installedHelpers()}};
    const QString name = QStringLiteral("suitefiles-probe-help");
    for (const QChar holder : holders)
        place(folders.value(holder), name);
    QCOMPARE(QDir::cleanPath(SuiteFiles::program(name)),
             QDir::cleanPath(folders.value(found.at(0)) + '/' + name));
}

QTEST_MAIN(TestSuiteFiles)
#include "tst_suitefiles.moc"
