/*
 * Drives the main window's check box callbacks by showing real message boxes and closing them as a
 * user would. One window, made before the first test and deleted after the last, serves all tests,
 * so registry values and the static list of suppressed codes carry over from one test to the next.
 * The tests of the two callbacks go through a shared helper that shows a box, finds it by object
 * name, sets the tick, closes it and waits until it is destroyed. The object name matters twice:
 * it identifies the box, and it is the registry key or code the callback is expected to record.
 */
#include "common/DialogAnswerer.h"
#include "foundation/Alert.h"
#include "foundation/ProgressDialog.h"
#include "foundation/RegistryManager.h"
#include "mainwindow/MainWindow.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>

#include <memory>
#include <vector>

// The main window's answers to "do not show again" boxes, through the boxes
// themselves as the user closes them.
class TestCheckBoxCallbacks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void choiceStoredOnlyWhenAcceptedTicked_data();
    void choiceStoredOnlyWhenAcceptedTicked();
    void suppressedCodeRecordedOnce();
    void welcomeNoteWaitsForStatusRead();

private:
    // Shows a box with the callback and closes it as told.
    void answer(const QString &objectName, Alert::CheckBoxCallback callback, bool tick,
                bool accept);
    RegistryManager *registry() const { return m_window->findChild<RegistryManager *>(); }

    MainWindow *m_window = nullptr;
    std::unique_ptr<DialogAnswerer> m_startUpDialogCloser;
};

void TestCheckBoxCallbacks::initTestCase()
{
    m_startUpDialogCloser = closeStartUpConnectDialog();
    // Owns the characters argv points to, so it has to outlive the constructor call below.
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    int argc = int(argv.size());
    m_window = new MainWindow(argc, argv.data());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(registry());
}

void TestCheckBoxCallbacks::cleanupTestCase()
{
    delete m_window;
}

void TestCheckBoxCallbacks::answer(const QString &objectName, Alert::CheckBoxCallback callback,
                                   bool tick, bool accept)
{
    Alert::warningWithCheckBox(m_window, QStringLiteral("RGA Warning"), QStringLiteral("Note"),
                               objectName, QStringLiteral("Do not show this message again."),
                               Qt::Unchecked, callback);
    // A QPointer turns null when the box is destroyed, which the wait at the end relies on.
    QPointer<QMessageBox> box;
    for (QMessageBox *candidate : m_window->findChildren<QMessageBox *>())
        if (candidate->objectName() == objectName)
            box = candidate;
    // A failed check here returns from this helper only; the calling test runs on to its own
    // comparisons.
    QVERIFY(box);
    box->checkBox()->setChecked(tick);
    if (accept)
        box->button(QMessageBox::Ok)->click();
    else
        box->close();
    // Runs the event loop until the box is gone, so a second call with the same object name cannot
    // pick up the earlier box.
    QTRY_VERIFY(box.isNull());
}

void TestCheckBoxCallbacks::choiceStoredOnlyWhenAcceptedTicked_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("stored");
    QTest::newRow("accepted ticked") << true << true << true;
    QTest::newRow("accepted clear") << false << true << false;
    QTest::newRow("closed ticked") << true << false << false;
}

void TestCheckBoxCallbacks::choiceStoredOnlyWhenAcceptedTicked()
{
    QFETCH(bool, tick);
    QFETCH(bool, accept);
    QFETCH(bool, stored);
    // The row's tag makes the key unique: the value left by "accepted ticked" cannot be mistaken
    // for one stored by a later row.
    const QString key = QStringLiteral("Notification/HideHyvNotesOnLaunch%1")
                            .arg(QString::fromLatin1(QTest::currentDataTag()));
    answer(key, &MainWindow::rememberCheckBoxChoice, tick, accept);
    // An unaccepted or unticked box must leave no entry at all; a stored false would fail here
    // too.
    QCOMPARE(registry()->contains(key), stored);
    if (stored)
        QCOMPARE(registry()->value(key), QVariant(true));
}

void TestCheckBoxCallbacks::suppressedCodeRecordedOnce()
{
    // The list is static and outlives any single test, so it starts empty here for the exact
    // comparison below.
    MainWindow::suppressedNotificationCodes.clear();
    answer(QStringLiteral("515"), &MainWindow::rememberSuppressedCode, true, true);
    answer(QStringLiteral("515"), &MainWindow::rememberSuppressedCode, true, true);
    answer(QStringLiteral("77"), &MainWindow::rememberSuppressedCode, false, true);
    answer(QStringLiteral("78"), &MainWindow::rememberSuppressedCode, true, false);
    answer(QStringLiteral("not a code"), &MainWindow::rememberSuppressedCode, true, true);
    // Of five boxes one entry remains: the second 515 is a duplicate, 77 was accepted unticked, 78
    // was ticked but closed, and the last name is no number.
    QCOMPARE(MainWindow::suppressedNotificationCodes, QList<unsigned int> {515});
}

// The HYV welcome note does not come while the progress bar of a status
// read stands over the window (it would hold the note and cover its text);
// it comes when the bar is gone, modal itself, so that it takes the clicks
// and keys even over the connect dialog the start opened.
void TestCheckBoxCallbacks::welcomeNoteWaitsForStatusRead()
{
    const QString key = QStringLiteral("Notification/HideHyvNotesOnLaunch");
    registry()->setValue(key, false);
    // Looks the note up afresh at each call and gives null while it is absent or hidden, so it can
    // be polled.
    const auto shownNote = [this, key]() -> QMessageBox * {
        for (QMessageBox *box : m_window->findChildren<QMessageBox *>()) {
            if (box->objectName() == key && box->isVisible())
                return box;
        }
        return nullptr;
    };
    ProgressDialog *progress = m_window->progressDialog();
    progress->start(QStringLiteral("Reading RGA status"), 20);
    m_window->showHyvWelcomeNote();
    QVERIFY(!shownNote());
    progress->stop();
    QTRY_VERIFY_WITH_TIMEOUT(shownNote(), 10000);
    QCOMPARE(shownNote()->windowModality(), Qt::ApplicationModal);
    QPointer<QMessageBox> note(shownNote());
    note->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(note.isNull());
}

QTEST_MAIN(TestCheckBoxCallbacks)
#include "tst_checkboxcallbacks.moc"
