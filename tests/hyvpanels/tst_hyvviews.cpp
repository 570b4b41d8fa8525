/*
 * Drives the pressure and temperature time plots and the measurement table over a HyvMeasData
 * history and checks their texts, exports, dialogs and selection. The views take a pointer to the
 * history, so a test can append samples by hand, refresh the view with updateData, showLatest or
 * updateDataAt, and compare what it shows. Two tests put a HyvDataManager in front instead, which
 * fills its history from an analyzer proxy. Dialogs and file prompts are answered by hooks that a
 * test installs and cleanup removes. Many expected values come from a shared fixture history of
 * three samples.
 */
#include "HyvViewFixtures.h"

#include "common/DialogHelpTopic.h"
#include "common/HyvFacade.h"
#include "common/TextFiles.h"
#include "common/WiredHyv.h"
#include "hyvpanels/AbstractHyvTimePlot.h"
#include "hyvpanels/HyvDataManager.h"
#include "hyvpanels/HyvMeasTablePanel.h"

#include "foundation/Prompts.h"
#include "scanplots/PlotDataBuffer.h"

#include "DialogHooks.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_text.h>

#include <memory>

namespace {

// The axis texts are the plot's own; the probe shows them.
class TemperatureProbe : public HyvTvstPlot
{
public:
    using HyvTvstPlot::axisValueText;
    using HyvTvstPlot::HyvTvstPlot;
};

// Places the data markers as a user's move to the newest sample would.
class PressureProbe : public HyvPvstPlot
{
public:
    using HyvPvstPlot::displayMarkers;
    using HyvPvstPlot::HyvPvstPlot;
    QString dataMarkerText() const { return m_dataMarker->label().text(); }
};

// Preferences with the plot's title font made bold, or regular where it is
// bold.
Pref::Plot boldTitlePrefs(const AbstractHyvTimePlot &plot)
{
    Pref::Plot prefs;
    prefs.reset();
    prefs.title.font = plot.title().font();
    // The weight is flipped rather than set, so applying the preferences changes the title
    // whatever its font was. The rest of the font and the color are the plot's own, which leaves
    // the weight as the one difference a test has to look for.
    prefs.title.font.setBold(!prefs.title.font.bold());
    prefs.title.color = plot.title().color();
    return prefs;
}

// Finds a row by measurement id, because the row position depends on the model family and the name
// alone is ambiguous: "Chamber" stands for both a pressure and a temperature. The id is looked up
// in the requested column itself, so name and value cells both have to carry MeasIdRole. Callers
// use the result unchecked, so the id must belong to a row now in the table.
QTableWidgetItem *rowItem(const HyvMeasTablePanel &panel, int measId, int column)
{
    for (int row = 0; row < panel.table()->rowCount(); ++row) {
        // QTableWidget returns null for a cell that was never given an item. An item without the
        // role yields 0 from toInt(), which matches none of the ids used here.
        QTableWidgetItem *item = panel.table()->item(row, column);
        if (item && item->data(HyvMeasTablePanel::MeasIdRole).toInt() == measId)
            return item;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for the test of the same name, which then runs once per row, with cleanup
// after each run.
class TestHyvViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void oneCurvePerId();
    void pressureUnitTitles();
    void temperatureCeiling();
    void axisTexts();
    void titleCounts();
    void clearedTitleShowsTheCountOnce();
    void settingsKeepTitleFollowing_data();
    void settingsKeepTitleFollowing();
    void markerLabelListsCurvesOnce();
    void dialogHelp_data();
    void dialogHelp();
    void plotTextTable();
    void plotExportAndWarnings();
    void exportFromAConnectedAnalyzer();
    void tableRows_data();
    void tableRows();
    void tableUnitChange();
    void notConnectedRows_data();
    void notConnectedRows();
    void headingTimes_data();
    void headingTimes();
    void tableTextAndCopy();
    void spaceBarLeavesCheckBoxes();
    void noSelectionWhileReading();
};

void TestHyvViews::initTestCase()
{
    // Several expected texts hold fixed clock times, such as 05:06:19.589, so the time zone has to
    // be settled before the first test and must not depend on the machine.
    useUtcTime();
}

// The hooks are global and the lambdas in them refer to local variables of the test that installed
// them. Emptying both after each test function or data row keeps a later one from calling into a
// stack frame that is gone.
void TestHyvViews::cleanup()
{
    Prompts::setSaveFileDialog({});
    Graphora::setDialogRunner({});
}

void TestHyvViews::oneCurvePerId()
{
    HyvMeasData history;
    fillFixtureHistory(history);
    HyvPvstPlot plot(&history, nullptr);
    plot.addCurveOnReq(2010);
    // Adding an id again must leave the existing curve alone: three requests for two different ids
    // give two curves, in the order of first request.
    plot.addCurveOnReq(2010);
    plot.addCurveOnReq(2020);
    QCOMPARE(plot.curves().size(), 2);
    QCOMPARE(plot.curves().at(0)->title().text(), QStringLiteral("Roughing Line"));
    QCOMPARE(plot.curves().at(1)->title().text(), QStringLiteral("Chamber"));
    // The curve reads the history's lists as they are.
    QCOMPARE(int(plot.curves().at(0)->dataSize()), 3);
    // The x value is in seconds, although the history takes its times in milliseconds; index 2 is
    // the last of the three fixture samples, at 21.0 s.
    QCOMPARE(plot.curves().at(0)->sample(2), QPointF(21.0, 2.5e-3));
    QCOMPARE(plot.visibleCurveIds(), QList<int>({2010, 2020}));
    plot.removeCurveOnReq(2010);
    // Removing an id that is already gone has no effect, and the other curve stays visible.
    plot.removeCurveOnReq(2010);
    QCOMPARE(plot.visibleCurveIds(), QList<int>({2020}));
}

// Both plots share one history, and neither is told to refresh: the new unit has to reach the
// pressure axis from setPressureUnit alone, while the temperature axis keeps its title.
void TestHyvViews::pressureUnitTitles()
{
    HyvMeasData history;
    HyvPvstPlot pressures(&history, nullptr);
    HyvTvstPlot temperatures(&history, nullptr);
    QCOMPARE(pressures.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Pressure (Torr)"));
    QCOMPARE(temperatures.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Temperature (°C)"));
    history.setPressureUnit(3);
    QCOMPARE(pressures.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Pressure (mbar)"));
    // Two unit codes share one name: 3 and 4 both read mbar, so this step must leave the title as
    // it was. Code 5 then switches it to Pascal.
    history.setPressureUnit(4);
    QCOMPARE(pressures.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Pressure (mbar)"));
    history.setPressureUnit(5);
    QCOMPARE(pressures.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Pressure (Pascal)"));
    QCOMPARE(temperatures.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("Temperature (°C)"));
}

void TestHyvViews::temperatureCeiling()
{
    HyvMeasData history;
    HyvTvstPlot plot(&history, nullptr);
    plot.addCurveOnReq(2100);
    // Without samples the axis ends at 1, the value it must also return to after the reset below.
    QCOMPARE(plot.yCeiling(), 1.0);
    // Pairs of an appended temperature and the ceiling expected after it. 23.4 raises the ceiling
    // from 1 to 25.4, and 31.0 raises it to 35. The reading 255 must not stretch the axis, since
    // it stands for a sensor that is not connected, and the lower 33.0 must not shrink it, so both
    // leave 35.
    const QList<QPair<double, double>> steps
        = {{23.4, 25.4}, {31.0, 35.0}, {255.0, 35.0}, {33.0, 35.0}};
    for (const auto &[value, ceiling] : steps) {
        history.appendValue(2100, value);
        history.appendTime(1000.0 * history.sampleCount());
        plot.updateData();
        // The ceiling is a computed floating-point number, so it is compared with a tolerance; the
        // message names the temperature at which the loop failed.
        QVERIFY2(qFuzzyCompare(plot.yCeiling(), ceiling), qPrintable(QString::number(value)));
    }
    // A new connection of the same family: emptied lists, the axis from 1 again.
    history.resetForModel();
    // The history is emptied first, so that the plot finds no old samples when it resets. The
    // ceiling falls back to 1, but the curve for 2100 stays and need not be requested again.
    plot.reset(false);
    QCOMPARE(plot.yCeiling(), 1.0);
    QCOMPARE(plot.curves().size(), 1);
}

void TestHyvViews::axisTexts()
{
    HyvMeasData history;
    TemperatureProbe plot(&history, nullptr);
    // On the temperature axis 255 and the fractions tested above it read N/C, while 254.9 is still
    // a number with three significant digits in the current locale. The time axis has no such
    // mark, so 255 there is an ordinary time.
    QCOMPARE(plot.axisValueText(QwtPlot::yLeft, 255.0), QStringLiteral("N/C"));
    QCOMPARE(plot.axisValueText(QwtPlot::yLeft, 255.7), QStringLiteral("N/C"));
    QCOMPARE(plot.axisValueText(QwtPlot::yLeft, 254.9), QLocale().toString(254.9, 'g', 3));
    QVERIFY(plot.axisValueText(QwtPlot::xBottom, 255.0) != QStringLiteral("N/C"));
}

void TestHyvViews::titleCounts()
{
    HyvMeasData history;
    HyvPvstPlot plot(&history, nullptr);
    plot.addCurveOnReq(2010);
    plot.updateData();
    // With no samples the title carries no count at all, not even "(0)".
    QCOMPARE(plot.title().text(), QStringLiteral("HYV Pressure vs. Time"));
    for (int i = 0; i < 10; ++i) {
        history.appendValue(2010, 1e-3);
        history.appendTime(1000.0 * i);
    }
    plot.updateData();
    QCOMPARE(plot.title().text(), QStringLiteral("HYV Pressure vs. Time (10)"));
    // Sample indexes start at 0 but the title counts from 1, so index 4 of ten samples reads
    // (5/10).
    plot.selectSampleByIndex(4);
    QCOMPARE(plot.title().text(), QStringLiteral("HYV Pressure vs. Time (5/10)"));
    // A title font from the preferences keeps the title proper.
    const bool bold = !plot.title().font().bold();
    // Applying preferences restyles the title, and the text must survive that, including the
    // position of the selected sample.
    plot.applyPlotPrefs(boldTitlePrefs(plot));
    QCOMPARE(plot.title().font().bold(), bold);
    QCOMPARE(plot.title().text(), QStringLiteral("HYV Pressure vs. Time (5/10)"));
}

// A title emptied in Plot Settings stays empty: the plot shows the count
// alone, once, as samples arrive and after a new title font, and Plot
// Settings offers the empty title again.
void TestHyvViews::clearedTitleShowsTheCountOnce()
{
    HyvMeasData history;
    HyvPvstPlot plot(&history, nullptr);
    plot.addCurveOnReq(2010);
    // Each call adds a value and its time stamp before the plot is updated, so the plot sees a
    // complete sample when it rebuilds its title.
    const auto storeSample = [&] {
        history.appendValue(2010, 1e-3);
        history.appendTime(1000.0 * history.sampleCount());
        plot.updateData();
    };
    for (int i = 0; i < 3; ++i)
        storeSample();
    QString offered;
    // Stands in for the user: it notes the title the dialog offers, empties the field and accepts.
    // The hook stays installed, so the second opening further down runs the same steps and
    // overwrites the noted text.
    Graphora::setDialogRunner([&](QDialog *dialog) {
        auto *edit = dialog->findChild<QWidget *>(QStringLiteral("GeneralSettingsPanel"))
                         ->findChild<QLineEdit *>(QStringLiteral("titleTextEdit"));
        offered = edit->text();
        edit->clear();
        return int(QDialog::Accepted);
    });
    // The slot is called by its name through the meta-object system, so renaming it is not caught
    // by the compiler; the call would fail at run time and leave the noted text empty.
    QMetaObject::invokeMethod(&plot, "editPlotSetting");
    QCOMPARE(offered, QStringLiteral("HYV Pressure vs. Time"));
    // The dialog offers the title without the count, and the count is appended again after OK. The
    // separating space remains even when the title before it is empty.
    QCOMPARE(plot.title().text(), QStringLiteral(" (3)"));
    storeSample();
    QCOMPARE(plot.title().text(), QStringLiteral(" (4)"));
    storeSample();
    QCOMPARE(plot.title().text(), QStringLiteral(" (5)"));
    plot.selectSampleByIndex(1);
    QCOMPARE(plot.title().text(), QStringLiteral(" (2/5)"));

    const bool bold = !plot.title().font().bold();
    plot.applyPlotPrefs(boldTitlePrefs(plot));
    QCOMPARE(plot.title().font().bold(), bold);
    QCOMPARE(plot.title().text(), QStringLiteral(" (2/5)"));
    // A new sample ends the selection in the title: (2/5) becomes (6), not (2/6).
    storeSample();
    QCOMPARE(plot.title().text(), QStringLiteral(" (6)"));
    QMetaObject::invokeMethod(&plot, "editPlotSetting");
    // If the plot had taken its own " (6)" for the title, the dialog would offer that here, and
    // the next OK would make it a fixed part of the text.
    QCOMPARE(offered, QString());
}

// A sample stored while Plot Settings is open: OK leaves the count to the
// plot, with the title proper as the user left it.
void TestHyvViews::settingsKeepTitleFollowing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("proper");
    // An empty typed text means that the user leaves the field as it is, so the default title is
    // expected back.
    QTest::newRow("unchanged") << QString() << "HYV Pressure vs. Time";
    QTest::newRow("renamed") << "Chamber Pump-Down"
                             << "Chamber Pump-Down";
}

void TestHyvViews::settingsKeepTitleFollowing()
{
    QFETCH(QString, typed);
    QFETCH(QString, proper);
    HyvMeasData history;
    HyvPvstPlot plot(&history, nullptr);
    plot.addCurveOnReq(2010);
    const auto storeSample = [&] {
        history.appendValue(2010, 1e-3);
        history.appendTime(1000.0 * history.sampleCount());
        plot.updateData();
    };
    for (int i = 0; i < 25; ++i)
        storeSample();
    QCOMPARE(plot.title().text(), QStringLiteral("HYV Pressure vs. Time (25)"));

    QString shown;
    Graphora::setDialogRunner([&](QDialog *dialog) {
        auto *edit = dialog->findChild<QWidget *>(QStringLiteral("GeneralSettingsPanel"))
                         ->findChild<QLineEdit *>(QStringLiteral("titleTextEdit"));
        shown = edit->text();
        // The 26th sample arrives after the dialog has read the title and before OK. A title saved
        // with its old count would then show (25), or carry two counts.
        storeSample();
        if (!typed.isEmpty())
            edit->setText(typed);
        return int(QDialog::Accepted);
    });
    QMetaObject::invokeMethod(&plot, "editPlotSetting");
    QCOMPARE(shown, QStringLiteral("HYV Pressure vs. Time"));
    // The count is already right when the dialog closes, without waiting for another sample; the
    // next one only proves that the title still follows.
    QCOMPARE(plot.title().text(), proper + QStringLiteral(" (26)"));
    storeSample();
    QCOMPARE(plot.title().text(), proper + QStringLiteral(" (27)"));
}

// The data-marker label has one line per curve, by measurement id.
void TestHyvViews::markerLabelListsCurvesOnce()
{
    HyvMeasData history;
    fillFixtureHistory(history);
    PressureProbe plot(&history, nullptr);
    plot.resize(800, 400);
    // The curves are added in descending id order on purpose: a label in order of addition would
    // list Chamber first, and the check on the positions below would fail.
    plot.addCurveOnReq(2020);
    plot.addCurveOnReq(2010);
    plot.setMarkerLabelVisible(true);
    plot.zoomFullScale();
    // Index 2 is the newest fixture sample. The full-scale zoom before it brings the whole time
    // range into view, so the marker is placed on a visible point.
    plot.displayMarkers(plot.canvas()->contentsRect().right(), plot.curves().first()->sample(2));
    const QString label = plot.dataMarkerText();
    QCOMPARE(label.count(QStringLiteral("Roughing Line")), 1);
    QCOMPARE(label.count(QStringLiteral("Chamber")), 1);
    QVERIFY(label.indexOf(QStringLiteral("Roughing Line"))
            < label.indexOf(QStringLiteral("Chamber")));
}

// F1 in the plots' own dialogs opens the help on that dialog.
void TestHyvViews::dialogHelp_data()
{
    QTest::addColumn<bool>("temperatures");
    QTest::addColumn<bool>("customScale");
    QTest::addColumn<QString>("topic");
    // The rows pair both plot classes with both dialogs. The topic depends on the dialog alone, so
    // the two plots expect the same names.
    QTest::newRow("pressures, plot settings") << false << false << "PlotSettings";
    QTest::newRow("pressures, custom scale") << false << true << "PlotCustomScale";
    QTest::newRow("temperatures, plot settings") << true << false << "PlotSettings";
    QTest::newRow("temperatures, custom scale") << true << true << "PlotCustomScale";
}

void TestHyvViews::dialogHelp()
{
    QFETCH(bool, temperatures);
    QFETCH(bool, customScale);
    QFETCH(QString, topic);
    QWidget mainWindow;
    HelpMapper help(&mainWindow, qApp);
    HyvMeasData history;
    std::unique_ptr<AbstractHyvTimePlot> plot;
    if (temperatures)
        plot = std::make_unique<HyvTvstPlot>(&history, nullptr);
    else
        plot = std::make_unique<HyvPvstPlot>(&history, nullptr);
    QString asked;
    // The help request is made while the dialog is open, because the topic is looked up from the
    // dialog itself. Rejecting it afterwards leaves the plot's settings untouched.
    Graphora::setDialogRunner([&](QDialog *dialog) {
        asked = helpTopicOfF1(dialog);
        return int(QDialog::Rejected);
    });
    if (customScale)
        plot->editCustomScale();
    else
        QMetaObject::invokeMethod(plot.get(), "editPlotSetting");
    QCOMPARE(asked, topic);
}

void TestHyvViews::plotTextTable()
{
    HyvMeasData history;
    fillFixtureHistory(history);
    HyvPvstPlot pressures(&history, nullptr);
    HyvTvstPlot temperatures(&history, nullptr);
    pressures.addCurveOnReq(2010);
    pressures.addCurveOnReq(2020);
    temperatures.addCurveOnReq(2110);
    pressures.updateData();

    QStringList lines;
    pressures.textDataTable(pressures.visibleCurveIds(), lines);
    QCOMPARE(lines.size(), 13);
    QVERIFY(lines.at(0).endsWith(QStringLiteral(" - Residual Gas Analyzer Software")));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("Document created on, ")));
    // The first two lines are left out here because the creation time differs with every run. The
    // rule is as long as the title above it, 26 characters.
    QCOMPARE(
        lines.mid(2, 8),
        QStringList(
            {"HYV ID, KVB_HYV,S/N:12345,V.1.00", "Connected at, 2026-03-04 05:06:07.089", "", "",
             "HYV Pressure vs. Time Data", QString(26, QLatin1Char('-')), "",
             "        Elapsed Time (s),      Roughing Line (Torr),            Chamber (Torr)"}));
    QCOMPARE(lines.at(10),
             QStringLiteral(
                 "                   0.000,                    0.0015,                   4.2e-09"));
    QCOMPARE(lines.at(12),
             QStringLiteral(
                 "                  21.000,                    0.0025,                   4.6e-09"));

    lines.clear();
    temperatures.textDataTable(temperatures.visibleCurveIds(), lines);
    // The text file writes the temperature unit as plain C, whereas the axis title and the
    // measurement table use the degree sign.
    QCOMPARE(lines.at(9), QStringLiteral("        Elapsed Time (s),                 Elbow (C)"));

    lines.clear();
    // Format 2 replaces the elapsed seconds by the local date and time of each sample, and the
    // column name changes with it.
    pressures.setTimeFormat(2);
    pressures.textDataTable({2010}, lines);
    QCOMPARE(lines.at(9), QStringLiteral("              Local Time,      Roughing Line (Torr)"));
    QCOMPARE(lines.at(11), QStringLiteral(" 2026-03-04 05:06:19.589,                     0.002"));

    // Without a connection's ID there is nothing to write.
    HyvMeasData empty;
    HyvPvstPlot bare(&empty, nullptr);
    lines.clear();
    bare.textDataTable({2010}, lines);
    QVERIFY(lines.isEmpty());
}

void TestHyvViews::plotExportAndWarnings()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pressures.txt"));
    int asked = 0;
    Prompts::setSaveFileDialog(
        [&](QWidget *, const QString &, const QString &, const QString &, QString *) {
            // Counting the prompts lets the later checks prove that a refused export never got as
            // far as asking for a file name.
            ++asked;
            return path;
        });
    HyvMeasData history;
    fillFixtureHistory(history);
    HyvPvstPlot plot(&history, nullptr);
    plot.addCurveOnReq(2010);
    plot.exportTextDataToFile();
    QStringList expected;
    plot.textDataTable({2010}, expected);
    const QStringList written = readTextLines(path);
    // The expected text is built separately from the file, so their creation times may differ; the
    // comparison starts at the ID line.
    QCOMPARE(written.mid(2), expected.mid(2));
    QCOMPARE(written.size(), 13);

    plot.copyTextDataToClipboard();
    // The clipboard text separates its lines with CR LF, so splitting at a plain line feed would
    // leave a carriage return on the lines.
    const QStringList copied = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    QCOMPARE(copied.mid(2), expected.mid(2));

    // No visible curve: the warning, no file dialog.
    plot.removeCurveOnReq(2010);
    plot.exportTextDataToFile();
    QCOMPARE(asked, 1);
    // The warning is a child of the plot and still exists after the export has returned, so it
    // does not block the caller.
    auto *box = plot.findChild<QMessageBox *>();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Export Chart"));
    QCOMPARE(box->text(), QStringLiteral("No charts are visible."));
    delete box;

    // A history that never held a connection's samples: warned, no file.
    HyvMeasData empty;
    HyvPvstPlot bare(&empty, nullptr);
    bare.addCurveOnReq(2010);
    // A known text is put on the clipboard first, to show that a refused copy leaves the user's
    // clipboard as it was.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    bare.exportTextDataToFile();
    bare.copyTextDataToClipboard();
    QCOMPARE(asked, 1);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    // Export and copy each warn once, which makes two boxes; the prompt count above is still 1
    // from the first export.
    QCOMPARE(bare.findChildren<QMessageBox *>().size(), 2);
    QCOMPARE(bare.findChild<QMessageBox *>()->text(),
             QStringLiteral("No HYV measurements to write."));
}

// The analyzer's ID comes with the status read after the connection is
// announced: a connection's samples are still written out, with that ID.
void TestHyvViews::exportFromAConnectedAnalyzer()
{
    WiredHyv analyzer(QByteArray(), 1.0, false);
    HyvDataManager data(&analyzer.proxy, nullptr);
    data.setTimeScale(0.02);
    HyvMeasData *history = data.measData();
    HyvPvstPlot plot(history, nullptr);
    // The curves and the panel exist before the analyzer connects, so they also have to come
    // through whatever the new connection does to the history.
    plot.addCurveOnReq(2010);
    plot.addCurveOnReq(2020);
    HyvMeasTablePanel panel(history, nullptr);
    QSignalSpy samples(&data, &HyvDataManager::measAvail);
    QVERIFY(analyzer.connectAnalyzer());
    QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 3, 30000);
    // Reading is stopped before anything is compared. Otherwise a further sample could arrive
    // between the count taken below and the exports.
    data.setReadEnabled(false);
    plot.updateData();
    panel.showLatest();
    const int count = history->sampleCount();
    QCOMPARE(int(plot.curves().last()->dataSize()), count);

    QTemporaryDir dir;
    QString path;
    // The lambda holds path by reference, so assigning a new name before each export is enough to
    // send the two files to different places.
    Prompts::setSaveFileDialog([&](QWidget *, const QString &, const QString &, const QString &,
                                   QString *) { return path; });
    path = dir.filePath(QStringLiteral("pressures.txt"));
    plot.exportTextDataToFile();
    QVERIFY(!plot.findChild<QMessageBox *>());
    const QStringList written = readTextLines(path);
    QCOMPARE(written.size(), 10 + count);
    QCOMPARE(written.at(2), QStringLiteral("HYV ID, ") + analyzer.proxy.hyvId());
    QVERIFY(!analyzer.proxy.hyvId().isEmpty());
    for (int i = 0; i < count; ++i) {
        const QStringList cells = written.at(10 + i).split(QLatin1Char(','));
        QCOMPARE(cells.size(), 3);
        // The file writes values with five significant digits, so the stored values are formatted
        // the same way rather than parsed back from the text.
        QCOMPARE(cells.at(1).trimmed(), QString::number(history->valueAt(2010, i), 'g', 5));
        QCOMPARE(cells.at(2).trimmed(), QString::number(history->valueAt(2020, i), 'g', 5));
    }

    path = dir.filePath(QStringLiteral("table.txt"));
    panel.exportToFile();
    QVERIFY(!panel.findChild<QMessageBox *>());
    const QStringList table = readTextLines(path);
    QCOMPARE(table.mid(2), panel.textLines().mid(2));
    // The table shows the newest sample, so its value must equal the second cell of the last line
    // in the plot's file. Name and value are right-aligned in 25 characters each, with two spaces
    // between them.
    QVERIFY(table.contains(QStringLiteral("%1  %2")
                               .arg(QStringLiteral("Roughing Line (Torr),"), 25)
                               .arg(written.last().split(QLatin1Char(',')).at(1).trimmed(), 25)));
}

void TestHyvViews::tableRows_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("checkable");
    // Not every row gets a check box: family 40 has five rows and three boxes, family 80 ten rows
    // and eight. A family the panel does not know gives an empty table.
    QTest::newRow("family 40") << 40
                               << QStringList {"Roughing Line (Torr)", "Chamber (Torr)",
                                               "Turbo Pump (°C)", "TP Speed (kRPM)",
                                               "TP Current (mA)"}
                               << 3;
    QTest::newRow("family 80") << 80 << QStringList {"Roughing Line (Torr)", "Chamber (Torr)",
                                                     "External CM (Torr)",   "Turbo Pump (°C)",
                                                     "Elbow (°C)",           "Chamber (°C)",
                                                     "Sample Line (°C)",     "Capillary (°C)",
                                                     "TP Speed (kRPM)",      "TP Current (mA)"}
                               << 8;
    QTest::newRow("unknown family") << 0 << QStringList() << 0;
}

void TestHyvViews::tableRows()
{
    QFETCH(int, family);
    QFETCH(QStringList, rows);
    QFETCH(int, checkable);
    HyvMeasData history;
    HyvMeasTablePanel panel(&history, nullptr);
    // Before any family is set the table already has ten rows; the tests that look up 2000, Bypass
    // Line, rely on this default set, as neither family below lists it.
    QCOMPARE(panel.table()->rowCount(), 10);
    panel.setModelFamily(family);
    panel.resetRows(true);
    QStringList texts;
    int boxes = 0;
    for (int row = 0; row < panel.table()->rowCount(); ++row) {
        const QTableWidgetItem *item = panel.table()->item(row, 0);
        texts << item->text();
        if (item->flags() & Qt::ItemIsUserCheckable) {
            ++boxes;
            QCOMPARE(item->checkState(), Qt::Unchecked);
        }
        QVERIFY(!(item->flags() & Qt::ItemIsEditable));
    }
    QCOMPARE(texts, rows);
    QCOMPARE(boxes, checkable);
}

void TestHyvViews::tableUnitChange()
{
    HyvMeasData history;
    fillFixtureHistory(history);
    HyvMeasTablePanel panel(&history, nullptr);
    panel.showLatest();
    QCOMPARE(rowItem(panel, 2000, 0)->text(), QStringLiteral("Bypass Line (Torr)"));
    QCOMPARE(rowItem(panel, 2000, 1)->data(HyvMeasTablePanel::ValueRole).toDouble(), 0.125);
    // The panel follows the unit without another showLatest. Names, stored values and texts of
    // pressure rows change together, and temperature rows stay as they are.
    history.setPressureUnit(5);
    QCOMPARE(rowItem(panel, 2000, 0)->text(), QStringLiteral("Bypass Line (Pascal)"));
    QCOMPARE(rowItem(panel, 2100, 0)->text(), QStringLiteral("Turbo Pump (°C)"));
    const double shown = rowItem(panel, 2000, 1)->data(HyvMeasTablePanel::ValueRole).toDouble();
    // ValueRole holds the converted number, not the Torr reading: 0.125 times 133.3223684 is about
    // 16.665, which the cell shows rounded to three digits as 16.7.
    QVERIFY(qFuzzyCompare(shown, 0.125 * 133.3223684));
    QCOMPARE(rowItem(panel, 2000, 1)->text(), QLocale().toString(shown, 'g', 3));
    QCOMPARE(rowItem(panel, 2100, 1)->data(HyvMeasTablePanel::ValueRole).toDouble(), 31.0);
}

void TestHyvViews::notConnectedRows_data()
{
    QTest::addColumn<int>("measId");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    // 255 means "not connected" only for some sensors. The sample line and the capillary show N/C
    // with a tool tip, but the elbow shows 255 as a number.
    QTest::newRow("sample line 255") << 2130 << 0 << "N/C"
                                     << "Not Connected";
    QTest::newRow("sample line 120") << 2130 << 1 << "120"
                                     << "";
    QTest::newRow("capillary 255") << 2140 << 2 << "N/C"
                                   << "Not Connected";
    QTest::newRow("elbow 255") << 2110 << 0 << "255"
                               << "";
    QTest::newRow("capillary 100.25") << 2140 << 0 << QLocale().toString(100.25, 'g', 3) << "";
}

void TestHyvViews::notConnectedRows()
{
    QFETCH(int, measId);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    HyvMeasData history;
    fillFixtureHistory(history);
    HyvMeasTablePanel panel(&history, nullptr);
    panel.updateDataAt(index);
    QCOMPARE(panel.displayedIndex(), index);
    QCOMPARE(rowItem(panel, measId, 1)->text(), text);
    QCOMPARE(rowItem(panel, measId, 1)->toolTip(), tip);
    // Outside the history nothing changes.
    panel.updateDataAt(3);
    panel.updateDataAt(-1);
    QCOMPARE(panel.displayedIndex(), index);
}

void TestHyvViews::headingTimes_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("heading");
    // 90061 s is 86400 + 3600 + 60 + 1, hence one day and 01:01:01. Days appear only beyond 24
    // hours: exactly 86400 s still reads 24:00:00.
    QTest::newRow("25 h 1 min 1 s") << 90061.0 << "Time: 1d 01:01:01";
    QTest::newRow("24 h") << 86400.0 << "Time: 24:00:00";
    QTest::newRow("start") << 0.0 << "Time: 00:00:00";
    // 3599.6 s is rounded to 3600 before it is split into hours, minutes and seconds. Rounding the
    // seconds alone would give 00:59:60.
    QTest::newRow("seconds carry") << 3599.6 << "Time: 01:00:00";
    QTest::newRow("49 h") << 176400.0 << "Time: 2d 01:00:00";
}

