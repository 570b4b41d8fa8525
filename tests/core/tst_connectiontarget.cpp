/*
 * Pins down which fields of a connection record count in each operation: in equality, in the text,
 * in JSON, in the binary stream, in clear() and in copyFrom(). fullTcpRecord supplies a filled
 * record, so a field that is dropped or altered shows up. Table rows for equality and text carry a
 * Change, a function that edits a record, and the test applies it to a fresh one before comparing.
 * Since operator== ignores status, tests concerned with status check it separately.
 */
#include "core/ConnectionTarget.h"

#include <QDataStream>
#include <QJsonObject>
#include <QtTest>

#include <functional>

namespace {

// Type, device type, baud rate and status stay as the constructor sets them; the remaining fields
// get values that differ from an empty record.
ConnectionTarget fullTcpRecord()
{
    ConnectionTarget record(ConnectionTarget::Rga);
    record.target = QStringLiteral("10.0.0.5");
    record.port = ConnectionTarget::defaultPort();
    record.userName = QStringLiteral("admin");
    record.password = QStringLiteral("secret");
    record.deviceName = QStringLiteral("Line 3");
    record.serialNumber = 4711;
    record.model = QStringLiteral("Z20-200");
    return record;
}

using Change = std::function<void(ConnectionTarget &)>;

} // namespace

// Lets QVariant hold a Change, which the test table columns need. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

// The saved connection record: equality, its text and JSON forms, clearing
// and copying.
class TestConnectionTarget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constructors();
    void equality_data();
    void equality();
    void toStringForms_data();
    void toStringForms();
    void json();
    void clearKeepsBaudRate();
    void copyFrom();
    void legacyStream();
};

void TestConnectionTarget::constructors()
{
    const ConnectionTarget plain;
    QCOMPARE(plain.type, int(ConnectionTarget::TcpIp));
    QCOMPARE(plain.deviceType, 1);
    QCOMPARE(plain.status, int(Disconnected));
    QCOMPARE(plain.baudRate, 0);
    QCOMPARE(plain.serialNumber, 0);

    const ConnectionTarget hyv(ConnectionTarget::Hyv);
    QCOMPARE(hyv.deviceType, 2);
    QCOMPARE(hyv.baudRate, 0);
    QCOMPARE(hyv, ConnectionTarget(2)); // a fixed baud rate lets equal records compare equal

    // No argument names the type: passing a target with a baud rate is what makes the record
    // Serial.
    const ConnectionTarget serial(ConnectionTarget::Rga, QStringLiteral("ttyUSB0"), 28800);
    QCOMPARE(serial.type, int(ConnectionTarget::Serial));
    QCOMPARE(serial.target, QStringLiteral("ttyUSB0"));
    QCOMPARE(serial.baudRate, 28800);
    QCOMPARE(serial.status, int(Disconnected));
    QCOMPARE(ConnectionTarget::defaultPort(), QStringLiteral("818"));
}

void TestConnectionTarget::equality_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("equal");
    // Status describes the moment, not the saved record, so a connected and a disconnected record
    // still compare equal. The rows below each change one field that does count.
    QTest::newRow("status only") << Change([](ConnectionTarget &r) { r.status = Connected; }) << true;
    QTest::newRow("type") << Change([](ConnectionTarget &r) { r.type = ConnectionTarget::Serial; })
                          << false;
    QTest::newRow("target") << Change([](ConnectionTarget &r) { r.target = QStringLiteral("10.0.0.6"); })
                            << false;
    QTest::newRow("port") << Change([](ConnectionTarget &r) { r.port = QStringLiteral("819"); }) << false;
    QTest::newRow("baud rate") << Change([](ConnectionTarget &r) { r.baudRate = 57600; }) << false;
    // Text is compared with case: "admin" and "Admin" are different users, and the device name
    // follows the same rule.
    QTest::newRow("user name case")
        << Change([](ConnectionTarget &r) { r.userName = QStringLiteral("Admin"); }) << false;
    QTest::newRow("password") << Change([](ConnectionTarget &r) { r.password.clear(); }) << false;
    QTest::newRow("device type") << Change([](ConnectionTarget &r) { r.deviceType = 2; }) << false;
    QTest::newRow("device name")
        << Change([](ConnectionTarget &r) { r.deviceName = QStringLiteral("line 3"); }) << false;
    QTest::newRow("serial number") << Change([](ConnectionTarget &r) { r.serialNumber = 4712; })
                                   << false;
    QTest::newRow("model") << Change([](ConnectionTarget &r) { r.model.clear(); }) << false;
}

void TestConnectionTarget::equality()
{
    QFETCH(Change, change);
    QFETCH(bool, equal);
    const ConnectionTarget original = fullTcpRecord();
    ConnectionTarget changed = original;
    change(changed);
    QCOMPARE(changed == original, equal);
    QCOMPARE(changed != original, !equal);
}

