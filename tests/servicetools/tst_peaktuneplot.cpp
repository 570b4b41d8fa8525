/*
 * Feeds a hand-made spectrum to the plot of a peak-tune step and checks how its labels follow
 * scans and tuning results. A fixture runs one scan cycle into the step and then lets the plot
 * read it. The tests emit the step's result signal with JSON and read text and position back from
 * the labels, found by the target mass each carries as user data. An update of the plot empties
 * the labels, so results have to be emitted after it.
 */
#include "common/MessageCapture.h"
#include "common/ScanPlotFixtures.h"

#include "scan/PeakTuneCfg.h"
#include "servicetools/PeakTunePlot.h"

#include "PeakLabel.h"

#include <QToolTip>
#include <QtTest>

namespace {

// Reaches the context-menu bits.
class OpenPeakTunePlot : public PeakTunePlot
{
public:
    using PeakTunePlot::contextMenuItems;
    using PeakTunePlot::PeakTunePlot;
};

// The automatic step on 28 and 84 AMU (20 to 97 AMU at 20 points per AMU)
// after one scan: a flat floor with a peak near 28.12 whose top is 28.15,
// and a higher point at 28.25, just outside the samples searched.
struct TunedScan
{
    TunedScan()
        : cfg(autoStep())
        , step(0, cfg.get(), nullptr)
        , plot(&step)
    {
        plot.resize(800, 500);
        // 77 AMU at 20 points per AMU, both ends included: 77 * 20 + 1 = 1541 samples.
        ICVector raw(1541, 1.0f);
        // Samples 163, 162 and 165. The reported 28.12 is nearest to sample 162, so two samples
        // either way reach 160 to 164: the top at 163 is found, while the larger value at 165
        // would win if the search went one sample further.
        raw[sampleOf(28.15)] = 50.0f;
        raw[sampleOf(28.10)] = 40.0f;
        raw[sampleOf(28.25)] = 100.0f;
        runCycle(step, raw, 0);
        plot.initializeData();
        plot.updateData();
    }
    static std::unique_ptr<PeakTuneCfg> autoStep()
    {
        auto cfg = std::make_unique<PeakTuneCfg>(1, nullptr);
        cfg->setMasses({28, 84});
        return cfg;
    }
    // Rounds instead of truncating, because a product such as 8.15 * 20 may come out just below
    // 163 and would then land one sample too low.
    static int sampleOf(double mass) { return int(std::lround((mass - 20.0) * 20.0)); }
    QString labelText(int mass) const
    {
        for (const PeakLabel *label : plot.tuneLabels()) {
            if (label->userData(0).toInt() == mass)
                return label->text();
        }
        // Differs from the empty text of an unfilled label, so a missing label can't pass for an
        // empty one.
        return QStringLiteral("<no label>");
    }
    double labelX(int mass) const
    {
        for (const PeakLabel *label : plot.tuneLabels()) {
            if (label->userData(0).toInt() == mass)
                return label->xValue();
        }
        // Lies outside the scanned 20 to 97 AMU, so it matches no expected position.
        return -1.0;
    }

    // The order of these members matters: the step points to the configuration and the plot to the
    // step, so they are built in this order and destroyed in reverse.
    std::unique_ptr<PeakTuneCfg> cfg;
    SpectrumStepData step;
    OpenPeakTunePlot plot;
};

// The position is an offset from the target mass: 28 + 0.12 is shown as 28.12 AMU.
const QByteArray found28 = R"({"results":[{"mass":28,"position":0.12,"width":0.61}]})";

} // namespace

// The plot of a peak-tune step: its identity, one empty label per target
// mass after every update, and the labels filled from the instrument's
// automatic-tuning results.
class TestPeakTunePlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identity();
    void oneEmptyLabelPerMassAfterEachUpdate();
    void results_data();
    void results();
};

void TestPeakTunePlot::identity()
{
    PeakTuneCfg cfg(0, nullptr);
    SpectrumStepData step(0, &cfg, nullptr);
    OpenPeakTunePlot plot(&step);
    QCOMPARE(plot.rtti(), 250);
    QCOMPARE(plot.plotName(), QStringLiteral("PeakTuningAnalog"));
    QCOMPARE(plot.defaultPlotTitle().text(), QStringLiteral("Analog Scan"));
    // Each bit is tested alone, so a failure names the item in hexadecimal.
    for (int item : {0x400, 0x40000, 0x80000})
        QVERIFY2(!(plot.contextMenuItems() & item), qPrintable(QString::number(item, 16)));
    // The analog plot's other items stay.
    QVERIFY(plot.contextMenuItems() & 0x100000);

    // One call has to show up in all four titles, the default title included, while the font stays
    // that of a plain analog plot.
    plot.setStepTitle(QStringLiteral("High Mass Analog Scan"));
    QCOMPARE(plot.customTitle(), QStringLiteral("High Mass Analog Scan"));
    QCOMPARE(plot.subTitle(), QStringLiteral("High Mass Analog Scan"));
    QCOMPARE(plot.title().text(), QStringLiteral("High Mass Analog Scan"));
    QCOMPARE(plot.defaultPlotTitle().text(), QStringLiteral("High Mass Analog Scan"));
    QCOMPARE(plot.defaultPlotTitle().font(), AnalogPlot(&step).defaultPlotTitle().font());
}