void TestHyvViews::headingTimes()
{
    QFETCH(double, seconds);
    QFETCH(QString, heading);
    HyvMeasData history;
    history.appendValue(2010, 1.0);
    // The history takes milliseconds, so the row's seconds are scaled here.
    history.appendTime(seconds * 1000.0);
    HyvMeasTablePanel panel(&history, nullptr);
    panel.updateDataAt(0);
    QCOMPARE(panel.heading()->text(), heading);
}

void TestHyvViews::tableTextAndCopy()
{
    HyvMeasData history;
    fillFixtureHistory(history);
    HyvMeasTablePanel panel(&history, nullptr);
    panel.showLatest();
    const QStringList lines = panel.textLines();
    QCOMPARE(lines.size(), 2 + 3 + 3 + 10);
    QCOMPARE(lines.mid(2, 6),
             QStringList({"HYV ID, KVB_HYV,S/N:12345,V.1.00", "", "",
                          "HYV Measurements (Time: 00:00:21)", QString(33, QLatin1Char('-')), ""}));
    QCOMPARE(lines.at(9), QStringLiteral("    Roughing Line (Torr),                     0.0025"));
    // The text export writes the number 255 where the cell on screen would read N/C.
    QCOMPARE(lines.at(14), QStringLiteral("        Sample Line (°C),                        255"));

    panel.setTimeFormat(2);
    // On screen the date and the time stand on two lines; in the exported heading a space takes
    // the place of the line break.
    QCOMPARE(panel.heading()->text(), QStringLiteral("Time: 2026-03-04\n05:06:30"));
    QCOMPARE(panel.textLines().at(5),
             QStringLiteral("HYV Measurements (Time: 2026-03-04 05:06:30)"));

    panel.copyToClipboard();
    QCOMPARE(QApplication::clipboard()->text(), panel.textLines().join(QStringLiteral("\r\n")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.txt"));
    Prompts::setSaveFileDialog([&](QWidget *, const QString &, const QString &, const QString &,
                                   QString *) { return path; });
    panel.exportToFile();
    QCOMPARE(readTextLines(path).mid(2), panel.textLines().mid(2));

    // A row without a value at that sample: an empty cell, never the missing-value mark.
    HyvMeasData partial;
    // A connection is set because the text output starts with its ID. Only 2010 then gets a value,
    // so the other rows have nothing to show at this sample.
    partial.setConnection(fixtureId, QDateTime::currentDateTimeUtc());
    partial.appendValue(2010, 1e-3);
    partial.appendTime(0.0);
    HyvMeasTablePanel gaps(&partial, nullptr);
    gaps.showLatest();
    QCOMPARE(rowItem(gaps, 2000, 1)->text(), QString());
    QVERIFY(!gaps.textLines().join(QString()).contains(QStringLiteral("e+09")));
    // The empty value keeps its full width of 25 blanks after the two separating spaces, so the
    // columns stay aligned.
    QCOMPARE(gaps.textLines().at(8),
             QStringLiteral("      Bypass Line (Torr),                           "));
}

void TestHyvViews::spaceBarLeavesCheckBoxes()
{
    HyvMeasData history;
    HyvMeasTablePanel panel(&history, nullptr);
    panel.resize(300, 300);
    panel.show();
    // The key press and the click need a window that is really on screen, with its rows laid out,
    // before focus and cell positions mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy checked(&panel, &HyvMeasTablePanel::itemChecked);
    QTableWidgetItem *item = rowItem(panel, 2010, 0);
    // The checkable cell is made current and focused first, since an item view applies Space to
    // its current item. Without this the test would pass for the wrong reason.
    panel.table()->setCurrentItem(item);
    panel.table()->setFocus();
    QTest::keyClick(panel.table(), Qt::Key_Space);
    QCOMPARE(item->checkState(), Qt::Unchecked);
    QCOMPARE(checked.size(), 0);
    // The mouse does change it.
    const QRect cellRect = panel.table()->visualItemRect(item);
    // The click lands 10 pixels from the cell's left edge, on the check box; a click on the text
    // would not toggle it.
    QTest::mouseClick(panel.table()->viewport(), Qt::LeftButton, {},
                      QPoint(cellRect.left() + 10, cellRect.center().y()));
    QCOMPARE(item->checkState(), Qt::Checked);
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked.first().first().toInt(), 2010);
}

void TestHyvViews::noSelectionWhileReading()
{
    HyvFacade proxy;
    HyvDataManager manager(&proxy, nullptr);
    proxy.connectHyv(10, fixtureId.toLatin1());
    PressureProbe plot(manager.measData(), nullptr);
    plot.resize(800, 400);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.addCurveOnReq(2010);
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(20); // samples at distinct times
        // Each pass sets a new reading before it is fetched, so the history ends up with five
        // samples and index 4 is the newest.
        proxy.setMeas("ZQAD:0", QByteArray::number(1000 * (i + 1)));
        manager.readMeasurements();
        plot.updateData();
    }
    plot.zoomFullScale();
    const QwtPlotCurve *curve = plot.curves().first();
    plot.displayMarkers(plot.canvas()->contentsRect().right(), curve->sample(4));
    QSignalSpy selected(&plot, &CurvePlot::sampleSelected);
    const QPoint middle = plot.canvas()->rect().center();
    QVERIFY(manager.isReadActive());
    QTest::mouseClick(plot.canvas(), Qt::LeftButton, {}, middle);
    QTest::keyClick(&plot, Qt::Key_Return);
    // A selection might be reported with a delay, so the test gives it 200 ms before it concludes
    // that none came.
    QTest::qWait(200);
    QCOMPARE(selected.size(), 0);

    // Reading off: the key selects the marked sample (the click moved the
    // markers: back to the newest), a click the nearest one.
    manager.setReadEnabled(false);
    QTest::mouseMove(plot.canvas(), QPoint(plot.canvas()->width() - 2, middle.y()));
    plot.displayMarkers(plot.canvas()->contentsRect().right(), curve->sample(4));
    QTest::keyClick(&plot, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(selected.size(), 1, 10000);
    QCOMPARE(selected.last().first().toInt(), 4);
    QTest::mouseClick(plot.canvas(), Qt::LeftButton, {}, middle);
    QTRY_COMPARE_WITH_TIMEOUT(selected.size(), 2, 10000);
    QCOMPARE(plot.selectedIndex(), selected.last().first().toInt());
    // A click in the middle of the full time range has to pick an inner sample, so neither the
    // first nor the newest will do. This also tells the click apart from the key, which selected
    // index 4.
    QVERIFY(plot.selectedIndex() > 0 && plot.selectedIndex() < 4);

    // Reading again: nothing selects, and the next sample clears the marker.
    manager.setReadEnabled(true);
    QTest::keyClick(&plot, Qt::Key_Return);
    QTest::mouseClick(plot.canvas(), Qt::LeftButton, {}, middle);
    manager.readMeasurements();
    plot.updateData();
    QTest::qWait(200);
    // The count is still the two selections made while reading was off.
    QCOMPARE(selected.size(), 2);
}

// The widgets, the clipboard and qApp need a QApplication, which this macro creates before it runs
// the tests. The moc file is included below because the Q_OBJECT class is defined in a source
// file, not in a header.
QTEST_MAIN(TestHyvViews)
#include "tst_hyvviews.moc"
