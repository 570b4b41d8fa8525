/*
 * Opens EthernetDialog on new and saved connection records, fills it in as a user would, and
 * checks the values it returns, the error it shows and whether it closes as accepted. Further
 * tests cover the masked address field: where typing starts and whether the text cursor can be
 * seen. Each test works on a fresh registry and manager holding three saved records, built by init
 * and dropped by cleanup. The dialog asks the manager about addresses already taken, so those
 * records decide which addresses count as duplicates.
 */
#include "common/FakeSecretStores.h"
#include "common/QuietMessages.h"
#include "connections/ConnectionManager.h"
#include "connections/EthernetDialog.h"
#include "core/ConnectionTarget.h"
#include "core/SwEnums.h"
#include "foundation/RegistryManager.h"

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QStyleHints>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>
#include <memory>

namespace {

// Returns a record the caller takes over; init puts it into the registry's list.
ConnectionTarget *savedTcp(int deviceType, const QString &target)
{
    auto *record = new ConnectionTarget(deviceType);
    record->target = target;
    record->port = ConnectionTarget::defaultPort();
    return record;
}

// Whether a text cursor stands where the field's cursor is: a column of
// text-coloured pixels down the middle of the line.
bool cursorDrawn(QLineEdit *edit)
{
    const QImage image = edit->grab().toImage();
    const QRect around = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The rectangle Qt reports is wider than the cursor and starts 5 pixels to its left, so this
    // is the column the cursor is painted in.
    const int x = around.x() + 5;
    const QRgb ink = edit->palette().color(QPalette::Text).rgb();
    int inked = 0;
    int rows = 0;
    // Three pixels are left out at the top and bottom, so the ends of the cursor need not match
    // exactly.
    for (int y = around.top() + 3; y <= around.bottom() - 3; ++y, ++rows) {
        const QRgb pixel = image.pixel(x, y);
        // Compares grey values with some tolerance: for black text, a pixel with a grey value from
        // 0 to 59 counts as ink.
        inked += std::abs(qGray(pixel) - qGray(ink)) < 60 ? 1 : 0;
    }
    // Every row must be inked, so a letter crossing part of the column is not taken for a cursor,
    // and a rectangle too low to leave any rows gives false.
    return rows > 0 && inked == rows;
}

// Returns "title|text" of the first visible message box under the dialog, or an empty string if
// there is none. This works because the click on OK returns while the box is still open.
QString shownError(QWidget *dialog)
{
    const QList<QMessageBox *> boxes = dialog->findChildren<QMessageBox *>();
    for (QMessageBox *box : boxes) {
        if (box->isVisible())
            return box->windowTitle() + QLatin1Char('|') + box->text();
    }
    return QString();
}

} // namespace

// The Ethernet connection dialog: what it hands back, and which addresses
// and logins it refuses and with what message.
class TestEthernetDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void validation_data();
    void validation();
    void fieldsFromRecord();
    void typedAddressFillsGroupsInOrder_data();
    void typedAddressFillsGroupsInOrder();
    void cursorShownOverBlanks_data();
    void cursorShownOverBlanks();

private:
    // The secret store keeps a pointer to this, so it is declared before the registry and
    // destroyed after it.
    SecretVault m_vault;
    std::unique_ptr<RegistryManager> m_registry;
    std::unique_ptr<ConnectionManager> m_manager;
};

void TestEthernetDialog::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
}

// Qt Test calls this before every test function and every data row, so no row sees records changed
// by another.
void TestEthernetDialog::init()
{
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    // The list is overwritten next, so records already in it have to be deleted here or they would
    // leak.
    qDeleteAll(m_registry->connections);
    // Two records of one type and one of another allow for a clash within a type, an edit onto a
    // neighbour's address, and the same address under a different type.
    m_registry->connections = {savedTcp(SW::CommDevice_RGA, QStringLiteral("10.0.0.5")),
                               savedTcp(SW::CommDevice_RGA, QStringLiteral("10.0.0.7")),
                               savedTcp(SW::CommDevice_HYV, QStringLiteral("10.0.0.6"))};
    m_manager = std::make_unique<ConnectionManager>(nullptr, nullptr, m_registry.get());
}

// The manager holds a plain pointer to the registry, so it has to go first.
void TestEthernetDialog::cleanup()
{
    m_manager.reset();
    m_registry.reset();
}

