// The I/O setup dialog end to end on Echolab through the main window: opened
// from the menu it shows the simulator's I/O settings; the test sets the loop
// supply, the voltage input's trigger and mapping, both outputs and the RTD
// query, presses OK and finds each value read back when a mass table opens
// the dialog again, in the "Status" tab, in the next run's cycle and, after the window
// closed, in the settings store. Under Xvfb, IO_SETUP_SHOTS=<folder> keeps
// pictures of the loaded analog pages.
#include "IoSetupFixture.h"

#include "common/DialogAnswerer.h"
#include "common/EndToEndFixture.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "connections/ConnectionManager.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/SideBar.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/Schedule.h"
#include "scanviews/ScanViewHost.h"
#include "statusio/AnalogInSetup.h"
#include "statusio/AnalogOutSetup.h"
#include "statusio/IOSetup.h"
#include "statusio/SignalReadSetup.h"
#include "statusio/StatusModel.h"
#include "statusio/StatusPane.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// What the dialog showed once its settings had arrived.
struct Shown
{
    // The numbers start at values the test does not expect, so a field that was not filled in
    // fails its comparison: -1 is no tab index, and a loop voltage of -1 differs from the 0 and
    // the 12.5 compared later.
    int firstTab = -1;
    bool manualV = false;
    double manualVValue = -1.0;
    bool offI = false;
    bool manualI = false;
    double manualIValue = -1.0;
    double loop = -1.0;
    bool triggerV = false;
    double thresholdV = -1.0;
    double thresholdI = -1.0;
    bool mappingV = false;
    // The order is input minimum, input maximum, map-to minimum, map-to maximum, unit; the later
    // comparison as one list depends on it.
    QStringList mappingFields;
    bool mapV = false;
    QString measurementV;
    // Zero is also what the conversion from text yields for an unreadable field, and close()
    // rejects it against 1e-9, so both cases show up as a failure.
    double monitoredMinV = 0.0;
    double monitoredMaxV = 0.0;
    bool logarithmicV = false;
    // Minus one is also what checkedOption() answers for a signal that has no option.
    int rtdOption = -1;
};

// Looks through the top level of the model only, since the match is not recursive. The result is
// null when no row has the text, so callers check it before going deeper.
QStandardItem *topRow(StatusModel *model, const QString &text)
{
    const QList<QStandardItem *> found = model->findItems(text, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// The value beside the first row labelled label below the given item.
QString valueBelow(QStandardItem *item, const QString &label)
{
    QStandardItem *row = StatusModel::findItem(item, label);
    if (!row)
        return QStringLiteral("<none>");
    // The value is the neighbour in column 1 under the same parent. A top-level item has no
    // parent(), so this holds for rows below another item, which is where the search starts.
    QStandardItem *value = row->parent()->child(row->row(), 1);
    return value ? value->text() : QString();
}

// Compares relative to the larger of the two, because the pressures here are as small as 1e-9 and
// a fixed tolerance would let 0 pass for them. For 1e-9 the allowed difference is 1e-14; two zeros
// count as equal because the bound is inclusive.
bool close(double a, double b)
{
    return std::abs(a - b) <= 1e-5 * std::max(std::abs(a), std::abs(b));
}

// The dialog with the page of that tab in front, as a picture.
void keepShot(IOSetup *dialog, int tab, const QString &name)
{
    // Without the variable the dialog is left alone, its current tab included, so ordinary runs do
    // not depend on the pictures.
    const QString folder = qEnvironmentVariable("IO_SETUP_SHOTS");
    if (folder.isEmpty())
        return;
    // The tab stays in front afterwards. The events are processed before the grab so that the page
    // switch has been laid out when the picture is taken.
    dialog->setCurrentTab(tab);
    QCoreApplication::processEvents();
    QDir().mkpath(folder);
    // The result of saving is not looked at: a folder that cannot be written costs the picture,
    // not the test.
    dialog->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Nothing queued or awaited for half a second, and no wait window: the
// answers to the dialog's queries are in.
bool quiet(DeviceProxy *proxy, IOSetup *dialog)
{
    // The clock measures the current calm stretch, not the whole wait. If the last answer arrives
    // after 300 ms, the result is true after roughly 800 ms; if calm does not last within 30 s, it
    // is false.
    QElapsedTimer calm;
    calm.start();
    return QTest::qWaitFor(
        [&] {
            // A single look at an empty queue is not enough, because an answer may lead the dialog
            // to ask something more. Each busy look starts the half second anew, and qWaitFor()
            // keeps the event loop turning so that answers can come in.
            if (proxy->pendingRgaCommandCount() != 0 || dialog->waitDialog())
                calm.restart();
            return calm.elapsed() > 500;
        },
        30000);
}

} // namespace

// One long test, because each stage checks what the stage before it left behind: the dialog's
// writes, the second look, the status tree, the run and finally the stored settings.
class TestIOSetupEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void setUpAndReadBack();

private:
    // Runs the dialog through open; inside its loop, waits for its
    // settings, notes what it shows, then lets edit work on it.
    bool runDialog(const std::function<void()> &open, Shown &shown,
                   const std::function<void(IOSetup *)> &edit);

    // Null while no window is open, which cleanupTestCase() has to reckon with after a skip or an
    // early failure.
    MainWindow *window() const { return m_endToEnd.window(); }

    EndToEndFixture m_endToEnd;
    // The handler that was installed before this test, kept so that cleanup can put it back.
    QtMessageHandler m_previous = nullptr;
};

void TestIOSetupEndToEnd::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    // The test ends by looking for the mapping in this same store. Emptying it first means that
    // what is found there was written during this run, and that the window starts without
    // remembered settings.
    QSettings().clear();
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    // A message box would wait for a user who is not there. Confirmations are answered with yes,
    // and choices with the answer that goes on despite unsaved data.
    Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &) { return true; });
    Prompts::setChoiceBox(
        [](QWidget *, Prompts::Choice &) { return int(FileManager::UnsavedAnswer::Continue); });
}

