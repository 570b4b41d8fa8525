/*
 * Drives an AnalogPlot over step data filled by hand and checks curves, markers, peak labels,
 * exports and preferences against numbers worked out from ramp-shaped scans. Data goes into a
 * SpectrumStepData first, and the plot shows it after initializeData and updateData; unit, gas and
 * preference changes reach it by themselves. Several tests share the Sweep state, a complete scan
 * overlaid by an unfinished one, where the cut between the two curves is the delicate spot. The
 * clipboard and the save dialog hook belong to the whole process, so a test that uses them must
 * set what it reads and put the hook back.
 */
#include "common/ScanPlotFixtures.h"

#include "scanplots/AnalogPlot.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanplots/ScanPlotTables.h"

#include "foundation/Preferences.h"

#include "PeakLabel.h"
#include "ScaleEngines.h"
#include "foundation/Prompts.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>

// Reaches the marker operations the keys and the mouse drive.
class MarkerAnalogPlot : public AnalogPlot
{
public:
    using AnalogPlot::AnalogPlot;
    using AnalogPlot::displayMarkers;
    using AnalogPlot::shiftMarkers;
    // Needs at least one series marker: value(0) of an empty container gives a null pointer, which
    // is dereferenced here. The tests therefore call displayMarkers before they read a position.
    double markerX() const { return m_seriesMarkers.value(0)->xValue(); }
    double markerY() const { return m_seriesMarkers.value(0)->yValue(); }
};

class TestAnalogPlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identity();
    void sweepDrawsOverThePreviousScan();
    void navigationKeys_data();
    void navigationKeys();
    void xMargins_data();
    void xMargins();
    void unitChangeRetitlesTheYAxis_data();
    void unitChangeRetitlesTheYAxis();
    void unitChangeConvertsBothSidesOfTheCut_data();
    void unitChangeConvertsBothSidesOfTheCut();
    void steppingRightCrossesToThePreviousScan();
    void peakWindow_data();
    void peakWindow();
    void labelsFollowTheCommonGases();
    void exportWithoutCompleteScanWarns();
    void autoSaveNamesTheFile();
    void clipboardJoinsWithCrLf();
    void preferencesSetTheLogFloor_data();
    void preferencesSetTheLogFloor();
};

namespace {

// A 1-101 AMU step at 10 points per AMU (1001 points): one complete scan,
// then a sweep that has measured 120 points.
struct Sweep
{
    // The order matters. The ramp 1 to 1001 has to be a complete scan before the second scan
    // starts, so that reset(false) and initializeData can turn it into the previous scan. The 120
    // points that follow hold 5000 to 5119, far from the first ramp at the same masses, so a value
    // tells which scan it came from.
    Sweep()
        : cfg(analogCfg(1, 101, 10))
        , step(0, cfg.get(), nullptr)
        , plot(&step)
    {
        plot.resize(800, 500);
        runCycle(step, rampScan(1001, 1.0f), 1000);
        plot.initializeData();
        plot.updateData();
        step.onStepStarted();
        step.onScanStarted(5000);
        plot.reset(false);
        plot.initializeData();
        const ICVector partial = rampScan(120, 5000.0f);
        step.appendNewPoints(&partial);
        plot.updateData();
    }

    // Members are built in this order and destroyed in reverse: the step holds a pointer to the
    // configuration and the plot one to the step, so the plot has to go first.
    std::unique_ptr<MassRangeCfg> cfg;
    SpectrumStepData step;
    MarkerAnalogPlot plot;
};

} // namespace