void TestPeakTunePlot::oneEmptyLabelPerMassAfterEachUpdate()
{
    TunedScan scan;
    QCOMPARE(scan.plot.tuneLabels().size(), 2);
    Q_EMIT scan.step.autoTuneResultsAvailable(found28);
    QCOMPARE(scan.labelText(28), QStringLiteral("Peak: 28.12 AMU\nWidth: 0.61 AMU"));
    // A new scan replaces the labels: old results are not shown on it.
    scan.plot.updateData();
    // Updating twice in a row shows that labels are replaced and don't pile up.
    scan.plot.updateData();
    QCOMPARE(scan.plot.tuneLabels().size(), 2);
    QCOMPARE(scan.labelText(28), QString());
    QCOMPARE(scan.labelText(84), QString());
    for (const PeakLabel *label : scan.plot.tuneLabels())
        QVERIFY(label->plot() == &scan.plot);
    // Counted among the attached items as well, since a label dropped from the list could still be
    // drawn on the plot.
    int attached = 0;
    for (const QwtPlotItem *item : scan.plot.itemList())
        attached += item->rtti() == PeakLabel::Rtti;
    QCOMPARE(attached, 2);
}

// Each row's JSON follows results that filled the label of 28 AMU.
void TestPeakTunePlot::results_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text28");
    QTest::addColumn<double>("x28");
    QTest::addColumn<QString>("text84");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("toolTip");

    const QString peak28 = QStringLiteral("Peak: 28.12 AMU\nWidth: 0.61 AMU");
    QTest::newRow("28 on the highest sample within two")
        << found28 << peak28 << 28.15 << QString() << QString() << QString();
    // If the first entry won, the text would read 28.50 AMU.
    QTest::newRow("the later entry of a mass")
        << QByteArray(R"({"results":[{"mass":28,"position":0.5,"width":0.7},)"
                      R"({"mass":28,"position":0.12,"width":0.61}]})")
        << peak28 << 28.15 << QString() << QString() << QString();
    // 28 gets no entry, so its text is emptied while the label keeps its place; 84 - 0.1 gives
    // 83.90.
    QTest::newRow("mass 0 and no mass ignored, no entry for 28")
        << QByteArray(R"({"results":[{"mass":0,"position":0.1,"width":0.6},)"
                      R"({"position":0.1,"width":0.6},{"mass":84,"position":-0.1,"width":0.55}]})")
        << QString() << 28.15 << QStringLiteral("Peak: 83.90 AMU\nWidth: 0.55 AMU") << QString()
        << QString();
    QTest::newRow("bad JSON") << QByteArray(R"({"results":[{"mass":28,)") << QString() << 28.15
                              << QString() << QStringLiteral("Failed to parse auto tune results -")
                              << QString();
    QTest::newRow("a message, escaped in the tool tip")
        << QByteArray(R"({"results":"Fit <failed> & retried"})") << QString() << 28.15 << QString()
        << QStringLiteral("Peak tuning - Fit <failed> & retried")
        << QStringLiteral("&#x26A0; Fit &lt;failed&gt; &amp; retried</p>");
}

void TestPeakTunePlot::results()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text28);
    QFETCH(double, x28);
    QFETCH(QString, text84);
    QFETCH(QString, logged);
    QFETCH(QString, toolTip);

    TunedScan scan;
    scan.plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scan.plot));
    Q_EMIT scan.step.autoTuneResultsAvailable(found28);
    QCOMPARE(scan.labelX(28), 28.15);
    QToolTip::hideText();

    // Begins after the first results, so the messages looked for belong to the row's own JSON.
    MessageCapture capture;
    Q_EMIT scan.step.autoTuneResultsAvailable(json);
    QCOMPARE(scan.labelText(28), text28);
    QCOMPARE(scan.labelX(28), x28);
    QCOMPARE(scan.labelText(84), text84);
    // The floor is flat around 84 AMU, with no higher sample to move to, so the label stays at the
    // reported 83.9.
    if (!text84.isEmpty())
        QCOMPARE(scan.labelX(84), 83.9);
    // The severity follows from the expected text: unreadable JSON is critical, a message sent by
    // the instrument only a warning.
    if (!logged.isEmpty())
        QVERIFY(capture.contains(
            logged.startsWith(QLatin1String("Failed")) ? QtCriticalMsg : QtWarningMsg, logged));
    if (toolTip.isEmpty()) {
        QVERIFY(QToolTip::text().isEmpty());
    } else {
        // Only the end of the tool tip is compared, because markup precedes it; the font size is
        // checked separately.
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::text().endsWith(toolTip), 10000);
        QVERIFY(QToolTip::text().contains(QLatin1String("font-size: 16pt")));
    }
    QToolTip::hideText();
}

QTEST_MAIN(TestPeakTunePlot)
#include "tst_peaktuneplot.moc"
