#include "foundation/Assistant.h"
#include "foundation/HelpMapper.h"
#include "foundation/Prompts.h"

#include "common/MessageCapture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// Context help against a stand-in viewer: a script in the test program's own
// folder, named like the real viewer, that records its arguments, its process
// id and every command it reads, or ends as FAKE_VIEWER_END says.
namespace {
const char *const kFakeViewer = R"(#!/bin/sh
echo $$ > "$FAKE_VIEWER_RECORD/pid"
for argument in "$@"; do printf '%s\n' "$argument"; done > "$FAKE_VIEWER_RECORD/argv"
if [ -n "$FAKE_VIEWER_IGNORE_TERM" ]; then trap '' TERM; fi
if [ -n "$FAKE_VIEWER_END" ]; then eval "$FAKE_VIEWER_END"; fi
exec cat > "$FAKE_VIEWER_RECORD/stdin"
)";

QString viewerPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vapomon-help");
}

// Counts the F1 presses that reach it.
class HelpDialog : public QDialog
{
public:
    int f1Presses = 0;
    int otherPresses = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        (event->key() == Qt::Key_F1 ? f1Presses : otherPresses)++;
        QDialog::keyPressEvent(event);
    }
};

// A window with three edits: the first watched by a help filter, the second
// registered in the topic table, the third without a topic.
struct Window
{
    QWidget window;
    QLineEdit *filtered = new QLineEdit(&window);
    QLineEdit *registered = new QLineEdit(&window);
    QLineEdit *plain = new QLineEdit(&window);

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(filtered);
        layout->addWidget(registered);
        layout->addWidget(plain);
    }

    bool activate()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // Gives the focus to each edit in turn, ending on the one without a topic.
    bool focusEachInTurn()
    {
        for (QLineEdit *edit : {filtered, registered, plain}) {
            edit->setFocus();
            if (!QTest::qWaitFor([edit] { return QApplication::focusWidget() == edit; }))
                return false;
        }
        return true;
    }
};
} // namespace

class TestContextHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void topicKeys();
    void viewerStartsOnceWithCollectionAndRemoteControl();
    void f1OnRegisteredDialogIsSentAndConsumed();
    void filterGivesBackFocusPolicyWhenDestroyedFirst();
    void focusSendsTopicsOnlyWhileViewerRuns();
    void helpContentsOpensFocusedTopicOrStartPage();
    void missingViewerGivesLaunchFailureBox();
    void viewerEndIsRead_data();
    void viewerEndIsRead();
    void destroyingAssistantEndsViewer_data();
    void destroyingAssistantEndsViewer();
    void topicLeavesTableWithItsObject();
    void nothingHappensWithoutHelpMapper();

private:
    QString record(const QString &name) const;
    QString commands() const { return record(QStringLiteral("stdin")); }

    QTemporaryDir *m_record = nullptr;
};