void TestConnectionTarget::toStringForms_data()
{
    QTest::addColumn<Change>("build");
    QTest::addColumn<QString>("text");
    QTest::newRow("bare TCP") << Change([](ConnectionTarget &r) {
        // An empty device name and model are left out of the text, while the serial number is
        // printed even when it is 0.
        r.target = QStringLiteral("192.168.1.20");
    }) << QStringLiteral("Connection target = 192.168.1.20, S/N = 0");
    // Port, user name and password are all set here, yet none of them appears in the text.
    QTest::newRow("named TCP") << Change([](ConnectionTarget &r) { r = fullTcpRecord(); })
                               << QStringLiteral("Connection target = 10.0.0.5, Device name = Line 3, "
                                                 "Model = Z20-200, S/N = 4711");
    // Only the serial form ends with the baud rate; the two TCP rows have none.
    QTest::newRow("serial with model") << Change([](ConnectionTarget &r) {
        r = ConnectionTarget(ConnectionTarget::Rga, QStringLiteral("ttyS1"), 115200);
        r.model = QStringLiteral("V00-100");
    }) << QStringLiteral("Connection target = ttyS1, Model = V00-100, S/N = 0, Baud rate = 115200");
}

void TestConnectionTarget::toStringForms()
{
    QFETCH(Change, build);
    QFETCH(QString, text);
    ConnectionTarget record;
    build(record);
    QCOMPARE(record.toString(), text);
}

void TestConnectionTarget::json()
{
    const ConnectionTarget original = fullTcpRecord();
    // Starts with a foreign key, to show that toJson adds to the object it is given and leaves
    // other entries in place.
    QJsonObject header {{QStringLiteral("other"), 1}};
    original.toJson(header);
    QCOMPARE(header.value(QStringLiteral("other")).toInt(), 1);
    QCOMPARE(header.value(QStringLiteral("deviceSN")).toInt(), 4711);

    ConnectionTarget read;
    // The JSON form does not carry the target, so reading must leave this value alone.
    read.target = QStringLiteral("kept");
    read.fromJson(header);
    QCOMPARE(read.deviceName, original.deviceName);
    QCOMPARE(read.model, original.model);
    QCOMPARE(read.serialNumber, original.serialNumber);
    QCOMPARE(read.target, QStringLiteral("kept"));

    // Missing keys and a serial number that is no number.
    ConnectionTarget empty = fullTcpRecord();
    // Unlike AnalogInMap, a missing key here resets its field: name and model become empty and the
    // serial number 0.
    empty.fromJson(QJsonObject());
    QVERIFY(empty.deviceName.isEmpty() && empty.model.isEmpty());
    QCOMPARE(empty.serialNumber, 0);
    // The number arrives as a string, which QJsonValue does not parse, so "12" reads as 0.
    empty.fromJson(QJsonObject {{QStringLiteral("deviceSN"), QStringLiteral("12")}});
    QCOMPARE(empty.serialNumber, 0);
}

void TestConnectionTarget::clearKeepsBaudRate()
{
    ConnectionTarget record(ConnectionTarget::Hyv, QStringLiteral("ttyS0"), 38400);
    record.status = Connected;
    record.serialNumber = 9;
    record.userName = QStringLiteral("u");
    record.clear();
    QCOMPARE(record.type, int(ConnectionTarget::TcpIp));
    QVERIFY(record.target.isEmpty() && record.userName.isEmpty());
    // A cleared record is not a default one: the device type becomes -1 where the default
    // constructor gives 1, and the baud rate stays 38400 instead of 0.
    QCOMPARE(record.deviceType, -1);
    QVERIFY(record.deviceTypeText().isEmpty());
    QCOMPARE(record.serialNumber, 0);
    QCOMPARE(record.status, int(Disconnected));
    QCOMPARE(record.baudRate, 38400);
}

void TestConnectionTarget::copyFrom()
{
    const ConnectionTarget source = [] {
        ConnectionTarget r = fullTcpRecord();
        r.status = Connected;
        return r;
    }();
    ConnectionTarget record = fullTcpRecord();
    // Makes the record differ from the source, so the last copy has something visible to change.
    record.model = QStringLiteral("unchanged");
    const ConnectionTarget before = record;

    // A null source is accepted and changes nothing.
    record.copyFrom(nullptr);
    QCOMPARE(record, before);
    record.copyFrom(&record);
    QCOMPARE(record, before);
    // Needs its own check, because the comparison above would pass with any status.
    QCOMPARE(record.status, int(Disconnected));

    record.copyFrom(&source);
    QCOMPARE(record, source);
    // Although equality ignores status, copyFrom does take it over.
    QCOMPARE(record.status, int(Connected));
}

void TestConnectionTarget::legacyStream()
{
    QByteArray bytes;
    {
        // The inner scope ends the writer before the reader opens the same bytes. The stream is
        // three strings in fixed order: target, user name, device name.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QStringLiteral("10.1.1.1") << QStringLiteral("user") << QStringLiteral("Lab RGA");
    }
    QDataStream in(bytes);
    // Starts filled, so the checks on password and serial number show that fields outside the
    // stream keep their values.
    ConnectionTarget record = fullTcpRecord();
    in >> record;
    // Fails if the operator reads more than the three strings, since QDataStream then reports a
    // read past the end.
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(record.target, QStringLiteral("10.1.1.1"));
    QCOMPARE(record.userName, QStringLiteral("user"));
    QCOMPARE(record.deviceName, QStringLiteral("Lab RGA"));
    QCOMPARE(record.password, QStringLiteral("secret"));
    QCOMPARE(record.serialNumber, 4711);
}

QTEST_GUILESS_MAIN(TestConnectionTarget)
#include "tst_connectiontarget.moc"