void TestAnalogPlot::identity()
{
    auto cfg = analogCfg(1, 100, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    AnalogPlot plot(&step);
    // No scan has been fed in, so these values come from construction alone. The actions are
    // looked up by object name, which makes those names something callers can depend on.
    QCOMPARE(plot.rtti(), 200);
    QCOMPARE(plot.plotName(), QStringLiteral("Analog"));
    QCOMPARE(plot.title().text(), QStringLiteral("Analog Scan"));
    QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Mass (AMU)"));
    QVERIFY(plot.findChild<QAction *>(QStringLiteral("massTableAct")));
    QVERIFY(plot.findChild<QAction *>(QStringLiteral("ssTableAct")));
    QVERIFY(plot.findChild<QAction *>(QStringLiteral("allTextDataToFileAct")));
    QCOMPARE(plot.findChild<QAction *>(QStringLiteral("peakLabelAct"))->text(),
             QStringLiteral("Label Common Gases"));
}

void TestAnalogPlot::sweepDrawsOverThePreviousScan()
{
    Sweep s;
    PlotDataCurve *now = s.plot.intensityCurve();
    PlotDataCurve *before = s.plot.previousCurve();
    QCOMPARE(now->dataSize(), size_t(120));
    QCOMPARE(now->sample(119).y(), 5119.0);
    // The two curves share the last measured point, index 119, so no gap shows at the cut. The
    // previous curve therefore keeps 1001 - 119 = 882 samples, from index 119 (value 120) to index
    // 1000 (value 1001, its sample 881).
    QCOMPARE(before->dataSize(), size_t(1001 - 119));
    QCOMPARE(before->sample(0).x(), s.step.pointAxis().at(119));
    QCOMPARE(before->sample(0).y(), 120.0); // the previous scan's value there
    QCOMPARE(before->sample(881).y(), 1001.0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("current.txt"));
    // The lambda holds the local path by reference, and a failing check returns from the test at
    // once. The hook is therefore cleared right after the export, before the first check that
    // could leave it dangling.
    Prompts::setSaveFileDialog([&](QWidget *, const QString &, const QString &, const QString &,
                                   QString *) { return path; });
    s.plot.exportTextDataToFile();
    Prompts::setSaveFileDialog({});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines
        = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList rows;
    for (const QString &line : lines) {
        // Data rows are two columns of 25 characters, 50 in all, and begin with a digit once
        // trimmed; this separates them from the heading lines. The size test comes first, so at(0)
        // is not reached for an empty line.
        if (line.size() == 50 && line.trimmed().at(0).isDigit())
            rows << line;
    }
    QCOMPARE(rows.size(), 1001);
    QCOMPARE(rows.first(), spectrumTextRow(1.0, 1.0));
    QCOMPARE(rows.last(), spectrumTextRow(101.0, 1001.0));
    // The rows are the previous scan's (1 s into the run), and so is the
    // time stamp, not that of the sweep (5 s).
    const QString stampLine = lines.filter(QStringLiteral("Scan Timestamp, ")).value(0);
    // The prefix "Scan Timestamp, " is 16 characters long, so mid(16) leaves the bare time. If no
    // line matched, stampLine is empty, the parsed time is invalid and the next check reports it.
    const QDateTime stamp
        = QDateTime::fromString(stampLine.mid(16), ScanPlotText::rowTimeStampFormat);
    QVERIFY2(stamp.isValid(), qPrintable(stampLine));
    // The simulated scan time lies ahead of the real clock: about 1000 ms for the previous scan,
    // about 5000 ms for the sweep. The limit of 2500 ms tells them apart, and the lower limit
    // holds as long as the test gets here within that first second.
    const qint64 offset = QDateTime::currentDateTime().msecsTo(stamp);
    QVERIFY2(offset > 0 && offset < 2500, qPrintable(QString::number(offset)));
}

void TestAnalogPlot::navigationKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("requested"); // 0: none
    QTest::addColumn<bool>("accepted");
    // Requests are signed scan steps, and the modifiers must match exactly: Ctrl+Shift+Left is not
    // taken as Ctrl+Left. Ctrl+Up shows that a key can be consumed without a request, while plain
    // Up is left to the base class, whose default handling ignores the event.
    QTest::newRow("ctrl left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << -1 << true;
    QTest::newRow("ctrl right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << 1 << true;
    QTest::newRow("ctrl home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << -1073741824
                               << true;
    QTest::newRow("ctrl end") << int(Qt::Key_End) << int(Qt::ControlModifier) << 1073741823 << true;
    QTest::newRow("ctrl up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << 0 << true;
    QTest::newRow("up reaches the base") << int(Qt::Key_Up) << int(Qt::NoModifier) << 0 << false;
    QTest::newRow("ctrl shift left")
        << int(Qt::Key_Left) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0 << false;
}

void TestAnalogPlot::navigationKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, requested);
    QFETCH(bool, accepted);
    auto cfg = analogCfg(1, 100, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    AnalogPlot plot(&step);
    QSignalSpy spy(&plot, &AnalogPlot::nextScanRequested);
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCoreApplication::sendEvent(&plot, &event);
    QCOMPARE(spy.size(), requested ? 1 : 0);
    // With no emission the spy is empty and at(0) would be out of range, so the argument is read
    // just for rows that expect a request.
    if (requested)
        QCOMPARE(spy.at(0).at(0).toInt(), requested);
    QCOMPARE(event.isAccepted(), accepted);
}

void TestAnalogPlot::xMargins_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<double>("lower");
    // Only the lower end gets a margin, and it depends on the mass range: 1 AMU below the start
    // for 1-100, 0.1 AMU for 1-12. The upper end stays on the stop mass. QCOMPARE uses a relative
    // tolerance for doubles, so the 0.0 row needs exactly zero.
    QTest::newRow("1-100") << 1 << 100 << 0.0;
    QTest::newRow("1-12") << 1 << 12 << 0.9;
}

void TestAnalogPlot::xMargins()
{
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(double, lower);
    auto cfg = analogCfg(start, stop, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    AnalogPlot plot(&step);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).lowerBound(), lower);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).upperBound(), double(stop));
}

