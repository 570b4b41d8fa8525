/*
 * Checks the adapter's parameter set by itself, without a driver or a connection. Each test seeds
 * a fresh set with the keys of the command table, stores raw replies as the driver would, and
 * reads them back through the typed accessors, the value map or the JSON export.
 */
#include "instrument/CommandTable.h"
#include "instrument/QrnParams.h"

#include <QJsonObject>
#include <QtTest>

class TestQrnParams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accessors_data();
    void accessors();
    void repliesOnlyFillKnownKeys();
    void jsonKeepsTheLoginOut();
};

// A set seeded the way the adapter's driver seeds it.
static void seed(QrnParams &params)
{
    // Has to come before the first setValue(): a value for a key that was not added is dropped, as
    // repliesOnlyFillKnownKeys() shows.
    params.addKeys(commandTableKeys(&qrnCommandTable()));
}

void TestQrnParams::accessors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    // An empty key means that no reply is stored, so the accessors are read on a set that has keys
    // but no values.
    QTest::newRow("nothing yet") << QByteArray() << QByteArray() << QString() << QString()
                                 << QString();
    QTest::newRow("device name") << QByteArray("ZPDN") << QByteArray("Chamber 2") << "Chamber 2"
                                 << QString() << QString();
    QTest::newRow("Latin-1 name") << QByteArray("ZPDN") << QByteArray("Kammer \xdc") << "Kammer Ü"
                                  << QString() << QString();
    QTest::newRow("username") << QByteArray("ZPNM") << QByteArray("admin") << QString() << "admin"
                              << QString();
    QTest::newRow("password") << QByteArray("ZPPW") << QByteArray("s3cret") << QString()
                              << QString() << "s3cret";
    // This reply belongs to a known key but to none of the three accessors, which must stay empty.
    QTest::newRow("RGA behind it") << QByteArray("id") << QByteArray("KVBMSQ100VER1.07SN12345")
                                   << QString() << QString() << QString();
}

void TestQrnParams::accessors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, reply);
    QrnParams params;
    seed(params);
    if (!key.isEmpty())
        params.setValue(key, reply);
    QCOMPARE(params.rtti(), 200);
    QFETCH(QString, deviceName);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QCOMPARE(params.deviceName(), deviceName);
    QCOMPARE(params.username(), username);
    QCOMPARE(params.password(), password);
    QStringList report;
    // The report has to stay empty even when a name or a password is stored.
    params.settingsReport(report);
    QVERIFY(report.isEmpty());
}

void TestQrnParams::repliesOnlyFillKnownKeys()
{
    QrnParams params;
    seed(params);
    QCOMPARE(params.values().keys(), (QByteArrayList {"ZPDN", "ZPNM", "ZPPW", "ZQID", "id"}));
    // Differs from the seeded "id" in case alone; keys are compared exactly, so the value is not
    // stored.
    params.setValue("ID", "KVBMSQ100VER1.07SN12345");
    QVERIFY(!params.contains("ID"));
    params.setValue("ZQID", "KVB_QRN,S/N:1");
    QCOMPARE(params.valueAsString("ZQID"), QStringLiteral("KVB_QRN,S/N:1"));
}

void TestQrnParams::jsonKeepsTheLoginOut()
{
    QrnParams params;
    seed(params);
    params.setValue("ZPDN", "Lab");
    params.setValue("ZPNM", "admin");
    params.setValue("ZPPW", "s3cret");
    QJsonObject json;
    params.toJson(json, true);
    QCOMPARE(json.value("ZPDN").toString(), QStringLiteral("Lab"));
    QCOMPARE(json.value("rtti").toInt(), 200);
    // The login keys have to be absent altogether; an entry with an empty value would fail as
    // well.
    QVERIFY(!json.contains("ZPNM"));
    QVERIFY(!json.contains("ZPPW"));
}

QTEST_GUILESS_MAIN(TestQrnParams)
#include "tst_qrnparams.moc"
