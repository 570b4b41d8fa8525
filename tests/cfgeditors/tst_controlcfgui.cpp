#include "cfgeditors/ControlCfgUi.h"
#include "cfgeditors/EditorHooks.h"
#include "foundation/ArgvParser.h"
#include "foundation/Prompts.h"
#include "scan/StepConfig.h"
#include "scan/StepLimits.h"

#include "common/StandInLauncher.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Switches HYV mode by rebuilding the shared parser: on by parsing -y, off by leaving it
// destroyed, so that the next use starts without options.
void setHyvMode(bool hyv)
{
    // Destroyed in both cases, or the -y of an earlier data row would still be in force for the
    // next one.
    ArgvParser::destroyInstance();
    if (!hyv)
        return;
    // parse() takes writable char pointers, so the arguments live in byte arrays and not in string
    // literals.
    QByteArray program("vapomon"), option("-y");
    char *argv[] = {program.data(), option.data()};
    ArgvParser::instance()->parse(2, argv);
}

// A series value that means the hook is not set at all. It differs from -1, where a hook is set
// and reports that no RGA is connected.
constexpr int NoMainWindow = -2;

// A fixed-pitch font as a user sees it: every character as wide as the next.
// The font database's flag says nothing about some such fonts (Noto Sans Mono).
bool hasEqualAdvances(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QLatin1Char('M'));
    // The sample mixes letters that are narrow in a proportional font, such as i and l, with wide
    // ones such as W and #, all measured against M.
    for (const QChar c : QStringLiteral("il1.:W_ #"))
        if (!qFuzzyCompare(metrics.horizontalAdvance(c), width))
            return false;
    // A font without usable advances gives 0 for every character, which would pass the loop as
    // equal.
    return width > 0;
}

// The editor's warning that nothing opened the guide at path, closed once
// checked.
void checkNoViewerBox(const QWidget &editor, const QString &path)
{
    QMessageBox *box = nullptr;
    // The assignment inside the condition repeats the search on every poll, so box is set as soon
    // as the warning exists. A failed check returns from this helper and not from the calling
    // test, so callers use it as their last step.
    QTRY_VERIFY_WITH_TIMEOUT((box = editor.findChild<QMessageBox *>()), 10000);
    QCOMPARE(box->windowTitle(), QStringLiteral("Commands Guide"));
    QCOMPARE(box->text(),
             QStringLiteral("No application is set up to open the commands guide %1.").arg(path));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    box->close();
}

} // namespace

// The script editor: the delayed store, outside changes shown without a
// store, the store made at once when the editor goes or loses focus, and
// the command guides by the connected RGA's series and HYV mode.
class TestControlCfgUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() before and cleanup() after every test function, and for a data-driven
    // test around every row.
    void init();
    void cleanup();
    void placeholderAndFont();
    void storesOnceAfterTheLastChange();
    void outsideChangeShowsWithoutStore();
    void overlongScriptIsCut();
    void pendingTextStoredWhenEditorGoes();
    void pendingTextStoredOnFocusLoss();
    void guides_data();
    void guides();
    void missingGuide();
    void guideWithoutViewer();
    void guideLauncherFails();

private:
    // One folder serves the whole run; init() creates the guide files in it anew.
    QTemporaryDir m_guides;
    QStringList m_opened;
    // What the recording opener returns: false plays a desktop on which nothing takes the file.
    bool m_viewerTakes = true;
};