void TestContextHelp::init()
{
    m_record = new QTemporaryDir;
    QVERIFY(m_record->isValid());
    qputenv("FAKE_VIEWER_RECORD", QFile::encodeName(m_record->path()));
    qunsetenv("FAKE_VIEWER_IGNORE_TERM");
    qunsetenv("FAKE_VIEWER_END");
    QFile script(viewerPath());
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(kFakeViewer);
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestContextHelp::cleanup()
{
    Prompts::setCriticalMessage({});
    QFile::remove(viewerPath());
    delete m_record;
    m_record = nullptr;
}

QString TestContextHelp::record(const QString &name) const
{
    QFile file(m_record->filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readAll());
}

void TestContextHelp::topicKeys()
{
    const QMetaEnum topics = QMetaEnum::fromType<HelpMapper::HelpId>();
    QCOMPARE(topics.keyCount(), 60);
    QCOMPARE(HelpMapper::helpKey(HelpMapper::HelpId::GettingStared),
             QStringLiteral("GettingStared"));
    QCOMPARE(HelpMapper::helpKey(HelpMapper::HelpId(17)), QStringLiteral("PeakTuning"));
    QCOMPARE(HelpMapper::helpKey(HelpMapper::HelpId(59)), QStringLiteral("HyvPreferences"));
    QCOMPARE(HelpMapper::helpKey(HelpMapper::HelpId(60)), QString());
    QCOMPARE(HelpMapper::helpKey(HelpMapper::HelpId(-1)), QString());
}

void TestContextHelp::viewerStartsOnceWithCollectionAndRemoteControl()
{
    QWidget mainWindow;
    HelpMapper mapper(&mainWindow, qApp);
    HelpMapper::showHelp(HelpMapper::HelpId::PeakTuning);
    QVERIFY(HelpMapper::assistant()->isRunning());
    QTRY_COMPARE(commands(), QStringLiteral("activateIdentifier PeakTuning\n"));
    const QString argv = record(QStringLiteral("argv"));
    QCOMPARE(argv,
             QStringLiteral("-collectionFile\n%1/docs/helpcollection.qhc\n-enableRemoteControl\n")
                 .arg(QCoreApplication::applicationDirPath()));
    const QString pid = record(QStringLiteral("pid"));

    // A running viewer takes the next topic; no second viewer is started.
    HelpMapper::showHelp(HelpMapper::HelpId::Degas);
    QTRY_COMPARE(commands(),
                 QStringLiteral("activateIdentifier PeakTuning\n"
                                "activateIdentifier Degas\n"));
    QCOMPARE(record(QStringLiteral("pid")), pid);
}

void TestContextHelp::f1OnRegisteredDialogIsSentAndConsumed()
{
    QWidget mainWindow;
    HelpMapper mapper(&mainWindow, qApp);
    HelpDialog dialog;
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowContextHelpButtonHint);
    dialog.setFocusPolicy(Qt::NoFocus);
    HelpMapper::installHelpEventFilter(&dialog, HelpMapper::HelpId::PeakTuning);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog.focusPolicy(), Qt::StrongFocus);
    QVERIFY(!QFile::exists(m_record->filePath(QStringLiteral("pid"))));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_F1);
    QVERIFY(HelpMapper::assistant()->isRunning());
    QTRY_COMPARE(commands(), QStringLiteral("activateIdentifier PeakTuning\n"));
    QCOMPARE(dialog.f1Presses, 0);

    QTest::keyClick(&dialog, Qt::Key_A);
    QCOMPARE(dialog.otherPresses, 1);
}

void TestContextHelp::filterGivesBackFocusPolicyWhenDestroyedFirst()
{
    QWidget mainWindow;
    HelpMapper mapper(&mainWindow, qApp);
    HelpDialog dialog;
    dialog.setFocusPolicy(Qt::ClickFocus);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A shown window without the title-bar help button keeps showing.
    HelpMapper::installHelpEventFilter(&dialog, HelpMapper::HelpId::Degas);
    QVERIFY(dialog.isVisible());
    auto *filter = dialog.findChild<HelpEventFilter *>();
    QVERIFY(filter);
    delete filter;
    QCOMPARE(dialog.focusPolicy(), Qt::ClickFocus);

    QTest::keyClick(&dialog, Qt::Key_F1);
    QCOMPARE(dialog.f1Presses, 1);
    QVERIFY(!HelpMapper::assistant()->isRunning());
}

void TestContextHelp::focusSendsTopicsOnlyWhileViewerRuns()
{
    Window main;
    HelpMapper mapper(&main.window, qApp);
    HelpMapper::installHelpEventFilter(main.filtered, HelpMapper::HelpId::PeakTuning);
    HelpMapper::setHelpId(main.registered, HelpMapper::HelpId::MassTable);
    QVERIFY(main.activate());

    // Closed viewer: focus changes never start it.
    main.plain->setFocus();
    QVERIFY(main.focusEachInTurn());
    QTest::qWait(200);
    QVERIFY(!HelpMapper::assistant()->isRunning());
    QVERIFY(!QFile::exists(m_record->filePath(QStringLiteral("pid"))));

    // Open viewer: the topic follows the focus; a widget without one sends nothing.
    HelpMapper::showHelp(HelpMapper::HelpId::GettingStared);
    QVERIFY(main.focusEachInTurn());
    QTRY_COMPARE(commands(),
                 QStringLiteral("activateIdentifier GettingStared\n"
                                "activateIdentifier PeakTuning\n"
                                "activateIdentifier MassTable\n"));
    QTest::qWait(200);
    QCOMPARE(commands().count(QLatin1Char('\n')), 3);
}

void TestContextHelp::helpContentsOpensFocusedTopicOrStartPage()
{
    Window main;
    HelpMapper mapper(&main.window, qApp);
    HelpMapper::setHelpId(main.registered, HelpMapper::HelpId::PeakTuning);
    QVERIFY(main.activate());

    main.plain->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), main.plain);
    HelpMapper::showContextHelp();
    QTRY_COMPARE(
        commands(),
        QStringLiteral("SetSource qthelp://%1/doc/index.html\n").arg(Assistant::helpNamespace()));

    main.registered->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), main.registered);
    HelpMapper::showContextHelp();
    QTRY_VERIFY(commands().endsWith(QLatin1String("activateIdentifier PeakTuning\n")));
    // The focus change itself already sent the topic once, the viewer being open.
    QCOMPARE(commands().count(QLatin1String("activateIdentifier PeakTuning\n")), 2);
}