void TestAnalogPlot::unitChangeRetitlesTheYAxis_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("Amp to Torr") << 4 << 0 << "Ion Current (Amp)"
                                 << "Intensity (Torr)";
    QTest::newRow("Torr to Amp") << 0 << 4 << "Intensity (Torr)"
                                 << "Ion Current (Amp)";
    QTest::newRow("Torr to mbar") << 0 << 3 << "Intensity (Torr)"
                                  << "Intensity (mbar)";
}

void TestAnalogPlot::unitChangeRetitlesTheYAxis()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, before);
    QFETCH(QString, after);
    auto cfg = analogCfg(1, 100, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    step.setDataUnit(from);
    AnalogPlot plot(&step);
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), before);
    // Nothing is called on the plot between the two checks, so the new title has to come from the
    // plot following its step.
    step.setDataUnit(to);
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), after);
}

void TestAnalogPlot::unitChangeConvertsBothSidesOfTheCut_data()
{
    QTest::addColumn<int>("to");
    QTest::newRow("Torr to mbar") << 3;
    QTest::newRow("Torr to Pa") << 5;
    QTest::newRow("Torr to mTorr") << 1;
}

// A sweep stopped at point 120 of a Torr step, then another unit: the
// sweep's points and the previous scan's beyond the cut are both in it, on
// the plot, under the marker and in the export.
void TestAnalogPlot::unitChangeConvertsBothSidesOfTheCut()
{
    QFETCH(int, to);
    Sweep s;
    QCOMPARE(s.step.dataUnit(), 0);
    s.plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.plot));
    s.plot.replot();
    // Point 500 is mass 1 + 500 / 10 = 51 with the value 501 in the first ramp. It lies past the
    // cut at 119, so the marker has to read the previous scan.
    const double beyondCut = s.step.pointAxis().at(500);
    s.plot.displayMarkers(1, QPointF(beyondCut, 501.0));
    QCOMPARE(s.plot.markerX(), beyondCut);
    QCOMPARE(s.plot.markerY(), 501.0);
    const double factor = ScanDataManager::conversionFactor(to, 0, 1.0);
    // As the scan data manager converts a step.
    s.step.rescale(factor, factor);
    // The values are multiplied by rescale, and setDataUnit then names the unit they are in. The
    // checks below expect the factor exactly once, so neither call may apply it again. No
    // updateData follows: curves and marker have to be converted already.
    s.step.setDataUnit(to);

    PlotDataCurve *now = s.plot.intensityCurve();
    PlotDataCurve *before = s.plot.previousCurve();
    QCOMPARE(now->dataSize(), size_t(120));
    QCOMPARE(now->sample(119).y(), 5119.0 * factor);
    QCOMPARE(before->sample(0).y(), 120.0 * factor);
    QCOMPARE(before->sample(881).y(), 1001.0 * factor);
    QCOMPARE(s.plot.markerX(), beyondCut);
    QCOMPARE(s.plot.markerY(), 501.0 * factor);

    s.plot.copyTextDataToClipboard();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // The sweep is unfinished, so the export holds the previous scan, whose last row is mass 101
    // with 1001 times the factor. The second check makes sure that the unconverted row is gone.
    QVERIFY(lines.contains(spectrumTextRow(101.0, 1001.0 * factor)));
    QVERIFY(!lines.contains(spectrumTextRow(101.0, 1001.0)));
}

void TestAnalogPlot::steppingRightCrossesToThePreviousScan()
{
    Sweep s;
    s.plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.plot));
    s.plot.replot();
    const QList<double> &x = s.step.pointAxis();
    // Index 119 belongs to both curves. A step to the right must go on to 120 and not stop a
    // second time at 119 on the previous curve; the way back meets 119 once as well, then reaches
    // 118.
    s.plot.displayMarkers(1, QPointF(x.at(119), 5119.0));
    QCOMPARE(s.plot.markerX(), x.at(119));
    s.plot.shiftMarkers(VoidPlot::ShiftRight);
    QCOMPARE(s.plot.markerX(), x.at(120));
    s.plot.shiftMarkers(VoidPlot::ShiftRight);
    QCOMPARE(s.plot.markerX(), x.at(121));
    s.plot.shiftMarkers(VoidPlot::ShiftLeft);
    s.plot.shiftMarkers(VoidPlot::ShiftLeft);
    QCOMPARE(s.plot.markerX(), x.at(119));
    s.plot.shiftMarkers(VoidPlot::ShiftLeft);
    QCOMPARE(s.plot.markerX(), x.at(118)); // back on the measured scan
}