// The error column uses the "title|text" form of shownError; an empty one means the dialog must
// accept.
void TestEthernetDialog::validation_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("editedTarget"); // empty: a new record
    QTest::addColumn<QString>("typed"); // empty: left as opened
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("error");

    const int rga = SW::CommDevice_RGA;
    const int hyv = SW::CommDevice_HYV;
    const QString ok;
    QTest::newRow("leading zeros") << rga << "" << "192.168.001.010" << "u" << "p" << "192.168.1.10" << ok;
    QTest::newRow("zero groups") << rga << "" << "010.000.000.005" << "u" << "p" << "10.0.0.5"
                                 << "Error|IP address 10.0.0.5 already exists.";
    QTest::newRow("taken") << rga << "" << "10.0.0.5" << "u" << "p" << "10.0.0.5"
                           << "Error|IP address 10.0.0.5 already exists.";
    QTest::newRow("taken by the other type only") << hyv << "" << "10.0.0.5" << "u" << "p" << "10.0.0.5" << ok;
    // The record being edited does not count as its own duplicate.
    QTest::newRow("unchanged edit") << rga << "10.0.0.5" << "" << "u" << "p" << "10.0.0.5" << ok;
    QTest::newRow("edit onto another") << rga << "10.0.0.7" << "10.0.0.5" << "u" << "p" << "10.0.0.5"
                                       << "Error|IP address 10.0.0.5 already exists.";
    QTest::newRow("out of range") << rga << "" << "300.1.1.1" << "u" << "p" << "300.1.1.1"
                                  << "Error|Invalid IP address.";
    QTest::newRow("all zeros") << rga << "" << "0.0.0.0" << "u" << "p" << "0.0.0.0" << "Error|Invalid IP address.";
    // The mask's separators stay when the groups are empty, so the address reads as three dots.
    QTest::newRow("empty") << rga << "" << "" << "u" << "p" << "..." << "Error|Invalid IP address.";
    QTest::newRow("user name with a tab") << rga << "" << "10.0.0.9" << "a\tb" << "p" << "10.0.0.9"
                                          << "Error|The user name may hold printable Latin-1 characters only.";
    // The euro sign is U+20AC, beyond Latin-1's last character U+00FF.
    QTest::newRow("password beyond Latin-1") << rga << "" << "10.0.0.9" << "u" << QStringLiteral("p\u20ac")
                                             << "10.0.0.9"
                                             << "Error|The password may hold printable Latin-1 characters only.";
    QTest::newRow("Latin-1 login") << rga << "" << "10.0.0.9" << QStringLiteral(" J\u00f6rg ")
                                   << QStringLiteral("p\u00e4ss word") << "10.0.0.9" << ok;
}

void TestEthernetDialog::validation()
{
    QFETCH(int, deviceType);
    QFETCH(QString, editedTarget);
    QFETCH(QString, typed);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(QString, address);
    QFETCH(QString, error);

    ConnectionTarget fresh(deviceType);
    // An edit must work on the manager's own record, because the duplicate check has to recognise
    // it; a copy with the same address would not do.
    ConnectionTarget *record = editedTarget.isEmpty()
                                   ? &fresh
                                   : m_manager->connectionByKindAndTarget(deviceType, editedTarget);
    QVERIFY(record);
    EthernetDialog dialog(m_manager.get(), record, 1, nullptr);
    dialog.show();
    // Only an edit with nothing typed keeps the address as opened. A new record is always cleared,
    // which is how the "empty" row reaches OK with blank groups.
    if (!typed.isEmpty() || editedTarget.isEmpty()) {
        auto *ip = dialog.findChild<QLineEdit *>(QStringLiteral("ipEdit"));
        ip->clear();
        QTest::keyClicks(ip, typed);
    }
    dialog.findChild<QLineEdit *>(QStringLiteral("userEdit"))->setText(userName);
    dialog.findChild<QLineEdit *>(QStringLiteral("pwdEdit"))->setText(password);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.findChild<QPushButton *>(QStringLiteral("okBtn"))->click();

    QCOMPARE(dialog.ipAddress(), address);
    QCOMPARE(shownError(&dialog), error);
    QCOMPARE(accepted.size(), error.isEmpty() ? 1 : 0);
    if (error.isEmpty()) {
        QCOMPARE(dialog.userName(), userName.trimmed());
        // Unlike the user name, the password comes back untrimmed, as spaces may belong to it.
        QCOMPARE(dialog.password(), password);
    }
    // The dialog writes nothing into the record.
    QCOMPARE(record->target, editedTarget);
}