void TestControlCfgUi::init()
{
    QVERIFY(m_guides.isValid());
    // Empty files are enough, because nothing here reads a guide: the editor needs the name to
    // exist, which is what missingGuide() takes away.
    for (const char *name :
         {"MSQ100-remoteCommands.pdf", "MSQ120-remoteCommands.pdf", "HYV-remoteCommands.pdf"}) {
        QFile file(m_guides.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    m_opened.clear();
    m_viewerTakes = true;
    EditorHooks::setGuideFolder([this] { return m_guides.path(); });
    // The answer is read when the opener is called, so a test may still change m_viewerTakes after
    // init() has run.
    Prompts::setFileOpener([this](const QString &path) {
        m_opened << path;
        return m_viewerTakes;
    });
}

// Empties the hooks after every test, failed ones too. missingGuide() installs a hook that refers
// to a local folder, which must be gone before another editor asks for it.
void TestControlCfgUi::cleanup()
{
    EditorHooks::setGuideFolder({});
    Prompts::setFileOpener({});
    EditorHooks::setRgaSeries({});
    setHyvMode(false);
}

void TestControlCfgUi::placeholderAndFont()
{
    ControlCfg step;
    ControlCfgUi editor(&step, nullptr);
    auto *edit = editor.findChild<QTextEdit *>("scriptEdit");
    QVERIFY(edit->toPlainText().isEmpty());
    QVERIFY(edit->placeholderText().startsWith(QStringLiteral("# One command per line.\n")));
    QVERIFY(edit->placeholderText().endsWith(QStringLiteral("See Online Help for the full list.")));
    // On failure the message names the family the system really picked, which may differ from the
    // one requested.
    QVERIFY2(hasEqualAdvances(edit->font()), qPrintable(QFontInfo(edit->font()).family()));
    // Focus given to the editor as a whole lands in the script field.
    QCOMPARE(editor.focusProxy(), edit);
}

// Inserts ten characters about 100 ms apart, roughly a second in all. The step must still be empty
// at the end, which shows that each change restarts the delay and that it does not run from the
// first one.
void TestControlCfgUi::storesOnceAfterTheLastChange()
{
    ControlCfg step;
    ControlCfgUi editor(&step, nullptr);
    auto *edit = editor.findChild<QTextEdit *>("scriptEdit");
    QSignalSpy scriptSpy(&step, &ControlCfg::scriptChanged);
    const QString script = QStringLiteral("IDLE 12345");
    QElapsedTimer sinceLast;
    qint64 longestGap = 0;
    for (const QChar c : script) {
        // The first character has no predecessor, so there is no gap to measure yet.
        if (sinceLast.isValid())
            longestGap = std::max(longestGap, sinceLast.elapsed());
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(QString(c));
        sinceLast.start();
        QTest::qWait(100);
    }
    // On a loaded machine one gap may outlast the delay; then an earlier
    // store is right and only the final text is checked.
    if (longestGap < 600)
        QVERIFY(step.script().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(step.script(), script, 15000);
    // The wait must count from the last insertion. The bound of 700 ms lies above the 600 ms gap
    // tolerated above, so a run with steady typing cannot have stored in between.
    QVERIFY2(sinceLast.elapsed() >= 700, qPrintable(QString::number(sinceLast.elapsed())));
    // Stored without the step announcing it back.
    QCOMPARE(scriptSpy.count(), 0);
}

void TestControlCfgUi::outsideChangeShowsWithoutStore()
{
    ControlCfg step;
    step.setScript(QStringLiteral("ee 75"));
    ControlCfgUi editor(&step, nullptr);
    auto *edit = editor.findChild<QTextEdit *>("scriptEdit");
    // The timer behind the delayed store. While it is idle no store is pending, so the test needs
    // no waiting to show that nothing will be written back.
    auto *timer = editor.findChild<QTimer *>();
    QCOMPARE(edit->toPlainText(), QStringLiteral("ee 75"));
    QVERIFY(!timer->isActive());

    // The new text is compared right after this call without running the event loop, so the editor
    // has to follow the step's signal directly.
    step.setScript(QStringLiteral("# loaded\nZCMI 8"));
    QCOMPARE(edit->toPlainText(), QStringLiteral("# loaded\nZCMI 8"));
    QVERIFY(!timer->isActive());
}

// A pasted script longer than a data file holds: the step keeps the
// longest a file holds, and the editor shows what it kept.
void TestControlCfgUi::overlongScriptIsCut()
{
    ControlCfg step;
    ControlCfgUi editor(&step, nullptr);
    auto *edit = editor.findChild<QTextEdit *>("scriptEdit");
    // Builds a text of exactly the greatest length: whole 7-character lines, then # as filler.
    // With a limit of 100 that would be 14 lines, or 98 characters, and two #.
    const QString kept = QStringLiteral("IDLE 1\n").repeated(StepLimits::maxScriptLength / 7)
                             .leftJustified(StepLimits::maxScriptLength, QLatin1Char('#'));
    // The insertion is 7 characters too long, the line break included, so a correct cut removes
    // just this tail.
    edit->insertPlainText(kept + QStringLiteral("\nZCMI 8"));
    QTRY_COMPARE_WITH_TIMEOUT(step.script(), kept, 15000);
    QCOMPARE(edit->toPlainText(), kept);
}

void TestControlCfgUi::pendingTextStoredWhenEditorGoes()
{
    ControlCfg step;
    auto editor = std::make_unique<ControlCfgUi>(&step, nullptr);
    auto *edit = editor->findChild<QTextEdit *>("scriptEdit");
    edit->setPlainText(QStringLiteral("  IONIZER:FOCUS:VOLT 85  "));
    QVERIFY(step.script().isEmpty());
    // The text is still waiting for the delay here, so the destructor is what has to write it.
    editor.reset();
    // Stored as typed, blanks included.
    QCOMPARE(step.script(), QStringLiteral("  IONIZER:FOCUS:VOLT 85  "));

    // An editor outliving its step stores nothing.
    auto gone = std::make_unique<ControlCfg>();
    editor = std::make_unique<ControlCfgUi>(gone.get(), nullptr);
    editor->findChild<QTextEdit *>("scriptEdit")->setPlainText(QStringLiteral("IDLE 1"));
    // The step goes first while text is still pending. There is nothing to compare afterwards: the
    // check is that destroying the editor does not touch the dead step.
    gone.reset();
    editor.reset();
}

void TestControlCfgUi::pendingTextStoredOnFocusLoss()
{
    ControlCfg step;
    QWidget window;
    // The window owns the editor and is declared after the step, so the editor and its last store
    // go while the step still exists.
    auto *editor = new ControlCfgUi(&step, &window);
    auto *other = new QToolButton(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->move(0, 500);
    window.show();
    // Keyboard focus is given only within the active window, so the test cannot go on before the
    // window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *edit = editor->findChild<QTextEdit *>("scriptEdit");
    edit->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 10000);
    QTest::keyClicks(edit, QStringLiteral("IDLE 3"));
    QVERIFY(step.script().isEmpty());
    other->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(step.script(), QStringLiteral("IDLE 3"), 10000);
}

// opened lists the guides that the click opens directly, and menu the entries offered when there
// is a choice; a row fills at most one of them.
void TestControlCfgUi::guides_data()
{
    QTest::addColumn<int>("series");
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("menu");

    QTest::newRow("V00 normal") << 100 << false << QStringList{"MSQ100-remoteCommands.pdf"}
                                << QStringList{};
    QTest::newRow("Z20 normal") << 120 << false << QStringList{"MSQ120-remoteCommands.pdf"}
                                << QStringList{};
    // With no known series the editor falls back to the same guide as for 120.
    QTest::newRow("none connected") << -1 << false << QStringList{"MSQ120-remoteCommands.pdf"}
                                    << QStringList{};
    QTest::newRow("Z20 in HYV mode")
        << 120 << true << QStringList{}
        << QStringList{"Open RGA Commands Guide", "Open HYV Commands Guide"};
    QTest::newRow("no window, HYV mode") << NoMainWindow << true
                                         << QStringList{"HYV-remoteCommands.pdf"} << QStringList{};
    // Neither a series nor HYV mode points to a guide, so the click does nothing, and no message
    // box appears either.
    QTest::newRow("no window, normal") << NoMainWindow << false << QStringList{} << QStringList{};
}

void TestControlCfgUi::guides()
{
    QFETCH(int, series);
    QFETCH(bool, hyv);
    if (series != NoMainWindow)
        EditorHooks::setRgaSeries([series] { return series; });
    // Set before the editor is built, so the mode holds whenever the editor looks it up.
    setHyvMode(hyv);
    ControlCfgUi editor(nullptr, nullptr);
    editor.findChild<QToolButton *>("cmdGuideButton")->click();

    QFETCH(QStringList, opened);
    // The table can hold bare names only, since the temporary folder gets its path at run time.
    for (QString &name : opened)
        name = m_guides.filePath(name);
    QCOMPARE(m_opened, opened);
    QVERIFY(!editor.findChild<QMessageBox *>());
    QFETCH(QStringList, menu);
    auto *shown = editor.findChild<QMenu *>();
    QCOMPARE(bool(shown), !menu.isEmpty());
    if (!shown)
        return;
    QStringList texts;
    for (const QAction *action : shown->actions())
        texts << action->text();
    QCOMPARE(texts, menu);
    // The HYV entry comes last. Nothing was opened before in this row, so the list must hold
    // exactly this one path afterwards.
    shown->actions().last()->trigger();
    QCOMPARE(m_opened, QStringList{m_guides.filePath("HYV-remoteCommands.pdf")});
    shown->close();
}

void TestControlCfgUi::missingGuide()
{
    QTemporaryDir empty;
    EditorHooks::setGuideFolder([&empty] { return empty.path(); });
    EditorHooks::setRgaSeries([] { return 100; });
    ControlCfgUi editor(nullptr, nullptr);
    editor.findChild<QToolButton *>("cmdGuideButton")->click();
    // The recording opener is still installed, so an empty list shows that the editor looks for
    // the file before handing it over.
    QVERIFY(m_opened.isEmpty());
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = editor.findChild<QMessageBox *>()), 10000);
    QCOMPARE(box->windowTitle(), QStringLiteral("File Error"));
    QCOMPARE(box->text(), QStringLiteral("Failed to find file '%1'.")
                              .arg(empty.filePath("MSQ100-remoteCommands.pdf")));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    box->close();
}

// A desktop with no viewer for the guide shows nothing of its own: the
// editor tells it, naming the file.
void TestControlCfgUi::guideWithoutViewer()
{
    m_viewerTakes = false;
    EditorHooks::setRgaSeries([] { return 120; });
    ControlCfgUi editor(nullptr, nullptr);
    editor.findChild<QToolButton *>("cmdGuideButton")->click();
    const QString path = m_guides.filePath("MSQ120-remoteCommands.pdf");
    // The editor did hand the guide over once; the refusal is what leads to the warning.
    QCOMPARE(m_opened, QStringList {path});
    checkNoViewerBox(editor, path);
}

// The desktop's launcher is there but finds no viewer for the guide: it
// says so and exits with an error status, which the editor tells, naming
// the file.
void TestControlCfgUi::guideLauncherFails()
{
    // The script's body writes its complaint to standard error, with $1 as the file it was handed,
    // and ends with a nonzero status.
    StandInLauncher launcher("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
    QVERIFY(launcher.ready());
    // Takes out the recording opener of init(), which would otherwise accept the guide before any
    // launcher is started.
    Prompts::setFileOpener({});
    EditorHooks::setRgaSeries([] { return 120; });
    ControlCfgUi editor(nullptr, nullptr);
    editor.findChild<QToolButton *>("cmdGuideButton")->click();
    const QString path = m_guides.filePath("MSQ120-remoteCommands.pdf");
    QTRY_COMPARE_WITH_TIMEOUT(launcher.handed(), path, 10000);
    checkNoViewerBox(editor, path);
}

// Provides main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestControlCfgUi)
#include "tst_controlcfgui.moc"
