#include "common/MessageCapture.h"
#include "foundation/Alert.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "foundation/WaitDialog.h"
#include "foundation/WorkProgress.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWindow>
#include <QtTest>

Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {
using AlertFunction = void (*)(QWidget *, const QString &, const QString &, const QString &);
using CheckBoxFunction = void (*)(QWidget *, const QString &, const QString &, const QString &,
                                  const QString &, Qt::CheckState, Alert::CheckBoxCallback);

// What the check-box callback was called with, box by box.
QStringList s_callbackCalls;

void recordCallback(QObject *object)
{
    auto *box = qobject_cast<QMessageBox *>(object);
    const bool ticked = box && box->checkBox() && box->checkBox()->isChecked();
    s_callbackCalls << object->objectName()
            + (ticked ? QStringLiteral(":ticked") : QStringLiteral(":clear"));
}

QList<QMessageBox *> boxesOf(const QWidget *parent)
{
    return parent->findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly);
}

int warningLines(const QString &text)
{
    int count = 0;
    for (const auto &message : MessageCapture::messages())
        count += message.first == QtWarningMsg && message.second == text;
    return count;
}

// The time-out lines; the headless platform adds notes of its own.
int timeoutLines()
{
    int count = 0;
    for (const auto &message : MessageCapture::messages())
        count += message.second.startsWith(QLatin1String("Progress dialog box:"));
    return count;
}
} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void progressTimesOutOnSchedule_data();
    void progressTimesOutOnSchedule();
    void progressTimeoutShowsWarningBox();
    void progressRestartsAndKeepsCallerSettings();
    void progressIgnoresEscapeAndIdleStop();

    void alertBoxesLeaveTheirWindowUsableAndDeleteThemselves_data();
    void alertBoxesLeaveTheirWindowUsableAndDeleteThemselves();
    void checkBoxCallbackRunsOnlyOnAccept_data();
    void checkBoxCallbackRunsOnlyOnAccept();
    void alertBoxComesAboveTheModalDialogAndOutlastsIt();
    void selfClosingBoxLivesItsSeconds();
    void selfClosingBoxClosedEarlyTakesItsTimer();

    void waitDialogForm();
    void waitDialogReturnsWhereItWasMoved();
    void waitDialogStaysAboveItsWindow();

    void longWorkShowsItsProgressAndHoldsTheRest();
    void longWorkProgressStaysAboveTheSavingWindow_data();
    void longWorkProgressStaysAboveTheSavingWindow();

private:
    bool parentTakesClicks();

    QWidget *m_parent = nullptr;
};

// A click on the window under a box, through the window system as a user's
// click comes, reaches the window's button: nothing blocks it.
bool TestDialogs::parentTakesClicks()
{
    QPushButton button(QStringLiteral("Go on"), m_parent);
    button.move(10, 10);
    button.show();
    QSignalSpy clicked(&button, &QPushButton::clicked);
    const QPoint centre = button.mapTo(m_parent, button.rect().center());
    QTest::mouseClick(m_parent->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    return clicked.size() == 1;
}

void TestDialogs::init()
{
    s_callbackCalls.clear();
    m_parent = new QWidget;
    m_parent->resize(600, 400);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent));
}

void TestDialogs::cleanup()
{
    delete m_parent;
    m_parent = nullptr;
}

void TestDialogs::progressTimesOutOnSchedule_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("maximum");
    QTest::newRow("0 s: the first tick times out") << 0 << 0;
    QTest::newRow("1 s") << 1 << 4;
    QTest::newRow("2 s") << 2 << 8;
}