// The record's port is left unset here, yet the field shows 818. Port and device name are
// disabled, so the user can read them but not edit them.
void TestEthernetDialog::fieldsFromRecord()
{
    ConnectionTarget record(SW::CommDevice_RGA);
    record.target = QStringLiteral("10.1.2.3");
    record.userName = QStringLiteral("admin");
    record.password = QStringLiteral("pw");
    record.deviceName = QStringLiteral("Lab <b>one</b>");
    EthernetDialog dialog(m_manager.get(), &record, 1, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Ethernet Connection Settings"));
    QCOMPARE(dialog.originalTarget(), QStringLiteral("10.1.2.3"));
    auto *port = dialog.findChild<QLineEdit *>(QStringLiteral("portEdit"));
    QCOMPARE(port->text(), QStringLiteral("818"));
    QVERIFY(!port->isEnabled());
    QVERIFY(!dialog.findChild<QLineEdit *>(QStringLiteral("deviceNameEdit"))->isEnabled());
    // A line edit shows plain text, so the tags in the name must come back unchanged.
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("deviceNameEdit"))->text(), record.deviceName);
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("pwdEdit"))->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.port(), QStringLiteral("818"));
    QCOMPARE(dialog.userName(), QStringLiteral("admin"));
    QCOMPARE(dialog.ipAddress(), QStringLiteral("10.1.2.3"));

    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();
    QCOMPARE(rejected.size(), 1);
}

// Three ways into the field times two spellings of an address give six rows. The zero-padded
// spelling fills its groups to the last place, the plain one needs the typed dot to move on.
void TestEthernetDialog::typedAddressFillsGroupsInOrder_data()
{
    QTest::addColumn<QString>("reachedBy");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    for (const char *reachedBy : {"click in the middle", "click at the end", "focus"}) {
        QTest::addRow("%s, plain", reachedBy) << reachedBy << "127.0.0.1"
                                              << "127.0.0.1";
        QTest::addRow("%s, leading zeros", reachedBy) << reachedBy << "192.168.001.010"
                                                      << "192.168.1.10";
    }
}

// The empty masked field takes a dotted address wherever the user put the
// cursor into it; the mask alone would fill the groups from the click on.
void TestEthernetDialog::typedAddressFillsGroupsInOrder()
{
    QFETCH(QString, reachedBy);
    QFETCH(QString, typed);
    QFETCH(QString, address);

    ConnectionTarget fresh(SW::CommDevice_RGA);
    EthernetDialog dialog(m_manager.get(), &fresh, 1, nullptr);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Another field takes the focus first; otherwise the address field might hold it already and
    // nothing would be tested about entering it.
    auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("userEdit"));
    user->setFocus();
    auto *ip = dialog.findChild<QLineEdit *>(QStringLiteral("ipEdit"));
    QTRY_VERIFY(!ip->hasFocus());
    if (reachedBy == QLatin1String("focus")) {
        // Groups are three places wide with a dot between them, so position 9 lies inside the
        // third group (8 to 10). Focus alone must bring the cursor back to 0.
        ip->setCursorPosition(9);
        ip->setFocus(Qt::OtherFocusReason);
    } else {
        // Four pixels inside the right edge is still within the field, but past the middle groups.
        const int x
            = reachedBy == QLatin1String("click at the end") ? ip->width() - 4 : ip->width() / 2;
        QTest::mouseClick(ip, Qt::LeftButton, Qt::NoModifier, QPoint(x, ip->height() / 2));
    }
    QTRY_VERIFY(ip->hasFocus());
    QCOMPARE(ip->cursorPosition(), 0);
    QTest::keyClicks(ip, typed);
    QCOMPARE(dialog.ipAddress(), address);
}

void TestEthernetDialog::cursorShownOverBlanks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("position");
    QTest::newRow("empty field") << QString() << 0;
    QTest::newRow("within a group") << "12" << 2;
    QTest::newRow("after the address") << "127.0.0.1" << 13;
}

// Where the cursor stands on one of the mask's blanks, which take no room,
// a text cursor shows, and blinks.
void TestEthernetDialog::cursorShownOverBlanks()
{
    QFETCH(QString, typed);
    QFETCH(int, position);
    ConnectionTarget fresh(SW::CommDevice_RGA);
    EthernetDialog dialog(m_manager.get(), &fresh, 1, nullptr);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *ip = dialog.findChild<QLineEdit *>(QStringLiteral("ipEdit"));
    ip->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(ip->hasFocus());
    QTest::keyClicks(ip, typed);
    QCOMPARE(ip->cursorPosition(), position);
    // With a flash time of 0 the cursor would not blink, and the wait below for it to vanish would
    // time out.
    QVERIFY(QGuiApplication::styleHints()->cursorFlashTime() > 0);
    // Seen, gone and seen again is a full blink. A column that is always dark would pass the first
    // wait but fail the second.
    QTRY_VERIFY_WITH_TIMEOUT(cursorDrawn(ip), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!cursorDrawn(ip), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(cursorDrawn(ip), 5000);
}

QTEST_MAIN(TestEthernetDialog)
#include "tst_ethernetdialog.moc"
