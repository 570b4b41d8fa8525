// F1 in a dialog that has a page in the manual asks for that page, from
// whichever of its fields has the keyboard focus: the dialogs of the
// connections, the signal and variable editors, the preferences, the run
// editor, the gas library and the service tools.
#include "cfgeditors/SingleMassCfgDialog.h"
#include "common/FakeSecretStores.h"
#include "common/QuietMessages.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "connections/ConnectionTestDialog.h"
#include "connections/EthernetDialog.h"
#include "connections/IPSetupDialog.h"
#include "connections/RemoteModifyDialog.h"
#include "core/ConnectionTarget.h"
#include "core/SwEnums.h"
#include "foundation/Assistant.h"
#include "foundation/HelpMapper.h"
#include "foundation/RegistryManager.h"
#include "gaslibrary/CommonGasesEditor.h"
#include "gaslibrary/GasEditor.h"
#include "gaslibrary/MassData.h"
#include "prefalarms/PreferencesDialog.h"
#include "scan/DeviceProxy.h"
#include "servicetools/CemTuningDialog.h"
#include "servicetools/DegasDialog.h"
#include "statusio/ServiceLEDSetup.h"
#include "uds/UdsConfigDialog.h"
#include "uds/UdsVarDialog.h"

#include <QDialog>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// What a dialog is made with; each row takes what it needs.
struct Makings
{
    // All four are borrowed from the running test row, which declares them before the dialog, so
    // they are destroyed only after it.
    DeviceProxy *proxy;
    ConnectionManager *connections;
    RegistryManager *registry;
    ConnectionTarget *record;
};

using MakeDialog = std::function<QDialog *(const Makings &)>;

} // namespace

// Lets a std::function travel through the test table's addColumn and QFETCH, which go by metatype.
// The macro specialises a Qt template, so it has to stand at global scope, after the unnamed
// namespace is closed.
Q_DECLARE_METATYPE(MakeDialog)

class TestDialogHelpKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void f1AsksForTheDialogsPage_data();
    void f1AsksForTheDialogsPage();

private:
    // Handed by pointer to the secret store of each row's registry. As a member it outlives all of
    // these registries.
    SecretVault m_vault;
};

void TestDialogHelpKey::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestDialogHelpKey::f1AsksForTheDialogsPage_data()
{
    // The column names and types must match the two QFETCH lines of the test function exactly, or
    // the fetch fails at run time.
    QTest::addColumn<MakeDialog>("make");
    QTest::addColumn<QString>("topic");
    // The page is turned into its key string here, because the dialog's signal carries a string
    // and the two are compared as such.
    const auto row = [](const char *name, MakeDialog make, HelpMapper::HelpId topic) {
        QTest::newRow(name) << make << HelpMapper::helpKey(topic);
    };
    using Id = HelpMapper::HelpId;
    // No dialog is built while the table is filled: the row only stores the function, and the test
    // function calls it once with its own objects.
    row("connections", [](const Makings &m) -> QDialog * {
        return new ConnectDialog(m.proxy, m.connections, m.registry);
    }, Id::RgaConnection);
    row("signal editor", [](const Makings &) -> QDialog * {
        return new UdsConfigDialog({}, {});
    }, Id::Uds);
    // Shares its page with the signal editor, so these two rows expect the same key.
    row(
        "variable editor",
        [](const Makings &) -> QDialog * { return new UdsVarDialog(nullptr, nullptr); }, Id::Uds);
    row("Ethernet connection", [](const Makings &m) -> QDialog * {
        return new EthernetDialog(m.connections, m.record, 1, nullptr);
    }, Id::EthernetConnection);
    row("IP setup", [](const Makings &) -> QDialog * { return new IPSetupDialog(nullptr); },
        Id::EthToolSetupIp);
    row("connection test", [](const Makings &m) -> QDialog * {
        return new ConnectionTestDialog(m.proxy, nullptr);
    }, Id::EthToolTestConnection);
    row("login change", [](const Makings &m) -> QDialog * {
        return new RemoteModifyDialog(m.proxy, nullptr);
    }, Id::EthToolModLogins);
    row("preferences", [](const Makings &m) -> QDialog * {
        return new PreferencesDialog(m.registry, nullptr);
    }, Id::Preferences);
    row("single mass", [](const Makings &) -> QDialog * { return new SingleMassCfgDialog(nullptr); },
        Id::SingleMassSettings);
    row("common gases", [](const Makings &) -> QDialog * {
        return new CommonGasesEditor({{28.0, QStringLiteral("N2")}}, nullptr);
    }, Id::CommonGasesEditor);
    row("gas editor", [](const Makings &) -> QDialog * { return new GasEditor(MassData(), nullptr); },
        Id::LibraryGasEditor);
    row("degas", [](const Makings &m) -> QDialog * { return new DegasDialog(m.proxy, nullptr); },
        Id::Degas);
    row("CEM tuning", [](const Makings &m) -> QDialog * {
        return new CemTuningDialog(m.proxy, nullptr);
    }, Id::CEMTuning);
    row("service LED", [](const Makings &m) -> QDialog * {
        return new ServiceLEDSetup(m.proxy, nullptr);
    }, Id::ServiceLEDSetup);
}

// The dialog shown, F1 pressed where its focus stands: its page is asked
// for, once.
void TestDialogHelpKey::f1AsksForTheDialogsPage()
{
    QFETCH(MakeDialog, make);
    QFETCH(QString, topic);
    QWidget mainWindow;
    HelpMapper mapper(&mainWindow, qApp);
    auto registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    DeviceProxy proxy;
    ConnectionManager connections(nullptr, &proxy, registry.get());
    ConnectionTarget record(SW::CommDevice_RGA);
    // The factory returns a bare pointer, which is owned from here on.
    std::unique_ptr<QDialog> dialog(make({&proxy, &connections, registry.get(), &record}));
    // The viewer itself is not started: what it would be asked is seen at
    // the dialog's help filter, which hands it on.
    std::unique_ptr<QSignalSpy> asked;
    // Only direct children are looked at. The filter is recognised by its signal's signature, so
    // its class need not be known here; indexOfSignal gives -1 for an object without that signal.
    for (QObject *child : dialog->children()) {
        if (child->metaObject()->indexOfSignal("helpIdKeyPressed(QString)") < 0)
            continue;
        // Null for signal and slot cuts whatever ties this child to the assistant. It has to
        // happen before the key press, and the spy attached next has a connection of its own that
        // stays.
        QObject::disconnect(child, nullptr, HelpMapper::assistant(), nullptr);
        asked = std::make_unique<QSignalSpy>(child, SIGNAL(helpIdKeyPressed(QString)));
    }
    // Still null when no child offered the signal; the test must end here, as the spy is
    // dereferenced below.
    QVERIFY2(asked, "F1 is not watched in this dialog");
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // A dialog in which no field holds the focus gives null, and the key then goes to the dialog
    // itself.
    QWidget *focused = dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
    QTest::keyClick(focused, Qt::Key_F1);
    // An F1 that a field does not accept travels on to its parent widgets, so one press could be
    // reported several times; the count has to be exactly one.
    QCOMPARE(asked->size(), 1);
    QCOMPARE(asked->at(0).at(0).toString(), topic);
}

QTEST_MAIN(TestDialogHelpKey)
#include "tst_dialoghelpkey.moc"