void TestDialogs::progressTimesOutOnSchedule()
{
    QFETCH(int, seconds);
    QFETCH(int, maximum);
    ProgressDialog dialog(m_parent);
    dialog.showTimeoutMessage = false;
    MessageCapture capture;

    QElapsedTimer clock;
    clock.start();
    dialog.start(QStringLiteral("Waiting for the RGA"), seconds);
    QCOMPARE(dialog.progressBar()->maximum(), maximum);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isRunning());

    // One tick every 250 ms fills the bar; the tick after the full bar times out.
    const qint64 expected = (4 * seconds + 1) * 250;
    int highest = 0;
    while (dialog.isRunning() && clock.elapsed() < expected + 10000) {
        highest = qMax(highest, dialog.progressBar()->value());
        QTest::qWait(5);
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(!dialog.isRunning(), "the time-out never came");
    QVERIFY2(
        elapsed >= expected * 9 / 10,
        qPrintable(
            QStringLiteral("timed out after %1 ms, expected %2 ms").arg(elapsed).arg(expected)));
    QVERIFY2(
        elapsed <= expected + 2000,
        qPrintable(
            QStringLiteral("timed out after %1 ms, expected %2 ms").arg(elapsed).arg(expected)));
    QCOMPARE(highest, maximum);
    QVERIFY(!dialog.isVisible());

    QCOMPARE(warningLines(QStringLiteral("Progress dialog box: The request is timed out.")), 1);
    QCOMPARE(timeoutLines(), 1);
    QVERIFY(dialog.findChildren<QMessageBox *>().isEmpty());
}

void TestDialogs::progressTimeoutShowsWarningBox()
{
    ProgressDialog dialog(m_parent);
    MessageCapture capture;
    dialog.start(QStringLiteral("Connecting"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.findChildren<QMessageBox *>().isEmpty(), 10000);
    QVERIFY(!dialog.isRunning());
    QVERIFY(!dialog.isVisible());

    QMessageBox *box = dialog.findChildren<QMessageBox *>().first();
    QCOMPARE(box->windowTitle(), QStringLiteral("Timeout"));
    QCOMPARE(box->text(), QStringLiteral("The request is timed out."));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QVERIFY(box->isVisible());
    QCOMPARE(timeoutLines(), 0);
}

void TestDialogs::progressRestartsAndKeepsCallerSettings()
{
    ProgressDialog dialog(m_parent);
    dialog.showTimeoutMessage = false;
    dialog.timeoutMessage = QStringLiteral("Reset RGA");
    dialog.start(QStringLiteral("Resetting..."), 30);
    QCOMPARE(dialog.progressBar()->format(), QStringLiteral("Resetting... - %p%"));
    QVERIFY(dialog.isModal());
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.progressBar()->value() >= 2, 10000);

    // A new request while one runs counts from the start with its own length.
    MessageCapture capture;
    dialog.start(QStringLiteral("Next"), 0);
    QCOMPARE(dialog.progressBar()->value(), 0);
    QCOMPARE(dialog.progressBar()->maximum(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isRunning(), 10000);
    // The caller's settings hold for the next request too.
    QCOMPARE(warningLines(QStringLiteral("Progress dialog box: Reset RGA")), 1);
    QVERIFY(dialog.findChildren<QMessageBox *>().isEmpty());
}

void TestDialogs::progressIgnoresEscapeAndIdleStop()
{
    ProgressDialog dialog(m_parent);
    MessageCapture capture;

    dialog.stop();
    QVERIFY(!dialog.isRunning());
    QVERIFY(!dialog.isVisible());

    dialog.start(QStringLiteral("Connecting"), 30);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isRunning());
    dialog.reject();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isRunning());

    // An answer in time: no time-out follows.
    dialog.start(QStringLiteral("Connecting"), 0);
    dialog.stop();
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.isRunning());
    dialog.stop();
    QTest::qWait(600);
    QVERIFY(dialog.findChildren<QMessageBox *>().isEmpty());
    QCOMPARE(timeoutLines(), 0);
}

void TestDialogs::alertBoxesLeaveTheirWindowUsableAndDeleteThemselves_data()
{
    QTest::addColumn<quintptr>("function");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QString>("objectName");
    auto row = [](const char *name, AlertFunction function, QMessageBox::Icon icon,
                  const QString &objectName) {
        QTest::newRow(name) << reinterpret_cast<quintptr>(function) << icon << objectName;
    };
    row("information", &Alert::information, QMessageBox::Information, QString());
    row("warning named", &Alert::warning, QMessageBox::Warning, QStringLiteral("LinkLost"));
    row("critical", &Alert::critical, QMessageBox::Critical, QString());
}