void TestAnalogPlot::peakWindow_data()
{
    QTest::addColumn<int>("ppa");
    QTest::addColumn<int>("peakAt"); // offset from the mass's point
    QTest::addColumn<int>("labelAt"); // offset of the labelled sample
    // At 10 points per AMU the search reaches three points to either side of the gas mass. A peak
    // at offset 3 (mass 5.3) takes the label; one at offset 4 (mass 5.4) is out of reach and the
    // label falls back to the mass's own point. At 1 point per AMU a neighbour is a whole mass
    // away and is not searched.
    QTest::newRow("10/AMU inside") << 10 << 3 << 3;
    QTest::newRow("10/AMU outside") << 10 << 4 << 0;
    QTest::newRow("10/AMU before") << 10 << -3 << -3;
    QTest::newRow("1/AMU") << 1 << 1 << 0;
}

void TestAnalogPlot::peakWindow()
{
    QFETCH(int, ppa);
    QFETCH(int, peakAt);
    QFETCH(int, labelAt);
    StandInHost host;
    host.gases = {{5.0, QStringLiteral("Gas")}};
    auto cfg = analogCfg(1, 10, ppa);
    SpectrumStepData step(0, cfg.get(), nullptr);
    AnalogPlot plot(&step);
    plot.setPeakLabelVisible(true);
    // Masses 1 to 10 span 9 AMU, plus one for the closing point: 91 points at 10 per AMU, 10 at 1
    // per AMU. Mass 5 is 4 AMU from the start, so its index is 40 or 4.
    const int n = 9 * ppa + 1;
    ICVector raw(n, 1.0f);
    const int k = 4 * ppa; // mass 5
    raw[k] = 2.0f; // the mass's own point stands above the floor
    raw[k + peakAt] = 10.0f;
    runCycle(step, raw, 0);
    plot.initializeData();
    plot.updateData();
    QCOMPARE(plot.peakLabels().size(), 1);
    const PeakLabel *label = plot.peakLabels().first();
    QCOMPARE(label->text(), QStringLiteral("Gas"));
    QCOMPARE(label->xValue(), step.pointAxis().at(k + labelAt));
    // The label keeps the gas mass as user data even when it sits on a neighbouring sample, so
    // position and mass may differ.
    QCOMPARE(label->userData(0).toInt(), 5);
    QCOMPARE(label->rtti(), 1100);
    QVERIFY(label->plot() == &plot);
}