void TestContextHelp::missingViewerGivesLaunchFailureBox()
{
    QFile::remove(viewerPath());
    QWidget mainWindow;
    HelpMapper mapper(&mainWindow, qApp);

    // The failure box blocks; close it as a user would.
    QStringList boxes;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&boxes] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible()) {
                boxes << box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|')
                        + QString::number(box->icon());
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    closer.start(50);

    const QString expected
        = QStringLiteral("Vapomon Documentation|Unable to launch Qt Assistant (%1)|%2")
              .arg(viewerPath())
              .arg(int(QMessageBox::Critical));
    HelpMapper::showHelp(HelpMapper::HelpId::PeakTuning);
    QCOMPARE(boxes, QStringList {expected});
    // Every request tries again.
    HelpMapper::showContextHelp();
    QCOMPARE(boxes, QStringList({expected, expected}));
    QVERIFY(!HelpMapper::assistant()->isRunning());
}

void TestContextHelp::viewerEndIsRead_data()
{
    QTest::addColumn<QByteArray>("end");
    // The box's account of the end; empty when no box is due.
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("printed");

    // Its cache folder cannot be made: the viewer says so and gives up.
    QTest::newRow("cannot read the collection")
        << QByteArray("echo \"vapomon-help: cannot read $2: cannot create /home/u/.cache/"
                      "vapomon-help\" >&2; exit 1")
        << "The viewer ended with status 1. It printed:"
        << "vapomon-help: cannot read %1/docs/helpcollection.qhc: cannot create "
           "/home/u/.cache/vapomon-help";
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << "The viewer crashed."
                             << "It printed nothing.";
    // Pages of warnings before its last words: the end is kept, and only so
    // much of it.
    QTest::newRow("prints much, then fails")
        << QByteArray("i=0; while [ $i -lt 3000 ]; do echo \"warning $i\"; i=$((i+1)); done; "
                      "echo 'vapomon-help: cannot read it' >&2; exit 2")
        << "The viewer ended with status 2. It printed:"
        << "warning 2999\nvapomon-help: cannot read it";
    // Shown, then closed by the user.
    QTest::newRow("closed by the user")
        << QByteArray("read line; exit 0") << QString() << QString();
}

// The viewer's end is read: one that fails after it started, as when it
// cannot read the help collection or make its cache, is told in the launch
// failure box with how it ended and what it printed, and logged; one the
// user closes ends without a word. Either way the next request starts it
// again.
void TestContextHelp::viewerEndIsRead()
{
    QFETCH(QByteArray, end);
    QFETCH(QString, told);
    QFETCH(QString, printed);
    printed = printed.arg(QCoreApplication::applicationDirPath());
    qputenv("FAKE_VIEWER_END", end);
    QWidget mainWindow;
    HelpMapper mapper(&mainWindow, qApp);
    QStringList boxes;
    Prompts::setCriticalMessage(
        [&boxes, &mainWindow](QWidget *parent, const QString &title, const QString &text) {
            QCOMPARE(parent, &mainWindow);
            boxes << title + QLatin1Char('|') + text;
        });
    MessageCapture capture;
    HelpMapper::showHelp(HelpMapper::HelpId::PeakTuning);
    QTRY_VERIFY_WITH_TIMEOUT(!HelpMapper::assistant()->isRunning(), 20000);
    if (told.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(
            MessageCapture::contains(QtDebugMsg,
                                     QStringLiteral("The help viewer %1 ended").arg(viewerPath())),
            10000);
        QCOMPARE(boxes, QStringList());
        QVERIFY(!MessageCapture::contains(QtWarningMsg, QStringLiteral("The help viewer")));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 10000);
        const QString head = QStringLiteral("Vapomon Documentation|Unable to launch Qt "
                                            "Assistant (%1)\n\n%2")
                                 .arg(viewerPath(), told);
        QVERIFY2(boxes.first().startsWith(head), qPrintable(boxes.first()));
        QVERIFY2(boxes.first().endsWith(printed), qPrintable(boxes.first()));
        // A few kilobytes at most, however much the viewer printed.
        QVERIFY2(boxes.first().size() < head.size() + 2100, qPrintable(boxes.first()));
        QVERIFY(MessageCapture::contains(QtWarningMsg,
                                         viewerPath() + QStringLiteral(" failed: ") + told));
        QVERIFY(MessageCapture::contains(QtWarningMsg, printed));
    }

    // The next request starts the viewer anew.
    QFile::remove(m_record->filePath(QStringLiteral("pid")));
    qunsetenv("FAKE_VIEWER_END");
    HelpMapper::showHelp(HelpMapper::HelpId::Degas);
    QVERIFY(HelpMapper::assistant()->isRunning());
    QTRY_VERIFY(!record(QStringLiteral("pid")).isEmpty());
}