void TestDialogs::alertBoxesLeaveTheirWindowUsableAndDeleteThemselves()
{
    QFETCH(quintptr, function);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QString, objectName);

    reinterpret_cast<AlertFunction>(function)(m_parent, QStringLiteral("Title"),
                                              QStringLiteral("Text"), objectName);
    // Back here with the box still open: the call did not wait for the user.
    QCOMPARE(boxesOf(m_parent).size(), 1);
    QPointer<QMessageBox> box = boxesOf(m_parent).first();
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(parentTakesClicks());
    QCOMPARE(box->windowTitle(), QStringLiteral("Title"));
    QCOMPARE(box->text(), QStringLiteral("Text"));
    QCOMPARE(box->icon(), icon);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->objectName(), objectName);

    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(box.isNull());
}

// A box raised on the window while a modal dialog is open (a run's write, an
// instrument's report) comes above the dialog and takes the user's clicks;
// closing the dialog does not take the box with it: the box stays open
// where it stood, on its window again.
void TestDialogs::alertBoxComesAboveTheModalDialogAndOutlastsIt()
{
    QPointer<QDialog> dialog = new QDialog(m_parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    Alert::warningWithCheckBox(m_parent, QStringLiteral("Error"), QStringLiteral("Disk full."),
                               QStringLiteral("DiskFull"), QStringLiteral("Tell me later"),
                               Qt::Unchecked, &recordCallback);
    QPointer<QMessageBox> box = m_parent->findChild<QMessageBox *>(QStringLiteral("DiskFull"));
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), dialog.data());
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // A click through the window system, as the user's comes, reaches the box.
    QCheckBox *check = box->checkBox();
    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      check->mapTo(box, QPoint(8, check->height() / 2)));
    QVERIFY(check->isChecked());

    const QPoint at = box->pos();
    dialog->accept();
    delete dialog;
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->parentWidget(), m_parent);
    QCOMPARE(box->pos(), at);
    QVERIFY(box->checkBox()->isChecked());
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(box.isNull());
    QCOMPARE(s_callbackCalls, QStringList(QStringLiteral("DiskFull:ticked")));
}

void TestDialogs::checkBoxCallbackRunsOnlyOnAccept_data()
{
    QTest::addColumn<quintptr>("function");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<Qt::CheckState>("checkState");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("calls");
    auto row = [](const char *name, CheckBoxFunction function, QMessageBox::Icon icon,
                  Qt::CheckState state, bool accept, const QStringList &calls) {
        QTest::newRow(name) << reinterpret_cast<quintptr>(function) << icon << state << accept
                            << calls;
    };
    const QString name = QStringLiteral("Notification/HideHyvNotesOnLaunch");
    row("information, accepted ticked", &Alert::informationWithCheckBox, QMessageBox::Information,
        Qt::Checked, true, {name + ":ticked"});
    row("warning, accepted clear", &Alert::warningWithCheckBox, QMessageBox::Warning, Qt::Unchecked,
        true, {name + ":clear"});
    row("critical, closed ticked", &Alert::criticalWithCheckBox, QMessageBox::Critical, Qt::Checked,
        false, {});
}

void TestDialogs::checkBoxCallbackRunsOnlyOnAccept()
{
    QFETCH(quintptr, function);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(Qt::CheckState, checkState);
    QFETCH(bool, accept);
    QFETCH(QStringList, calls);

    const QString name = QStringLiteral("Notification/HideHyvNotesOnLaunch");
    reinterpret_cast<CheckBoxFunction>(function)(
        m_parent, QStringLiteral("Notes"), QStringLiteral("Read the notes."), name,
        QStringLiteral("Do not show again"), checkState, &recordCallback);
    QCOMPARE(boxesOf(m_parent).size(), 1);
    QPointer<QMessageBox> box = boxesOf(m_parent).first();
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(parentTakesClicks());
    QCOMPARE(box->icon(), icon);
    QCOMPARE(box->objectName(), name);
    QVERIFY(box->checkBox());
    QCOMPARE(box->checkBox()->text(), QStringLiteral("Do not show again"));
    QCOMPARE(box->checkBox()->checkState(), checkState);
    QPointer<QCheckBox> checkBox = box->checkBox();

    if (accept)
        box->button(QMessageBox::Ok)->click();
    else
        box->close();
    QTRY_VERIFY(box.isNull());
    QVERIFY(checkBox.isNull());
    QCOMPARE(s_callbackCalls, calls);
}