void TestAnalogPlot::labelsFollowTheCommonGases()
{
    StandInHost host;
    host.gases = {
        {2.0, QStringLiteral("H2")}, {18.0, QStringLiteral("H2O")}, {28.0, QStringLiteral("N2")}};
    auto cfg = analogCfg(1, 50, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    AnalogPlot plot(&step);
    plot.setPeakLabelVisible(true);
    runCycle(step, rampScan(491, 1.0f), 0);
    plot.initializeData();
    plot.updateData();
    plot.updateData(); // a repeated update replaces, never doubles
    QStringList texts;
    for (const PeakLabel *label : plot.peakLabels())
        texts << label->text();
    QCOMPARE(texts, (QStringList {"H2", "H2O", "N2"}));

    host.gases.remove(18.0);
    host.gases[28.0] = QStringLiteral("CO");
    // No scan data arrives after the edit, so the signal alone has to rebuild the labels: the
    // removed gas disappears and mass 28 shows its new name.
    Q_EMIT host.commonGasesUpdated();
    texts.clear();
    for (const PeakLabel *label : plot.peakLabels())
        texts << label->text();
    QCOMPARE(texts, (QStringList {"H2", "CO"}));

    plot.setPeakLabelVisible(false);
    QVERIFY(plot.peakLabels().isEmpty());
    // Hiding has to detach the labels from the plot too; emptying the list alone would leave them
    // drawn.
    QVERIFY(plot.itemList(PeakLabel::Rtti).isEmpty());
}

void TestAnalogPlot::exportWithoutCompleteScanWarns()
{
    auto cfg = analogCfg(1, 100, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    QWidget window;
    // The window owns the plot and deletes it at the end of the test. The window is declared after
    // the step and its configuration, so the plot is gone before the data it points to.
    auto *plot = new AnalogPlot(&step, &window);
    window.show();
    // A first sweep without a previous scan cannot be exported.
    step.onStepStarted();
    step.onScanStarted(0);
    plot->initializeData();
    const ICVector partial = rampScan(10, 1.0f);
    step.appendNewPoints(&partial);
    plot->updateData();
    plot->exportTextDataToFile();
    QMessageBox *box = nullptr;
    // The warning does not block: the export call returns and the box is then found among the
    // window's children, with QTRY_VERIFY running the event loop while it waits.
    QTRY_VERIFY((box = window.findChild<QMessageBox *>()) != nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("Export Data"));
    QCOMPARE(box->text(), QStringLiteral("Not enough data to save"));
}

void TestAnalogPlot::autoSaveNamesTheFile()
{
    Sweep s;
    QTemporaryDir dir;
    s.plot.saveScanToFolder(dir.path(), true);
    s.plot.saveScanToFolder(dir.path(), false);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    // Both calls must leave a file of their own, so two saves in quick succession may not end up
    // under one name. The count is also what allows at(0) and at(1) below.
    QCOMPARE(files.size(), 2);
    QVERIFY(
        QRegularExpression("^Analog-1-\\d{8}-\\d{6}-\\d{3}\\.txt$").match(files.at(0)).hasMatch()
        || QRegularExpression("^Analog-1-\\d{8}").match(files.at(1)).hasMatch());
}

void TestAnalogPlot::clipboardJoinsWithCrLf()
{
    auto cfg = analogCfg(1, 2, 10);
    SpectrumStepData step(0, cfg.get(), nullptr);
    AnalogPlot plot(&step);
    runCycle(step, rampScan(11, 1.0f), 0);
    plot.initializeData();
    plot.updateData();
    plot.copyTextDataToClipboard();
    const QString text = QGuiApplication::clipboard()->text();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QVERIFY(!text.contains(QRegularExpression("[^\r]\n")));
    QCOMPARE(lines.last(), spectrumTextRow(2.0, 11.0));
    // Masses 1 to 2 give 11 rows, so the column heading is the twelfth line from the end. Counting
    // from the end works because the text closes with the last row and no line break.
    QCOMPARE(lines.at(lines.size() - 12),
             QStringLiteral("%1%2").arg("Mass (AMU),", 25).arg("Intensity (Torr)", 25));
}

void TestAnalogPlot::preferencesSetTheLogFloor_data()
{
    QTest::addColumn<int>("detector");
    QTest::addColumn<double>("floor");
    QTest::newRow("Faraday cup") << 0 << 1e-11;
    QTest::newRow("CEM") << 1 << 1e-13;
}

void TestAnalogPlot::preferencesSetTheLogFloor()
{
    QFETCH(int, detector);
    QFETCH(double, floor);
    StandInHost host;
    Preferences prefs(nullptr);
    prefs.plot.reset();
    // These settings must be in place before the plot is built, since it takes its scale and floor
    // then. The detector of the configuration selects the floor: 0 uses lowerYFc, 1 uses
    // lowerYCem.
    prefs.plot.yLeft.scale = 1;
    prefs.plot.yLeft.lowerYFc = 1e-11;
    prefs.plot.yLeft.lowerYCem = 1e-13;
    host.prefs = &prefs;
    auto cfg = analogCfg(1, 10, 10);
    cfg->setDetector(detector);
    SpectrumStepData step(0, cfg.get(), nullptr);
    AnalogPlot plot(&step);
    QVERIFY(plot.isLogScale());
    auto *engine = dynamic_cast<const BoundLogScaleEngine *>(plot.axisScaleEngine(QwtPlot::yLeft));
    QVERIFY(engine);
    QCOMPARE(engine->floor(), floor);

    // A change of the preferences reaches the plot.
    Pref::Plot linear = prefs.plot;
    linear.yLeft.scale = 0;
    linear.charts.chartColor = QColor(1, 2, 3);
    // The signal carries an edited copy while prefs.plot itself stays logarithmic, so the plot has
    // to use the argument and not read the preferences again.
    Q_EMIT prefs.plotChanged(linear);
    QVERIFY(!plot.isLogScale());
    QCOMPARE(plot.intensityCurve()->pen().color(), QColor(1, 2, 3));
}

QTEST_MAIN(TestAnalogPlot)
#include "tst_analogplot.moc"
