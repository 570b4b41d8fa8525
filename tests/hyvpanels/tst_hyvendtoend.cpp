// The HYV panels end to end: the main window in HYV mode against the
// simulator program as an HYV analyzer (family 10), reading every second
// with the text log in a folder of the test's own; the samples, the table's
// rows, the log, a unit change that starts a second log and reading switched
// off from the HYV menu. With VAPOMON_TEST_KEEP naming a folder, a picture of
// the dock after the sample heaters were switched on and 30 samples is saved
// there.
#include "common/DialogAnswerer.h"
#include "common/EndToEndFixture.h"
#include "common/HyvMode.h"
#include "common/QuietMessages.h"
#include "common/TextFiles.h"
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "foundation/Preferences.h"
#include "hyvpanels/AbstractHyvTimePlot.h"
#include "hyvpanels/HyvDataManager.h"
#include "hyvpanels/HyvFileManager.h"
#include "hyvpanels/HyvMeasTablePanel.h"
#include "hyvpanels/HyvPlotDock.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/DeviceProxy.h"
#include "simulator/RgaSimulator.h"

#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestHyvEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readLogAndStop();
};

void TestHyvEndToEnd::readLogAndStop()
{
    const QtMessageHandler previous = qInstallMessageHandler(printOnlyCriticalMessages);
    EndToEndFixture endToEnd;
    START_SIMULATOR_OR_SKIP(endToEnd, QStringLiteral(ECHOLAB_PATH), QStringLiteral("--hyv"));

    QApplication::setStyle(QStringLiteral("fusion"));
    QVERIFY(endToEnd.openWindow(QSize(1280, 900), {"-y"}, EndToEndFixture::FiltersAppEvents));
    MainWindow *window = endToEnd.window();
    HyvPlotDock *dock = window->hyvPlotDock();
    HyvDataManager *data = window->hyvDataManager();
    QVERIFY(dock && data && window->hyvFileManager());

    QTemporaryDir logs;
    Preferences *prefs = window->preferences();
    Pref::HyvData hyvData = prefs->hyvData;
    hyvData.fileLocation = logs.path();
    hyvData.readInterval = 1;
    hyvData.readEnabled = true;
    hyvData.textDataAutoSave = true;
    hyvData.pressureUnit = 0;
    prefs->hyvData = hyvData;
    Q_EMIT prefs->hyvDataChanged(hyvData);
    QCOMPARE(data->interval(), 1000);

    auto *record = new ConnectionTarget(SW::CommDevice_HYV);
    record->type = ConnectionTarget::TcpIp;
    record->target = QStringLiteral("127.0.0.1");
    record->userName = QString::fromLatin1(sim::echolab::hyvLoginName);
    record->password = QString::fromLatin1(sim::echolab::hyvLoginPassword());
    ConnectionManager *connections = window->connectionManager();
    connections->addConnection(record);
    QSignalSpy samples(data, &HyvDataManager::measAvail);
    QVERIFY(connections->connectTarget(record));
    QTRY_VERIFY_WITH_TIMEOUT(connections->isHyvConnected(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(dock->windowTitle(), QStringLiteral("\u25B6 HYV"), 30000);
    QCOMPARE(dock->modelFamily(), 10);

    QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 5, 60000);
    const HyvMeasData *history = data->measData();
    QCOMPARE(history->timeAt(0), 0.0);
    for (int i = 1; i < 5; ++i) {
        const double gap = history->timeAt(i) - history->timeAt(i - 1);
        // One interval plus one bulk read; generous above for a loaded machine.
        QVERIFY2(gap >= 0.99 && gap < 10.0, qPrintable(QString::number(gap)));
    }

    // The table: one row per measurement of the family, the newest values.
    HyvMeasTablePanel *table = dock->tablePanel();
    QStringList rows;
    for (int row = 0; row < table->table()->rowCount(); ++row)
        rows << table->table()->item(row, 0)->text();
    QCOMPARE(rows,
             QStringList({"Bypass Line (Torr)", "Roughing Line (Torr)", "Chamber (Torr)",
                          "Turbo Pump (°C)", "Elbow (°C)", "Chamber (°C)", "Sample Line (°C)",
                          "Capillary (°C)", "TP Speed (kRPM)", "TP Current (mA)"}));
    QTRY_COMPARE_WITH_TIMEOUT(table->displayedIndex(), history->sampleCount() - 1, 10000);
    for (int row = 0; row < table->table()->rowCount(); ++row)
        QVERIFY2(!table->table()->item(row, 1)->text().isEmpty(), qPrintable(rows.at(row)));

    // The log: the header and one line per sample.
    const QString firstLog = window->hyvFileManager()->textFileName();
    QVERIFY(firstLog.startsWith(logs.path() + QStringLiteral("/HYV-SN")));
    QTRY_VERIFY_WITH_TIMEOUT(readTextLines(firstLog).size() == 10 + history->sampleCount(), 10000);
    QCOMPARE(readTextLines(firstLog).at(2).left(8), QStringLiteral("HYV ID, "));
    QVERIFY(readTextLines(firstLog).at(9).contains(QStringLiteral("Bypass Line (Torr)")));

    // mbar: the log ends, the next sample starts another.
    hyvData.pressureUnit = 3;
    prefs->hyvData = hyvData;
    Q_EMIT prefs->hyvDataChanged(hyvData);
    const int before = int(samples.size());
    QTRY_VERIFY_WITH_TIMEOUT(samples.size() > before, 30000);
    const QString secondLog = window->hyvFileManager()->textFileName();
    QVERIFY(!secondLog.isEmpty() && secondLog != firstLog);
    QVERIFY(readTextLines(secondLog).at(9).contains(QStringLiteral("Bypass Line (mbar)")));
    QCOMPARE(QDir(logs.path()).entryList({QStringLiteral("*.txt")}).size(), 2);
    QCOMPARE(rows.size(), table->table()->rowCount());
    QCOMPARE(table->table()->item(0, 0)->text(), QStringLiteral("Bypass Line (mbar)"));

    if (const QString keep = qEnvironmentVariable("VAPOMON_TEST_KEEP"); !keep.isEmpty()) {
        window->deviceProxy()->setHeaterState(2);
        for (int id : {2010, 2020, 2110, 2130, 2140})
            table->setMeasItemChecked(id, true);
        const int start = int(samples.size());
        QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= start + 30, 180000);
        // Undocked at a readable size for the picture.
        dock->setFloating(true);
        dock->resize(1200, 800);
        QTest::qWait(500);
        QVERIFY(dock->grab().save(QDir(keep).filePath(QStringLiteral("hyv-dock-30-samples.png"))));
    }

    // Reading off from the HYV menu: the samples stop, the capture mark goes.
    QAction *read = window->form()->actionReadHyvMeas;
    QVERIFY(dock->isReadMeasChecked());
    read->setChecked(true);
    read->setChecked(false);
    QVERIFY(!dock->isReadMeasChecked());
    QVERIFY(!data->isReadActive());
    QCOMPARE(dock->windowTitle(), QStringLiteral("HYV"));
    const int stopped = int(samples.size());
    QTest::qWait(3500); // three intervals: no sample may come
    QCOMPARE(int(samples.size()), stopped);

    connections->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!connections->isHyvConnected(), 20000);
    endToEnd.closeWindow();
    qInstallMessageHandler(previous);
}

QTEST_MAIN(TestHyvEndToEnd)
#include "tst_hyvendtoend.moc"
