// From a run on the simulator program to a library gas: a one-step analog
// run of 1 to 50 AMU saved with three scans is imported by the library
// editor, the air peaks above a threshold become the gas's fragments, the
// gas is saved and the dock shows it after its reload.
#include "GasLibViewFixtures.h"
#include "common/EcholabRun.h"
#include "common/QuietMessages.h"
#include "foundation/Prompts.h"
#include "gaslibrary/CommonGasesEditor.h"
#include "gaslibrary/MassLibDock.h"
#include "gaslibrary/MassLibEditor.h"
#include "gaslibrary/MassLibPlot.h"
#include "gaslibrary/MassLibTable.h"
#include "gaslibrary/SpectrumImport.h"
#include "scan/RunDataFile.h"
#include "scan/SpectrumStepData.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

class TestGasLibEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void airRunBecomesALibraryGas();
};

void TestGasLibEndToEnd::airRunBecomesALibraryGas()
{
    // Needs the simulator program; the rest of the test talks to it through a DeviceProxy.
    START_ECHOLAB_OR_SKIP(echolab);
    const QtMessageHandler previous = qInstallMessageHandler(printOnlyCriticalMessages);
    // An optional folder for pictures. When the variable is unset the string is empty and the
    // screenshot steps are skipped.
    const QString shots = qEnvironmentVariable("GASLIB_SHOTS");
    // Set before any widget exists, because QString::number below writes the threshold with a
    // decimal point whatever the user's locale is.
    QLocale::setDefault(QLocale::c());

    // The run, written as the program writes it.
    QTemporaryDir dir;
    const QString data = dir.filePath("air.rgadata");
    {
        // The inner scope destroys the writer, the run objects and the proxy before the file is
        // read back.
        DeviceProxy proxy;
        connectToEcholab(proxy);
        // A failed check inside a helper returns from the helper only, so the failure has to be
        // asked for here.
        if (QTest::currentTestFailed())
            return;
        EcholabRun controller(proxy);
        setRunSteps(controller.manager, {spectrumStepCfg(1, 1, 50, 10)}, 3);
        ScanDataManager scans(&proxy, &controller.manager, nullptr);
        scans.onCfgsUpdated();
        RunDataFileWriter writer;
        recordRunFile(writer, data, scans, controller.manager);
        // The spy must exist before run() starts, or an early runEnded would be missed.
        QSignalSpy ended(&scans, &ScanDataManager::runEnded);
        controller.manager.run();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
        QCOMPARE(writer.recordCount(), 3);
        proxy.disconnectDevice();
    }

    // The threshold: half the weakest of the air peaks in the last scan.
    const QList<int> air {14, 16, 18, 28, 32, 40, 44};
    double threshold = 0.0;
    {
        BaseCfg *step = nullptr;
        SpectrumScan scan;
        int count = 0;
        int unit = 0;
        // Scan -1 asks for the last one. The reader hands over the step it allocates, so the test
        // deletes it.
        QCOMPARE(RunDataFileReader::readSpectrumScan(data, &step, scan, &count, &unit, -1), 0);
        delete step;
        QCOMPARE(count, 3);
        double weakest = 1e300;
        for (int mass : air) {
            // The scan has 10 points per AMU starting at mass 1, so mass 28 sits at index 270. The
            // window runs from 267 to 273, that is 27.7 to 28.3 AMU, which tolerates a slightly
            // shifted peak.
            const int i = (mass - 1) * 10;
            weakest = std::min(weakest, *std::max_element(scan.values.cbegin() + i - 3,
                                                          scan.values.cbegin() + i + 4));
        }
        QVERIFY(weakest > 0.0);
        threshold = weakest / 2;
    }

    const QString library = GasLibrary::defaultFilePath();
    // Written before the dock is built, so that the dock starts with Argon as its single row.
    QVERIFY(writeLibrary(library, {makeGas("Argon", {{20, 0.1}, {40, 1.0}}, 39.948, "Ar")}));
    MessageRecorder messages;
    Prompts::setOpenFilesDialog(
        [data](QWidget *, const QString &, const QString &, const QString &, QString *selected) {
            *selected = QStringLiteral("RGA Data Files (*.rgadata)");
            return QStringList {data};
        });
    // Both are filled by the dialog runner through references, so they must outlive it. An index
    // of -1 would mean that the import dialog never got that far.
    QList<int> imported;
    int scanShown = -1;
    // Stands in for the modal loop: it works the import dialog by hand and returns its result.
    // Other dialogs are rejected, so an unexpected prompt cannot block the test.
    Prompts::setDialogRunner([&](QDialog *dialog) {
        auto *import = qobject_cast<SpectrumImport *>(dialog);
        if (!import)
            return int(QDialog::Rejected);
        import->show();
        if (!QTest::qWaitFor([import] { return import->isLoaded(); }, 20000))
            return int(QDialog::Rejected);
        // The index counts from 0, so the last of three scans is 2, the same scan the threshold
        // was taken from.
        scanShown = import->currentScanIndex();
        auto *thresholdEdit = import->findChild<QLineEdit *>(QStringLiteral("thresholdLineEdit"));
        thresholdEdit->setText(QString::number(threshold, 'e', 6));
        // setText() does not emit editingFinished, which a user leaving the field would cause.
        Q_EMIT thresholdEdit->editingFinished();
        import->findChild<QToolButton *>(QStringLiteral("extractButton"))->click();
        import->findChild<QLineEdit *>(QStringLiteral("chemNameLineEdit"))->setText("Lab Air");
        imported = import->species() ? import->species()->masses : QList<int>();
        if (!shots.isEmpty()) {
            QTest::qWait(300);
            import->grab().save(shots + QStringLiteral("/gaslib-import-preview.png"));
        }
        import->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
        return import->result();
    });

    MassLibDock dock;
    MassLibTable *table = dock.libraryTable()->table();
    {
        MassLibEditor editor(library);
        // The editor lives on the stack, so closing it must not delete it.
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.importDataFromFiles();
        QCOMPARE(scanShown, 2);
        for (int mass : air)
            QVERIFY2(imported.contains(mass), qPrintable(QString::number(mass)));
        // The run covers 50 masses; a threshold that filtered nothing could give all 50.
        QVERIFY(imported.size() < 50);
        const MassData *gas = editor.library()->findSpecies(QStringLiteral("Lab Air"));
        QVERIFY(gas);
        QCOMPARE(gas->masses, imported);
        editor.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QVERIFY(!editor.hasUnsavedChanges());
        QVERIFY(messages.seen.isEmpty());
    }
    // The runner refers to local variables of this test, so it is taken out once the editor is
    // done.
    Prompts::setDialogRunner({});
    Prompts::setOpenFilesDialog({});

    // The dock, open before the save, reads the file again on Reload.
    QCOMPARE(table->rowCount(), 1);
    dock.libraryTable()->findChild<QToolButton *>(QStringLiteral("reloadButton"))->click();
    int row = -1;
    // The row is looked up by name, so the test does not depend on how the table orders its gases.
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, MassLibTable::NameColumn)->text() == QStringLiteral("Lab Air"))
            row = r;
    }
    QVERIFY(row >= 0);
    table->selectRow(row);
    QCOMPARE(dock.plot()->title().text(), QStringLiteral("Lab Air"));
    QCOMPARE(dock.fragmentTable()->rowCount(), imported.size());
    if (!shots.isEmpty()) {
        dock.findChildren<QRadioButton *>().at(1)->setChecked(true);
        dock.changeDataDisplayOption();
        dock.resize(1100, 560);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        QTest::qWait(300);
        QVERIFY(dock.grab().save(shots + QStringLiteral("/gaslib-dock-lab-air.png")));
        CommonGasesEditor common(CommonGasesEditor::defaultGases());
        common.show();
        QVERIFY(QTest::qWaitForWindowExposed(&common));
        QVERIFY(common.grab().save(shots + QStringLiteral("/gaslib-common-gases.png")));
    }
    qInstallMessageHandler(previous);
}

QTEST_MAIN(TestGasLibEndToEnd)
#include "tst_gaslibendtoend.moc"