void TestIOSetupEndToEnd::cleanupTestCase()
{
    // A check that fails during the run leaves the test function early, so a run may still be
    // going on here. It is stopped while the window that owns it still exists; the window then
    // closes before the simulator it talks to.
    if (window()
        && window()->configurationManager()->runState() != ConfigurationManager::RunState::Idle)
        window()->configurationManager()->stop();
    m_endToEnd.closeWindow();
    m_endToEnd.stopSimulator();
    // An empty function takes the automatic answers out again.
    Prompts::setConfirmationBox({});
    Prompts::setChoiceBox({});
    // Put back last, so that messages from closing down are still filtered.
    qInstallMessageHandler(m_previous);
}

// The work is handed to an answerer first, and then open() is called, which returns when the
// dialog has closed. So edit must end by closing the dialog, by OK or by reject(). The local
// variables captured by reference stay valid because everything happens before open() returns.
bool TestIOSetupEndToEnd::runDialog(const std::function<void()> &open, Shown &shown,
                                    const std::function<void(IOSetup *)> &edit)
{
    DeviceProxy *proxy = window()->deviceProxy();
    bool loaded = false;
    const auto answer = [&](IOSetup *dialog) {
        // Read before the waits and before edit, which may switch tabs for the pictures.
        shown.firstTab = dialog->tabWidget()->currentIndex();
        // The settings, then the analog-output page's own queries.
        loaded = QTest::qWaitFor([dialog] { return dialog->isInstrumentSettingsLoaded(); }, 30000)
            && quiet(proxy, dialog);
        // Read after the waits, since the widgets show the instrument's values only once its
        // answers are in.
        AnalogOutput *vout = dialog->analogOutSetup()->voltageOutput();
        AnalogOutput *iout = dialog->analogOutSetup()->currentOutput();
        AnalogInput *vin = dialog->analogInSetup()->voltageInput();
        AnalogInput *iin = dialog->analogInSetup()->currentInput();
        shown.manualV = vout->manualButton()->isChecked();
        shown.manualVValue = vout->manualSpinBox()->value();
        shown.mapV = vout->mapButton()->isChecked();
        shown.measurementV = vout->measurementCombo()->currentText();
        // The field is written in the user's locale, so it is read with the same one; text that is
        // no number gives 0.
        shown.monitoredMinV = QLocale().toDouble(vout->monitoredMinEdit()->text());
        shown.monitoredMaxV = QLocale().toDouble(vout->monitoredMaxEdit()->text());
        shown.logarithmicV = vout->logarithmicButton()->isChecked();
        shown.offI = iout->disableButton()->isChecked();
        shown.manualI = iout->manualButton()->isChecked();
        shown.manualIValue = iout->manualSpinBox()->value();
        shown.loop = dialog->analogInSetup()->loopVoltageSpinBox()->value();
        shown.triggerV = vin->overpressureGroup()->isChecked();
        shown.thresholdV = vin->thresholdSpinBox()->value();
        shown.thresholdI = iin->thresholdSpinBox()->value();
        shown.mappingV = vin->mappingGroup()->isChecked();
        shown.mappingFields = {vin->inputMinEdit()->text(), vin->inputMaxEdit()->text(),
                               vin->maptoMinEdit()->text(), vin->maptoMaxEdit()->text(),
                               vin->unitEdit()->text()};
        // 1100 is the id of the RTD temperature's row; 0 stands for disabled and 1 for enabled.
        shown.rtdOption = dialog->signalReadSetup()->checkedOption(1100);
        // Runs even when the settings did not arrive, because it is what closes the dialog. The
        // failed wait is reported through the return value instead.
        edit(dialog);
    };
    // The waits spin the loop; they run beside the answerer's look at the
    // windows, not inside it, since windows come and go meanwhile.
    DialogAnswerer answerer(QStringLiteral("IOSetup"), [&](QWidget *widget) {
        // The pointer turns null if the dialog is deleted before the timer fires, or if the widget
        // is of another type; in both cases nothing is answered.
        QPointer<IOSetup> dialog = qobject_cast<IOSetup *>(widget);
        QTimer::singleShot(0, widget, [dialog, &answer] {
            if (dialog)
                answer(dialog);
        });
    });
    open();
    // True needs exactly one dialog to have appeared and its settings to have arrived; otherwise
    // the contents of shown mean nothing.
    return answerer.answered() == 1 && loaded;
}

