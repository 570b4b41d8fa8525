// A change the user makes while another window is stopped in its save: the
// change waits for the store once, a few seconds, with the window's timers
// going on meanwhile, and the user is told once that it was not saved and why.
// A save lock whose file cannot be read tells no holder to wait for: the
// change is not held up, and the user is told once what stands in its way.
#include "ConnectedWindow.h"
#include "CustomScaleSettings.h"
#include "common/SaveLockHolder.h"
#include "common/WithoutFileOverride.h"
#include "foundation/RegistryManager.h"
#include "mainwindow/MainWindowForm.h"
#include "prefalarms/PreferencesDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class TestUnsavedSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void toldOnce_data();
    void toldOnce();

private:
    MainWindow *window() const { return m_session->window.get(); }
    std::unique_ptr<ConnectedWindow> m_session;
    AnsweringDialogs *m_dialogs = nullptr;
};

void TestUnsavedSettings::initTestCase()
{
    m_session = std::make_unique<ConnectedWindow>();
    QVERIFY(m_session->started());
    auto dialogs = std::make_unique<AnsweringDialogs>();
    m_dialogs = dialogs.get();
    window()->setToolDialogs(std::move(dialogs));
}

void TestUnsavedSettings::cleanupTestCase()
{
    m_session.reset();
}

void TestUnsavedSettings::toldOnce_data()
{
    QTest::addColumn<QString>("change");
    // How the one message begins.
    QTest::addColumn<QString>("told");
    // The save lock a live process holds, or a lock file nobody can read.
    QTest::addColumn<bool>("unreadable");
    const QString change = QStringLiteral("The change was not saved: the settings file ");
    // An action of several saves tells its own message, and only that.
    const QString preferences
        = QStringLiteral("The preferences apply to this window but were not saved: the settings file ");
    for (const bool unreadable : {false, true}) {
        const char *lock = unreadable ? ", unreadable lock" : ", held lock";
        for (const char *name :
             {"common gases", "connections", "recent configuration", "custom scale"})
            QTest::addRow("%s%s", name, lock) << name << change << unreadable;
        QTest::addRow("preferences%s", lock) << "preferences" << preferences << unreadable;
    }
}

void TestUnsavedSettings::toldOnce()
{
    QFETCH(QString, change);
    QFETCH(QString, told);
    QFETCH(bool, unreadable);
    const QString store = QSettings().fileName();
    const QString lock = store + QStringLiteral(".saving.lock");
    std::unique_ptr<SaveLockHolder> holder;
    if (unreadable) {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
    } else {
        holder = std::make_unique<SaveLockHolder>(lock);
        QVERIFY(holder->holds());
    }
    const auto removeLock = qScopeGuard([&] {
        if (unreadable)
            QFile::remove(lock);
    });
    WithoutFileOverride asAUser;
    QStringList messages;
    Prompts::setCriticalMessage(
        [&messages](QWidget *, const QString &, const QString &text) { messages.append(text); });
    const auto restoreMessages = qScopeGuard([] { Prompts::setCriticalMessage({}); });

    const QMap<QString, std::function<void()>> changes {
        {QStringLiteral("common gases"),
         [this] {
             m_dialogs->gasTable = {{4.0, QStringLiteral("Helium")}};
             window()->form()->actionEditCommonGases->trigger();
         }},
        {QStringLiteral("connections"), [this] { window()->registryManager()->saveConnections(); }},
        {QStringLiteral("recent configuration"),
         [] { RegistryManager::addRecentCfgFile(QStringLiteral("/runs/last.cfg")); }},
        {QStringLiteral("custom scale"),
         [] {
             CustomScaleSettings scales(CustomScale::MassScale, nullptr);
             scales.add(1, 50, 1e-10, 1e-5, 0, 0);
         }},
        {QStringLiteral("preferences"), [this] {
             PreferencesDialog dialog(window()->registryManager());
             dialog.findChild<QLineEdit *>(QStringLiteral("hMessageLineEdit"))
                 ->setText(QStringLiteral("Warm"));
             QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                               Qt::LeftButton);
         }}};
    int ticks = 0;
    QTimer painting;
    connect(&painting, &QTimer::timeout, [&ticks] { ++ticks; });
    painting.start(100);
    QElapsedTimer clock;
    clock.start();
    changes.value(change)();
    const qint64 took = clock.elapsed();

    if (unreadable) {
        // Nothing to wait for.
        QVERIFY2(took < 4500, qPrintable(QString::number(took)));
    } else {
        // One wait of a few seconds, the window's timers running meanwhile.
        QVERIFY2(took >= 4500 && took < 9500, qPrintable(QString::number(took)));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(told + QDir::toNativeSeparators(store)),
             qPrintable(messages.first()));
    const QString cause = unreadable
        ? QDir::toNativeSeparators(lock) + QStringLiteral(" cannot be read: permission denied")
        : QStringLiteral("pid %1").arg(holder->processId());
    QVERIFY2(messages.first().contains(cause), qPrintable(messages.first()));
}

QTEST_MAIN_WRAPPER(TestUnsavedSettings,
                   if (const int held = SaveLockHolder::holdLockOption(argc, argv); held >= 0)
                       return held;
                   QTEST_MAIN_SETUP())
#include "tst_unsavedsettings.moc"