void TestDialogs::selfClosingBoxLivesItsSeconds()
{
    QElapsedTimer clock;
    clock.start();
    Alert::selfClosingInformation(m_parent, QStringLiteral("Saved"), QStringLiteral("Done."), 1,
                                  QStringLiteral("saved"));
    QCOMPARE(boxesOf(m_parent).size(), 1);
    QPointer<QMessageBox> box = boxesOf(m_parent).first();
    QCOMPARE(box->windowTitle(), QStringLiteral("(Self-Closed) Saved"));
    QCOMPARE(box->icon(), QMessageBox::Information);
    QCOMPARE(box->objectName(), QStringLiteral("saved"));
    QCOMPARE(box->windowModality(), Qt::NonModal);

    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 10000);
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
}

void TestDialogs::selfClosingBoxClosedEarlyTakesItsTimer()
{
    Alert::selfClosingInformation(m_parent, QStringLiteral("Saved"), QStringLiteral("Done."), 3);
    QPointer<QMessageBox> box = boxesOf(m_parent).first();
    QCOMPARE(box->objectName(), QString());
    QPointer<QTimer> timer = box->findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 3000);

    box->close();
    QTRY_VERIFY(box.isNull());
    QVERIFY(timer.isNull());
}

void TestDialogs::waitDialogForm()
{
    WaitDialog silent(m_parent);
    QCOMPARE(silent.objectName(), QStringLiteral("waitDialog"));
    QCOMPARE(silent.windowTitle(), QStringLiteral(" "));
    QCOMPARE(silent.messageLabel()->text(), QStringLiteral("Waiting..."));
    // A title bar with a close button only (Qt adds the title and menu hints
    // that a close button implies).
    const Qt::WindowFlags flags = silent.windowFlags();
    QCOMPARE(flags & 0xA000001, Qt::WindowFlags(0xA000001));
    QVERIFY(!(flags & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
    QVERIFY(!silent.isModal());
    QCOMPARE(silent.minimumSize(), QSize(200, 50));

    WaitDialog dialog(m_parent, QStringLiteral("Reading the library..."));
    QCOMPARE(dialog.messageLabel()->text(), QStringLiteral("Reading the library..."));
    dialog.setText(QStringLiteral("Almost there"));
    QCOMPARE(dialog.messageLabel()->text(), QStringLiteral("Almost there"));

    // The hourglass is an animation of several frames that runs while shown.
    QVERIFY(dialog.movie()->isValid());
    QVERIFY(dialog.movie()->frameCount() > 1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.movie()->state(), QMovie::Running);
    dialog.hide();
    QCOMPARE(dialog.movie()->state(), QMovie::NotRunning);
}

void TestDialogs::waitDialogReturnsWhereItWasMoved()
{
    WaitDialog dialog(m_parent, QStringLiteral("Searching..."));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect first = dialog.geometry();

    // The user drags the window by its title bar: the window system moves it.
    const QPoint moved = first.topLeft() + QPoint(137, 91);
    dialog.windowHandle()->setPosition(moved);
    QTRY_COMPARE(dialog.geometry().topLeft(), moved);

    dialog.hide();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.geometry(), QRect(moved, first.size()));
}

// The desktop keeps a dialog of a window above that window, where a plain
// window of its own would go behind it at the first click there. The box
// still leaves its window usable.
void TestDialogs::waitDialogStaysAboveItsWindow()
{
    WaitDialog dialog(m_parent, QStringLiteral("Waiting for a time trigger..."));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QWindow *handle = dialog.windowHandle();
    QCOMPARE(handle->transientParent(), m_parent->windowHandle());
    QCOMPARE(handle->type(), Qt::Dialog);
    QVERIFY(!dialog.isModal());
    QVERIFY(parentTakesClicks());
    QVERIFY(dialog.isVisible());
}

namespace {

QProgressDialog *shownProgress()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *progress = qobject_cast<QProgressDialog *>(widget); progress && progress->isVisible())
            return progress;
    }
    return nullptr;
}

} // namespace