void TestContextHelp::destroyingAssistantEndsViewer_data()
{
    QTest::addColumn<bool>("ignoresTerm");
    QTest::newRow("viewer ends on request") << false;
    QTest::newRow("viewer ignores the request") << true;
}

void TestContextHelp::destroyingAssistantEndsViewer()
{
    QFETCH(bool, ignoresTerm);
    if (ignoresTerm)
        qputenv("FAKE_VIEWER_IGNORE_TERM", "1");
    auto *assistant = new Assistant;
    assistant->activateIdentifier(QStringLiteral("Degas"));
    QVERIFY(assistant->isRunning());
    QTRY_VERIFY(!record(QStringLiteral("pid")).isEmpty());
    QTRY_COMPARE(commands(), QStringLiteral("activateIdentifier Degas\n"));
    const pid_t pid = record(QStringLiteral("pid")).trimmed().toInt();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, 0), 0);

    QElapsedTimer clock;
    clock.start();
    delete assistant;
    const qint64 elapsed = clock.elapsed();
    // Gone and reaped: no process of that id is left.
    QCOMPARE(::kill(pid, 0), -1);
    if (ignoresTerm)
        QVERIFY2(elapsed >= 2900 && elapsed < 6000, qPrintable(QString::number(elapsed)));
    else
        QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

void TestContextHelp::topicLeavesTableWithItsObject()
{
    QWidget mainWindow;
    HelpMapper mapper(&mainWindow, qApp);
    auto *first = new QWidget;
    auto *second = new QWidget;
    HelpMapper::setHelpId(first, HelpMapper::HelpId::PeakTuning);
    HelpMapper::setHelpId(first, HelpMapper::HelpId::Degas);
    HelpMapper::setHelpId(second, HelpMapper::HelpId::Terminal);
    QCOMPARE(HelpMapper::helpIdOf(first), QStringLiteral("Degas"));

    // A widget that dies without removing its topic takes it along, so that
    // a new widget at the same address starts without one.
    const QObject *address = first;
    delete first;
    QCOMPARE(HelpMapper::helpIdOf(address), QString());
    QCOMPARE(HelpMapper::helpIdOf(second), QStringLiteral("Terminal"));

    HelpMapper::removeHelpId(second);
    QCOMPARE(HelpMapper::helpIdOf(second), QString());
    delete second;
}

void TestContextHelp::nothingHappensWithoutHelpMapper()
{
    QWidget widget;
    {
        QWidget mainWindow;
        HelpMapper mapper(&mainWindow, qApp);
        HelpMapper::showHelp(HelpMapper::HelpId::Degas);
        QVERIFY(HelpMapper::assistant()->isRunning());
        QTRY_VERIFY(!record(QStringLiteral("pid")).isEmpty());
    }
    // The mapper's end took the viewer with it.
    QVERIFY(!HelpMapper::assistant());
    QCOMPARE(::kill(record(QStringLiteral("pid")).trimmed().toInt(), 0), -1);

    QFile::remove(m_record->filePath(QStringLiteral("pid")));
    HelpMapper::showHelp(HelpMapper::HelpId::Degas);
    HelpMapper::showContextHelp();
    HelpMapper::installHelpEventFilter(&widget, HelpMapper::HelpId::Degas);
    QVERIFY(!widget.findChild<HelpEventFilter *>());
    // The table still takes entries.
    HelpMapper::setHelpId(&widget, HelpMapper::HelpId::Uds);
    QCOMPARE(HelpMapper::helpIdOf(&widget), QStringLiteral("Uds"));
    QTest::qWait(200);
    QVERIFY(!QFile::exists(m_record->filePath(QStringLiteral("pid"))));
}

QTEST_MAIN(TestContextHelp)
#include "tst_contexthelp.moc"
