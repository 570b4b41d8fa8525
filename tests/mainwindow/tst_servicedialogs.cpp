// The service dialogs as the main window's commands open them, on a window
// logged in to the simulator.
#include "ConnectedWindow.h"

#include "common/QuietMessages.h"
#include "foundation/RegistryManager.h"
#include "mainwindow/MainWindowForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Opens service dialogs from a connected main window and answers them from callbacks while they
// are up. One session, made before the first case and dropped after the last, is shared by the
// cases, so what one changes in the window the next one sees. The table-driven case checks that a
// menu action brings up its dialog and then rejects it; the other accepts new values and follows
// them into the registry and the menu's check mark.
class TestServiceDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void dialogsOpened_data();
    void dialogsOpened();
    void pressureReductionStored();

private:
    MainWindow *window() const { return m_session->window.get(); }
    std::unique_ptr<ConnectedWindow> m_session;
    QtMessageHandler m_previous = nullptr;
};

void TestServiceDialogs::initTestCase()
{
    // Installed ahead of the window, so that messages from its construction and login pass through
    // the filter too.
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    m_session = std::make_unique<ConnectedWindow>();
    QVERIFY(m_session->started());
    QVERIFY(m_session->connectSimulator());
}

void TestServiceDialogs::cleanupTestCase()
{
    // The window goes while the filter is still in place, so messages from its teardown are
    // filtered as well.
    m_session.reset();
    qInstallMessageHandler(m_previous);
}

void TestServiceDialogs::dialogsOpened_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("part");
    QTest::newRow("degas") << "actionDegas"
                           << "DegasDialog"
                           << "controlButton";
    QTest::newRow("ionizer") << "actionIonizerSettings"
                             << "IonizerSettingsDialog"
                             << "electronEnergyBox";
    QTest::newRow("pressure reduction") << "actionPressureReductionSettings"
                                        << "PressureReductionDialog"
                                        << "scalingFactorLineEdit";
}

void TestServiceDialogs::dialogsOpened()
{
    QFETCH(QString, action);
    QFETCH(QString, dialog);
    QFETCH(QString, part);
    bool built = false;
    DialogAnswerer answerer(dialog, [&](QWidget *widget) {
        // Only recorded here: a failing QVERIFY inside the lambda would leave the lambda alone,
        // before reject().
        built = widget->findChild<QWidget *>(part) != nullptr;
        qobject_cast<QDialog *>(widget)->reject();
    });
    auto *menuAction = window()->findChild<QAction *>(action);
    QVERIFY(menuAction);
    // A disabled action ignores trigger(), so wait up to ten seconds for it to become enabled.
    QTRY_VERIFY_WITH_TIMEOUT(menuAction->isEnabled(), 10000);
    menuAction->trigger();
    QCOMPARE(answerer.answered(), 1);
    QVERIFY(built);
}

void TestServiceDialogs::pressureReductionStored()
{
    QAction *toggle = window()->form()->actionEnablePressureReduction;
    QVERIFY(!toggle->isChecked());
    QSignalSpy toggled(toggle, &QAction::toggled);
    DialogAnswerer answerer(QStringLiteral("PressureReductionDialog"), [](QWidget *dialog) {
        dialog->findChild<QCheckBox *>(QStringLiteral("enablePRCheckBox"))->setChecked(true);
        dialog->findChild<QLineEdit *>(QStringLiteral("scalingFactorLineEdit"))
            ->setText(QLocale().toString(2.5)); // as the user's locale writes it
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });
    window()->editPressureReductionSettings();
    QCOMPARE(answerer.answered(), 1);
    RegistryManager *registry = window()->registryManager();
    QCOMPARE(registry->value(QStringLiteral("SN12099999/EnablePressureReduction")).toBool(), true);
    QCOMPARE(registry->value(QStringLiteral("SN12099999/PressureReductionFactor")).toDouble(), 2.5);
    QVERIFY(toggle->isChecked());
    // The check mark went from off to on without toggled being emitted, so nothing connected to
    // that signal ran for the change made through the dialog.
    QCOMPARE(toggled.size(), 0);
}

QTEST_MAIN(TestServiceDialogs)
#include "tst_servicedialogs.moc"