// Long work of the window's thread shows a progress dialog with what it
// does, once it lasts more than a moment, and paints it as the work goes
// on; a timer that falls due and bytes that arrive on a socket meanwhile are
// handled only after the work, so that nothing changes what it works on.
// The dialog has no title bar and no buttons, and a close request leaves it
// as it is. Short work shows nothing.
void TestDialogs::longWorkShowsItsProgressAndHoldsTheRest()
{
    m_parent->show();
    m_parent->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_parent));
    {
        QElapsedTimer clock;
        clock.start();
        WorkProgress quick(QStringLiteral("Saving quickly..."));
        for (int i = 0; i < 100; ++i)
            quick.advance(i, 100);
        // Unless a loaded machine held this process for the moment itself.
        QVERIFY(!shownProgress() || clock.elapsed() >= 500);
    }

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(server.waitForNewConnection(10000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    QVERIFY(client.waitForConnected(10000));
    bool timerFired = false;
    bool bytesRead = false;
    connect(peer.get(), &QTcpSocket::readyRead, this, [&] { bytesRead = true; });
    // A timer, not a call posted for the next round of the event loop.
    QTimer::singleShot(1, this, [&] { timerFired = true; });
    client.write("a reply");
    QVERIFY(client.waitForBytesWritten(10000));

    QString label;
    Qt::WindowFlags flags;
    bool closed = false;
    bool heldMeanwhile = true;
    {
        WorkProgress work(QStringLiteral("Saving /data/run.rgadata..."));
        QElapsedTimer clock;
        clock.start();
        const qint64 total = 1000000;
        for (qint64 done = 0; label.isEmpty() || clock.elapsed() < 300; done += 10) {
            QVERIFY2(clock.elapsed() < 10000, "the progress never showed");
            // A step of the work.
            QThread::usleep(1000);
            work.advance(qMin(done, total), total);
            heldMeanwhile = heldMeanwhile && !timerFired && !bytesRead;
            if (QProgressDialog *shown = shownProgress(); shown && label.isEmpty()) {
                label = shown->labelText();
                flags = shown->windowFlags();
                // A close request from the window system: the work goes on
                // and the dialog stays.
                QCloseEvent close;
                QCoreApplication::sendEvent(shown, &close);
                closed = !shown->isVisible();
                clock.restart();
            }
        }
    }
    QCOMPARE(label, QStringLiteral("Saving /data/run.rgadata..."));
    QVERIFY2(!closed, "a close request hid the progress of work that goes on");
    // No title bar, so no window buttons: the work cannot be stopped.
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY2(heldMeanwhile, "a timer or a socket was handled during the work");
    QVERIFY(!shownProgress());
    QVERIFY(!QApplication::overrideCursor());
    QTRY_VERIFY(timerFired && bytesRead);
}

// The progress of long work belongs to the window that does it, or to the
// modal dialog over that window, so that the window manager keeps it above
// them (a transient window of theirs) while the work lasts: also when no
// window is active, as right after the file dialog that asked where to save
// closed.
void TestDialogs::longWorkProgressStaysAboveTheSavingWindow_data()
{
    QTest::addColumn<bool>("modalOpen");
    QTest::newRow("no window active") << false;
    QTest::newRow("a modal dialog over the window, none active") << true;
}

void TestDialogs::longWorkProgressStaysAboveTheSavingWindow()
{
    QFETCH(bool, modalOpen);
    Prompts::setWindow(m_parent);
    const auto forget = qScopeGuard([] { Prompts::setWindow(nullptr); });
    QDialog modal(m_parent);
    if (modalOpen) {
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
    }
    QApplication::setActiveWindow(nullptr);
    QVERIFY(!QApplication::activeWindow());
    QWidget *owner = modalOpen ? static_cast<QWidget *>(&modal) : m_parent;

    QPointer<QProgressDialog> shown;
    {
        WorkProgress work(QStringLiteral("Saving /data/run.rgadata..."));
        QElapsedTimer clock;
        clock.start();
        for (qint64 done = 0; !shown; ++done) {
            QVERIFY2(clock.elapsed() < 10000, "the progress never showed");
            QThread::usleep(1000);
            work.advance(done, 100000);
            shown = shownProgress();
        }
        QCOMPARE(shown->parentWidget(), owner);
        QVERIFY(shown->windowHandle());
        QCOMPARE(shown->windowHandle()->transientParent(), owner->windowHandle());
    }
    QVERIFY(!shown);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