void TestIOSetupEndToEnd::setUpAndReadBack()
{
    START_SIMULATOR_OR_SKIP(m_endToEnd, QStringLiteral(ECHOLAB_PATH));
    QVERIFY(m_endToEnd.openWindow(QSize(1280, 900)));
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isStartingUp(), 10000);
    QTemporaryDir folder;
    window()->configurationManager()->setTimeScale(0.01);
    window()->preferences()->rgaData.fileLocation = folder.path();
    // Fixes the unit of the limits typed below, 1e-09 and 0.001, and of those read back.
    window()->preferences()->rgaData.pressureUnit = PressureUnit_Torr;

    ConnectionManager *connections = window()->connectionManager();
    DeviceProxy *proxy = window()->deviceProxy();
    // The spy exists before the connection is asked for, so a quick success is not missed.
    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    QVERIFY(connections->connectTarget(connections->addSimulatorConnection()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    // Waits until the queries that follow a connection are through. Otherwise they would mix with
    // the dialog's own in the queue that quiet() watches.
    QTRY_VERIFY_WITH_TIMEOUT(proxy->rgaParams()
                                 && !proxy->rgaParams()->value("STATus:GLOBal").isEmpty()
                                 && proxy->pendingRgaCommandCount() == 0,
                             30000);

    // First look, from the I/O command: echolab's own settings.
    QSignalSpy sent(proxy, &DeviceManager::sent);
    Shown before;
    const auto setUp = [proxy](IOSetup *dialog) {
        // The pictures are taken before the first edit, so they show the values as loaded.
        keepShot(dialog, IOSetup::AnalogInTab, QStringLiteral("analog-input-loaded"));
        keepShot(dialog, IOSetup::AnalogOutTab, QStringLiteral("analog-output-loaded"));
        AnalogInSetup *in = dialog->analogInSetup();
        in->loopVoltageSpinBox()->setValue(12.5);
        AnalogInput *vin = in->voltageInput();
        vin->overpressureGroup()->setChecked(true);
        vin->thresholdSpinBox()->setValue(5.0);
        vin->mappingGroup()->setChecked(true);
        vin->inputMinEdit()->setText(QStringLiteral("0"));
        vin->inputMaxEdit()->setText(QStringLiteral("10"));
        vin->maptoMinEdit()->setText(QStringLiteral("0"));
        vin->maptoMaxEdit()->setText(QStringLiteral("100"));
        vin->unitEdit()->setText(QStringLiteral("Torr"));

        AnalogOutput *vout = dialog->analogOutSetup()->voltageOutput();
        // Choosing the map option and then the measurement makes the page ask for that selection's
        // limits, hence the wait further down.
        vout->mapButton()->setChecked(true);
        vout->measurementCombo()->setCurrentText(QStringLiteral("Total Pressure"));
        // The selection's present limits come in before the new ones are typed.
        quiet(proxy, dialog);
        // This text has no decimal separator, so it reads the same in different locales, unlike
        // the maximum.
        vout->monitoredMinEdit()->setText(QStringLiteral("1e-09"));
        vout->monitoredMaxEdit()->setText(QLocale().toString(0.001)); // as the user's locale writes it
        vout->outputMinEdit()->setText(QStringLiteral("0"));
        vout->outputMaxEdit()->setText(QStringLiteral("10"));
        vout->logarithmicButton()->setChecked(true);

        AnalogOutput *iout = dialog->analogOutSetup()->currentOutput();
        iout->manualButton()->setChecked(true);
        iout->manualSpinBox()->setValue(12.0);
        keepShot(dialog, IOSetup::AnalogOutTab, QStringLiteral("analog-output-mapped"));
        dialog->signalReadSetup()->setOption(1100, 1);
        // Clicking the real button takes the dialog's own way of accepting, which sends the
        // settings and ends the loop that runDialog() waits on.
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    };
    QVERIFY(runDialog([this] { window()->form()->actionSetupIO->trigger(); }, before, setUp));
    // The menu opens the first page; the mass table's way in, tested below, leads to the signals
    // page instead.
    QCOMPARE(before.firstTab, int(IOSetup::GpioTab));
    // The values before the change matter for the second look: the loop supply goes from 0 to
    // 12.5, the voltage threshold from 3 to 5 and the RTD option from 0 to 1, so reading the new
    // ones cannot be a leftover.
    QVERIFY(before.manualV);
    QCOMPARE(before.manualVValue, 5.0);
    QVERIFY(before.offI);
    QCOMPARE(before.loop, 0.0);
    QCOMPARE(before.thresholdV, 3.0);
    QCOMPARE(before.thresholdI, 4.0);
    QCOMPARE(before.rtdOption, 0);

    // OK only queues the commands; the transcript is complete once the queue is empty.
    QTRY_VERIFY_WITH_TIMEOUT(proxy->pendingRgaCommandCount() == 0, 30000);
    QByteArrayList lines;
    for (const QList<QVariant> &line : std::as_const(sent))
        lines << line.first().toByteArray().trimmed();
    // The GPIO and relay pages write first; the analog pages follow.
    QByteArrayList sets = setLines(lines);
    // Counts the leading digital commands, so that the analog ones can be compared from a known
    // start however many GPIO and relay lines there are.
    qsizetype digital = 0;
    while (digital < sets.size()
           && (sets.at(digital).startsWith("GPIO:") || sets.at(digital).startsWith("RELAY:")))
        ++digital;
    QVERIFY2(digital > 0, sets.join(", ").constData());
    sets = sets.mid(digital);
    // Makes sure that the slice of seven below is full, and prints the whole list if commands are
    // missing.
    QVERIFY2(sets.size() >= 14, sets.join(", ").constData());
    const QByteArrayList first = sets.mid(0, 7);
    // The inputs go before the outputs, and voltage before current. The current input was not
    // touched, so its threshold goes out as the 4 that was loaded; 5 is the selection number of
    // the total pressure.
    QCOMPARE(first, QByteArrayList({"IINput:LOOP 12.5", "VINput:OVERPRESSURE:ENable 1",
                                    "VINput:OVERPRESSURE:THRESHOLD 5",
                                    "IINput:OVERPRESSURE:ENable 0",
                                    "IINput:OVERPRESSURE:THRESHOLD 4", "VOUTput:ENable 1",
                                    "VOUTput:SELection 5"}));
    // The first number names the selection, the second the scale, where 1 is logarithmic.
    QVERIFY2(sets.contains("VOUTput:SELection:LOG 5,1"), sets.join(", ").constData());
    // The current output is written last, and its manual value ends its commands.
    QVERIFY(sets.endsWith("IOUTput:MANual 12"));

    // Reopened as a mass table does, on the auxiliary signals: every value
    // reads back.
    Shown after;
    QVERIFY(ScanViewHost::instance());
    // This look closes with reject(), so it reads the values without applying them again.
    QVERIFY(runDialog([] { ScanViewHost::instance()->openSSQuerySetup(); }, after,
                      [](IOSetup *dialog) { dialog->reject(); }));
    QCOMPARE(after.firstTab, int(IOSetup::SignalsTab));
    QCOMPARE(after.loop, 12.5);
    QVERIFY(after.triggerV);
    QCOMPARE(after.thresholdV, 5.0);
    QVERIFY(after.mappingV);
    QCOMPARE(after.mappingFields, QStringList({"0", "10", "0", "100", "Torr"}));
    QVERIFY(after.mapV);
    QCOMPARE(after.measurementV, QStringLiteral("Total Pressure"));
    // Compared with a tolerance because the limits travel to the instrument as converted numbers
    // and come back as text.
    QVERIFY2(close(after.monitoredMinV, 1e-9), qPrintable(QString::number(after.monitoredMinV)));
    QVERIFY2(close(after.monitoredMaxV, 1e-3), qPrintable(QString::number(after.monitoredMaxV)));
    QVERIFY(after.logarithmicV);
    QVERIFY(after.manualI);
    QCOMPARE(after.manualIValue, 12.0);
    QCOMPARE(after.rtdOption, 1);

    // The "Status" tab: the mapping and the query option.
    StatusModel *model = window()->statusPane()->model();
    QStandardItem *aux = topRow(model, QStringLiteral("Auxiliary Signals"));
    QVERIFY(aux);
    QStandardItem *vinRow = StatusModel::findItem(aux, QStringLiteral("Analog V-in"));
    QVERIFY(vinRow);
    QCOMPARE(valueBelow(vinRow, QStringLiteral("Enable Mapping")), QStringLiteral("Yes"));
    QCOMPARE(valueBelow(vinRow, QStringLiteral("Maxinum Mapping Value")), QStringLiteral("100"));
    QCOMPARE(valueBelow(vinRow, QStringLiteral("Mapping Unit")), QStringLiteral("Torr"));
    QStandardItem *query = StatusModel::findItem(aux, QStringLiteral("Signal Query"));
    QVERIFY(query);
    QCOMPARE(valueBelow(query, QStringLiteral("RTD Temperature")), QStringLiteral("Enabled"));

    // The next run's cycle asks for the RTD temperature.
    ConfigurationManager *manager = window()->configurationManager();
    // A single cycle without a pause lets the run end by itself, which the wait for runEnded
    // needs.
    manager->schedule()->t_setInterval(0);
    manager->schedule()->t_setEnableNCycles(true);
    manager->schedule()->t_setNCycles(1);
    // Drops what the dialog has sent, since a query from there would otherwise pass for one from
    // the run.
    sent.clear();
    QSignalSpy ended(manager, &ConfigurationManager::runEnded);
    window()->sideBar()->findChild<QPushButton *>(QStringLiteral("run"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
    bool rtdAsked = false;
    for (const QList<QVariant> &line : std::as_const(sent))
        rtdAsked = rtdAsked || line.first().toByteArray().trimmed() == "RTD:TEMPerature?";
    QVERIFY(rtdAsked);

    // Closed, the window leaves the mapping in the settings store.
    QSignalSpy gone(connections, &ConnectionManager::rgaDisconnected);
    // Disconnects first and waits for it, so that the window closes without a live connection.
    connections->disconnectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 20000);
    QVERIFY(window()->close());
    m_endToEnd.closeWindow();
    // Created after the window is gone, so it reads what closing has left in the store. The group
    // and key names are the stored format; changing them would lose users' saved mappings.
    QSettings settings;
    settings.beginGroup(QStringLiteral("AuxiliarySignal"));
    QVERIFY2(settings.childGroups().contains(QStringLiteral("AnalogVin")),
             qPrintable(settings.childGroups().join(", ")));
    QCOMPARE(settings.value(QStringLiteral("AnalogVin/Enabled")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("AnalogVin/MaptoMax")).toDouble(), 100.0);
    QCOMPARE(settings.value(QStringLiteral("AnalogVin/Unit")).toString(), QStringLiteral("Torr"));
}

QTEST_MAIN(TestIOSetupEndToEnd)
#include "tst_iosetupendtoend.moc"
