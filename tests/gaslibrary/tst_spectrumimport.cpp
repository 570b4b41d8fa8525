// The spectrum import dialog on data files of the scan engine's writer:
// the scan it opens on, the summary, peak extraction (half width, 7-digit
// rounding, range, threshold), fragment edits, navigation, Escape, the
// import checks and failed reads.
#include "DialogHooks.h"
#include "GasLibViewFixtures.h"
#include "common/OffscreenScreen.h"
#include "common/SpectrumFiles.h"
#include "foundation/Prompts.h"
#include "gaslibrary/MassIntensityInput.h"
#include "gaslibrary/SpectrumImport.h"
#include "scan/StepLimits.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanplots/PreviewPlots.h"
#include "scanviews/RgaPlotToolBar.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>

#include <memory>

namespace {

// Scans of 1..5 AMU at 10 points per AMU; cycle c lifts every point by c.
float stairs(int cycle, int point)
{
    // Cycle 2, point 9 gives 2.009. Points 0, 10, 20, 30 and 40 are the whole masses 1 to 5 and
    // sit at the bottom of each stair, so a peak higher than that must come from a neighbouring
    // point.
    return float(cycle) + float(point % 10) * 1e-3f;
}

// Searches the whole object tree by object name and type. It returns nullptr when either does not
// match, and the callers use the result unchecked, so renaming a widget in the dialog crashes
// these tests instead of failing them.
template<typename T>
T *child(const QObject &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1String(name));
}

// Needs an item in each cell of the row, because item() gives nullptr for a cell that was never
// set. A table without columns yields an empty list.
QStringList rowTexts(const QTableWidget *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->item(row, column)->text();
    return texts;
}

// Returns the first marker drawn as a horizontal line, or nullptr if there is none. The widget
// passed in must really be a QwtPlot, as the static cast does not check it.
QwtPlotMarker *thresholdLine(QWidget *plot)
{
    const QwtPlotItemList items = static_cast<QwtPlot *>(plot)->itemList(QwtPlotItem::Rtti_PlotMarker);
    for (QwtPlotItem *item : items) {
        // The cast holds because itemList() was asked for Rtti_PlotMarker items alone.
        auto *marker = static_cast<QwtPlotMarker *>(item);
        if (marker->lineStyle() == QwtPlotMarker::HLine)
            return marker;
    }
    return nullptr;
}

} // namespace

// Qt Test runs init(), one data row of a test, then cleanup(), so each row works on a freshly
// written three-scan file and its own message list. That is why tests may delete or overwrite
// m_analog without disturbing the next one. A slot ending in _data fills the rows for the slot of
// the same name.
class TestSpectrumImport : public QObject
{
    Q_OBJECT

public:
    // The dialogs are shown on a laptop's screen, 1366 x 768.
    static void initMain() { static const auto screen = useOffscreenScreen(QSize(1366, 768)); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnTheLastScan();
    void shortScreenShrinksThePlotOnly();
    void summaryLines();
    void peakWindow_data();
    void peakWindow();
    void roundingAtTheThreshold_data();
    void roundingAtTheThreshold();
    void histogramAndRange();
    void shiftSetsTheThreshold();
    void fragmentEdits_data();
    void fragmentEdits();
    void addAndRemoveMasses();
    void navigationClamps();
    void escapeIgnored();
    void importChecks_data();
    void importChecks();
    void importCopiesAttributes();
    void firstReadFails_data();
    void firstReadFails();
    void laterReadsFail();

private:
    // Gives a shown dialog whose first read has ended, or nullptr if that takes longer than 10
    // seconds. Callers check the pointer before they go on.
    std::unique_ptr<SpectrumImport> open(const QString &path);

    // Replaced in init(), not in cleanup(). The directory of one test is deleted with its files
    // when the next one takes its place, the last one together with this object.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Its list "seen" holds each message as "title|text", for example "Error|Please select a mass
    // first."
    std::unique_ptr<MessageRecorder> m_messages;
    // Path of the analog file with three scans of masses 1 to 5 that init() writes.
    QString m_analog;
};

void TestSpectrumImport::initTestCase()
{
    // The expected texts have a point as decimal separator, which the system's locale might not
    // give.
    QLocale::setDefault(QLocale::c());
    // Answers yes whatever window has the focus, so the results do not depend on activation by the
    // window system.
    Graphora::setActiveWindowQuery([] { return true; });
}

void TestSpectrumImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_messages = std::make_unique<MessageRecorder>();
    m_analog = m_dir->filePath("analog.rgadata");
    // One analog step, masses 1 to 5, 10 points per AMU, three cycles with the values of stairs().
    // If the check fails here, Qt Test skips the test function itself.
    QVERIFY(writeRunFile(m_analog, {spectrumStep(1, 1, 5, 10)}, 3, stairs));
}

// Runs also after a test that returned early on a failed check. The queries and the dialog runner
// are global and may hold references to a test's local variables, so they must be cleared before
// the next test.
void TestSpectrumImport::cleanup()
{
    m_messages.reset();
    Graphora::setModifiersQuery({});
    Prompts::setDialogRunner({});
}

std::unique_ptr<SpectrumImport> TestSpectrumImport::open(const QString &path)
{
    auto dialog = std::make_unique<SpectrumImport>(path);
    dialog->show();
    // qWaitFor() keeps the event loop running, which lets the dialog finish loading. A failed
    // first read has to count as loaded too: firstReadFails() opens its files through this method
    // and expects a dialog back.
    if (!QTest::qWaitFor([&dialog] { return dialog->isLoaded(); }, 10000))
        return nullptr;
    return dialog;
}

void TestSpectrumImport::opensOnTheLastScan()
{
    auto dialog = open(m_analog);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Import RGA Mass Spectrum (%1)").arg(m_analog));
    QCOMPARE(dialog->scanCount(), 3);
    // The index counts from 0, the spin box from 1: the last of three scans is index 2 and shows
    // as 3.
    QCOMPARE(dialog->currentScanIndex(), 2);
    auto *scan = child<QSpinBox>(*dialog, "selectedScanSpinBox");
    QCOMPARE(scan->value(), 3);
    QCOMPARE(scan->maximum(), 3);
    QCOMPARE(child<QSpinBox>(*dialog, "fromMassSpinBox")->value(), 1);
    QCOMPARE(child<QSpinBox>(*dialog, "toMassSpinBox")->value(), 5);
    QCOMPARE(child<QLineEdit>(*dialog, "thresholdLineEdit")->text(), QStringLiteral("0"));
    QCOMPARE(child<QLabel>(*dialog, "thresholdUnitLabel")->text(), QStringLiteral("Torr"));
    auto *plot = qobject_cast<LiteAnalogPlot *>(dialog->previewPlot());
    QVERIFY(plot);
    QVERIFY(plot->title().text().endsWith(QStringLiteral("(3/3)")));
    // Both ends of the range are measured: (5 - 1) x 10 + 1 = 41 points.
    QCOMPARE(plot->intensityCurve()->dataSize(), size_t(41));
    QVERIFY(dialog->navigationBar()->isEnabled());
    QVERIFY(child<QPushButton>(*dialog, "importButton")->isEnabled());
    // The last scan's values are extracted: cycle 2 lifts every point by 2.
    child<QToolButton>(*dialog, "extractButton")->click();
    auto *table = child<QTableWidget>(*dialog, "fragmentTable");
    QCOMPARE(rowTexts(table, 0), (QStringList {"1", "2", "3", "4", "5"}));
    // Mass 1 is at point 0 and has no points before it, so its window is points 0 to 3 and the
    // best is 2.003. The item's UserRole + 1 holds the number, the text just its display form.
    // Without the rounding to 7 digits the widened float could miss the comparison.
    QCOMPARE(table->item(1, 0)->data(Qt::UserRole + 1).toDouble(), 2.003);
    QVERIFY(m_messages->seen.isEmpty());
}

// Labels padded to 20, the values escaped: a background path is text.
// On a laptop's screen, 768 pixels high, the dialog with its summary shown
// fits with a title bar: the preview plot gives way where it must.
void TestSpectrumImport::shortScreenShrinksThePlotOnly()
{
    auto dialog = open(m_analog);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const int available = dialog->screen()->availableGeometry().height();
    // Makes sure that the screen set up in initMain() is in use and no part of it is reserved; the
    // height check below would mean little on a larger one.
    QCOMPARE(available, 768);
    // The size hint covers the dialog without its window frame, so the title bar is added from the
    // style.
    const int titleBar
        = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog.get());
    // Tried again for up to 5 seconds, since the least height may settle only after the dialog is
    // exposed and laid out.
    QTRY_VERIFY2_WITH_TIMEOUT(dialog->minimumSizeHint().height() + titleBar <= available,
                              qPrintable(QStringLiteral("least height %1 + %2 on a screen of %3")
                                             .arg(dialog->minimumSizeHint().height())
                                             .arg(titleBar)
                                             .arg(available)),
                              5000);
    auto *plot = child<QFrame>(*dialog, "plotContainer");
    // With smaller fonts the whole dialog fits and the plot keeps its
    // usual least height.
    QVERIFY2(plot->minimumHeight() >= 150 && plot->minimumHeight() <= 400,
             qPrintable(QString::number(plot->minimumHeight())));
}

void TestSpectrumImport::summaryLines()
{
    auto *step = spectrumStep(1, 2, 30, 10);
    step->setScanRate(2.5);
    step->setEnableAveraging(true);
    step->setAveragingFunction(AvgFunction_Exponential);
    step->setAveragingNScan(7);
    step->setBgModeEnabled(true);
    step->setBgDataPath(QStringLiteral("/data/<b>bg</b>&1.rgadata"));
    const QString path = m_dir->filePath("summary.rgadata");
    // The last argument selects the pressure unit stored in the file: with 3 the dialog shows
    // mbar, while the files written without it show Torr.
    QVERIFY(writeRunFile(path, {step}, 1, stairs, 3));
    auto dialog = open(path);
    QVERIFY(dialog);
    QCOMPARE(child<QLabel>(*dialog, "thresholdUnitLabel")->text(), QStringLiteral("mbar"));
    auto *summary = child<QLabel>(*dialog, "summaryLabel");
    // The opening and closing tags stand on lines of their own, so the settings start at index 1.
    const QStringList lines = summary->text().split('\n');
    QCOMPARE(lines.first(), QStringLiteral("<pre>"));
    QCOMPARE(lines.last(), QStringLiteral("</pre>"));
    // Each label is filled up to 20 characters and followed by a space, so the values line up at
    // the 22nd character. The preformatted block is what keeps those spaces on screen.
    QCOMPARE(lines.mid(1, 9),
             (QStringList {"Scan Mode:           Analog",
                           "Mass Range:          2-30",
                           "Scan Rate:           2.50",
                           "Detector:            Faraday Cup",
                           "Data Averaging:      Enabled",
                           "Averaging Function:  Exponential",
                           "Averaging Depth:     7",
                           "BG Subtraction:      Enabled",
                           "BG Calc Method:      Scan Data - Reference"}));
    // The label shows rich text. Unescaped, the <b> in the path would turn into bold type and the
    // & could start an entity, and the user would read a different path.
    QCOMPARE(lines.at(10),
             QStringLiteral("BG Data:             /data/&lt;b&gt;bg&lt;/b&gt;&amp;1.rgadata"));
    // The arrow button shows and hides it.
    auto *button = child<QToolButton>(*dialog, "scanSettingsButton");
    auto *container = child<QWidget>(*dialog, "summaryContainer");
    // The summary starts hidden, so the first click shows it and the second hides it again.
    QVERIFY(!container->isVisible());
    button->click();
    QVERIFY(container->isVisible());
    QCOMPARE(button->arrowType(), Qt::DownArrow);
    button->click();
    QVERIFY(!container->isVisible());
}

// A single spike near mass 3 of a scan of 1..5 AMU: from 10 points per AMU
// the peak is the largest of the points within a half width of p x 0.3.
void TestSpectrumImport::peakWindow_data()
{
    // The half width is 3 points at 10 per AMU and 6 at 20. Below 10 points per AMU just the point
    // on the mass itself counts, so at 9 a spike one point away is already missed. The rows sit on
    // both sides of each limit.
    QTest::addColumn<int>("pointsPerAmu");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("found");
    QTest::newRow("10: 3 after") << 10 << 3 << true;
    QTest::newRow("10: 3 before") << 10 << -3 << true;
    QTest::newRow("10: 4 after") << 10 << 4 << false;
    QTest::newRow("9: on the point") << 9 << 0 << true;
    QTest::newRow("9: 1 after") << 9 << 1 << false;
    QTest::newRow("20: 6 after") << 20 << 6 << true;
    QTest::newRow("20: 7 after") << 20 << 7 << false;
}

void TestSpectrumImport::peakWindow()
{
    QFETCH(int, pointsPerAmu);
    QFETCH(int, offset);
    QFETCH(bool, found);
    // The scan starts at mass 1, so mass 3 lies two AMU, or 2 x pointsPerAmu points, after the
    // first one. With 20 points and offset 6 the spike is point 46.
    const int spike = 2 * pointsPerAmu + offset;
    const QString path = m_dir->filePath("spike.rgadata");
    // The background of 1e-9 stays under the threshold of 1e-6 set below, so a fragment can come
    // from the spike alone. A spike outside the window of mass 3 does not reach that of mass 4
    // either, hence the empty result.
    QVERIFY(writeRunFile(path, {spectrumStep(1, 1, 5, pointsPerAmu)}, 1,
                         [spike](int, int point) { return point == spike ? 4e-6f : 1e-9f; }));
    auto dialog = open(path);
    QVERIFY(dialog);
    child<QLineEdit>(*dialog, "thresholdLineEdit")->setText(QStringLiteral("1e-6"));
    // Asks for the peaks directly, without filling the fragment table.
    const QMap<int, double> peaks = dialog->collectPeaks();
    QCOMPARE(peaks.keys(), found ? QList<int> {3} : QList<int> {});
    if (found)
        QCOMPARE(peaks.value(3), 4e-6); // the float read back, rounded to 7 digits
}

// Values are rounded to 7 significant digits before they meet the threshold.
void TestSpectrumImport::roundingAtTheThreshold_data()
{
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<int>("columns");
    // The stored 1.2345678e-7 becomes 1.234568e-07. A value equal to the threshold is kept, so
    // this row finds one peak and the next, one unit higher in the last digit, finds none.
    QTest::newRow("equal after rounding") << "1.234568e-07" << 1;
    QTest::newRow("just above") << "1.234569e-07" << 0;
    // With a threshold of 0 the masses whose value is 0 pass as well, which gives all five
    // columns.
    QTest::newRow("not a number counts as 0") << "peak" << 5;
}

void TestSpectrumImport::roundingAtTheThreshold()
{
    QFETCH(QString, threshold);
    QFETCH(int, columns);
    const QString path = m_dir->filePath("round.rgadata");
    // At 9 points per AMU no neighbours are looked at, and point 18 = 2 x 9 is exactly mass 3.
    QVERIFY(writeRunFile(path, {spectrumStep(1, 1, 5, 9)}, 1,
                         [](int, int point) { return point == 18 ? 1.2345678e-7f : 0.0f; }));
    auto dialog = open(path);
    QVERIFY(dialog);
    child<QLineEdit>(*dialog, "thresholdLineEdit")->setText(threshold);
    child<QToolButton>(*dialog, "extractButton")->click();
    auto *table = child<QTableWidget>(*dialog, "fragmentTable");
    QCOMPARE(table->columnCount(), columns);
    if (columns == 1) {
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("3"));
        // The number keeps 7 digits while the cell shows three. A single peak is its own
        // reference, hence 100 percent in the row below.
        QCOMPARE(table->item(1, 0)->data(Qt::UserRole + 1).toDouble(), 1.234568e-07);
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("1.23e-07"));
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("100.00000"));
    }
}

// A histogram has one value per mass; a range from above its end gives no
// fragments.
void TestSpectrumImport::histogramAndRange()
{
    const QString path = m_dir->filePath("histogram.rgadata");
    // Masses 10 to 14 get 0.01 to 0.05, one point each: mass 11 is point 1 and has 0.02.
    QVERIFY(writeRunFile(path, {spectrumStep(2, 10, 14, 1)}, 2,
                         [](int, int point) { return float(point + 1) * 0.01f; }));
    auto dialog = open(path);
    QVERIFY(dialog);
    QVERIFY(qobject_cast<LiteHistogramPlot *>(dialog->previewPlot()));
    // The float for 0.02 is slightly smaller than 0.02. Mass 11 passes because the value is
    // rounded to 7 digits before it is compared.
    child<QLineEdit>(*dialog, "thresholdLineEdit")->setText(QStringLiteral("0.02"));
    // Leaves out mass 14 with the largest value, 0.05. The percentages therefore refer to 0.04 at
    // mass 13: 0.02 / 0.04 = 50 and 0.03 / 0.04 = 75.
    child<QSpinBox>(*dialog, "toMassSpinBox")->setValue(13);
    child<QToolButton>(*dialog, "extractButton")->click();
    auto *table = child<QTableWidget>(*dialog, "fragmentTable");
    QCOMPARE(rowTexts(table, 0), (QStringList {"11", "12", "13"}));
    QCOMPARE(rowTexts(table, 1), (QStringList {"0.0200", "0.0300", "0.0400"}));
    QCOMPARE(rowTexts(table, 2), (QStringList {"50.00000", "75.00000", "100.00000"}));
    // The range now runs from 14 to 13. Extracting again must also clear the three columns found
    // before.
    child<QSpinBox>(*dialog, "fromMassSpinBox")->setValue(14);
    child<QToolButton>(*dialog, "extractButton")->click();
    QCOMPARE(table->columnCount(), 0);
}

// Shift over the canvas sets the threshold text; finishing the edit moves
// the threshold line, and 0 hides it.
void TestSpectrumImport::shiftSetsTheThreshold()
{
    auto dialog = open(m_analog);
    QVERIFY(dialog);
    auto *plot = qobject_cast<LiteAnalogPlot *>(dialog->previewPlot());
    // A fixed scale puts the middle of the canvas near 2. The replot applies it, so that the
    // dialog and the expected level below are computed from the same scale.
    plot->setAxisScale(QwtPlot::yLeft, 0.0, 4.0);
    plot->replot();
    // The key is reported both by this query and by the event itself, so the test holds whichever
    // of the two is read.
    Graphora::setModifiersQuery([] { return Qt::ShiftModifier; });
    QWidget *canvas = plot->canvas();
    QMouseEvent move(QEvent::MouseMove, QPointF(10, canvas->height() / 2), canvas->mapToGlobal(QPointF(10, canvas->height() / 2)),
                     Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(canvas, &move);
    auto *threshold = child<QLineEdit>(*dialog, "thresholdLineEdit");
    // The expected level comes from the same pixel row as the mouse event. In the form 'e' with 6
    // decimals it has 7 significant digits, as many as the extracted peaks.
    const double level = plot->invTransform(QwtPlot::yLeft, canvas->height() / 2);
    QCOMPARE(threshold->text(), QLocale::c().toString(level, 'e', 6));

    threshold->setText(QStringLiteral("1.5"));
    // setText() does not emit editingFinished(), so the end of the edit is signalled by hand.
    Q_EMIT threshold->editingFinished();
    QCOMPARE(thresholdLine(plot)->yValue(), 1.5);
    QVERIFY(thresholdLine(plot)->isVisible());
    // Text that is no number counts as 0, and at 0 the line is hidden.
    threshold->setText(QStringLiteral("none"));
    Q_EMIT threshold->editingFinished();
    QVERIFY(!thresholdLine(plot)->isVisible());
}

void TestSpectrumImport::fragmentEdits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    // The upper limit of 1 applies to what is typed, not to what was extracted: the restored 2.009
    // is itself above 1.
    QTest::newRow("above 1 restores") << "2" << "2.0090" << 2.009;
    // Small magnitudes are shown in scientific form, while 0.025 in the next row gets four
    // decimals, however it was typed.
    QTest::newRow("small negative taken") << "-0.0005" << "-5.00e-04" << -0.0005;
    QTest::newRow("scientific taken") << "2.5e-2" << "0.0250" << 0.025;
    QTest::newRow("a word restores") << "x" << "2.0090" << 2.009;
}

void TestSpectrumImport::fragmentEdits()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    auto dialog = open(m_analog);
    QVERIFY(dialog);
    child<QToolButton>(*dialog, "extractButton")->click();
    auto *table = child<QTableWidget>(*dialog, "fragmentTable");
    QTableWidgetItem *item = table->item(1, 4); // mass 5: 2.009, the best of 37..40
    // Plays the user's double click, which comes before the text changes in a real edit. The text
    // set next is then handled as typed input.
    Q_EMIT table->itemDoubleClicked(item);
    table->item(1, 4)->setText(typed);
    // The cell is fetched anew for each check instead of using the earlier pointer, so the checks
    // hold even if an edit replaces the items.
    QCOMPARE(table->item(1, 4)->text(), shown);
    QCOMPARE(dialog->species()->intensities.at(4), stored);
    QCOMPARE(table->item(1, 4)->data(Qt::UserRole + 1).toDouble(), stored);
    // The percentages follow the species.
    QCOMPARE(table->item(2, 4)->text(),
             QLocale::c().toString(dialog->species()->normalized.value(5), 'f', 5));
}

void TestSpectrumImport::addAndRemoveMasses()
{
    auto dialog = open(m_analog);
    QVERIFY(dialog);
    // Each addNewMass() below takes one entry, in this order. A further call would find the list
    // empty, which takeFirst() does not allow, so a new call needs a new entry.
    QList<QPair<int, QString>> inputs {{3, "0.5"}, {3, "0.75"}, {40, "0.25"}};
    // Takes the place of running the dialog: it fills in the fields and reports Accepted without
    // showing anything. The list is captured by reference, which is why cleanup() must remove the
    // runner.
    Prompts::setDialogRunner([&inputs](QDialog *d) {
        auto *input = qobject_cast<MassIntensityInput *>(d);
        const auto [mass, intensity] = inputs.takeFirst();
        input->findChild<QSpinBox *>()->setValue(mass);
        // A QSpinBox has a line edit inside it. An unnamed findChild() prefers the match nearest
        // to the parent, so the intensity field must not be nested as deep as that inner one.
        input->findChild<QLineEdit *>()->setText(intensity);
        return int(QDialog::Accepted);
    });
    auto *table = child<QTableWidget>(*dialog, "fragmentTable");
    // Without a species an added mass starts one.
    dialog->addNewMass();
    QCOMPARE(rowTexts(table, 0), (QStringList {"3"}));
    // Extraction replaces the species started by hand; it does not merge into it.
    child<QToolButton>(*dialog, "extractButton")->click();
    dialog->addNewMass(); // 3 is there: nothing changes
    QCOMPARE(rowTexts(table, 0), (QStringList {"1", "2", "3", "4", "5"}));
    dialog->addNewMass();
    QCOMPARE(rowTexts(table, 0), (QStringList {"1", "2", "3", "4", "5", "40"}));

    // Clears the current cell, so that no mass is selected.
    table->setCurrentCell(-1, -1);
    dialog->removeMass();
    // The list holds this one text, which also shows that the second entry for mass 3 was dropped
    // without a message.
    QCOMPARE(m_messages->seen, QStringList {"Error|Please select a mass first."});
    // Column 5 is mass 40, the last one. After its removal the current cell moves to column 4, the
    // new last column, and does not point past the end.
    table->setCurrentCell(1, 5);
    dialog->removeMass();
    QCOMPARE(rowTexts(table, 0), (QStringList {"1", "2", "3", "4", "5"}));
    QCOMPARE(table->currentColumn(), 4);
    QCOMPARE(dialog->species()->fragmentCount, 5);

    child<QPushButton>(*dialog, "normalizeButton")->click();
    // Normalizing divides by the largest intensity. Mass 5 shares the largest value, 2.009, and
    // becomes 1.
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("1.0000"));
    child<QPushButton>(*dialog, "clearFragmentsButton")->click();
    QCOMPARE(table->columnCount(), 0);
    // Clearing the fragments drops the species as well, so species() must be checked before use.
    QVERIFY(!dialog->species());
}

void TestSpectrumImport::navigationClamps()
{
    auto dialog = open(m_analog);
    QVERIFY(dialog);
    auto *scan = child<QSpinBox>(*dialog, "selectedScanSpinBox");
    // Steps stop at the ends: one forward from index 2 stays at 2, and ten back end at 0.
    dialog->onNavForward(1);
    QCOMPARE(dialog->currentScanIndex(), 2);
    dialog->onNavBackward(10);
    QCOMPARE(dialog->currentScanIndex(), 0);
    QCOMPARE(scan->value(), 1);
    // The valid indexes are 0 to 2. Unlike a step, a jump outside them is ignored and not moved to
    // the nearest end.
    dialog->onNavJumpedTo(3); // outside: nothing
    QCOMPARE(dialog->currentScanIndex(), 0);
    scan->setValue(2);
    QCOMPARE(dialog->currentScanIndex(), 1);
    // Extraction follows the scan chosen in the spin box, not the one the dialog opened on.
    child<QToolButton>(*dialog, "extractButton")->click();
    QCOMPARE(dialog->species()->intensities.first(), 1.003); // scan 2, mass 1: points 0..3

    auto *plot = dialog->previewPlot();
    // The plot itself takes the keys: Ctrl with End, Home and Right goes to the last, the first
    // and the next scan, and the spin box has to follow.
    QTest::keyClick(plot, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(dialog->currentScanIndex(), 2);
    QCOMPARE(scan->value(), 3);
    QVERIFY(static_cast<QwtPlot *>(plot)->title().text().endsWith(QStringLiteral("(3/3)")));
    QTest::keyClick(plot, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(dialog->currentScanIndex(), 0);
    QTest::keyClick(plot, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(dialog->currentScanIndex(), 1);
}

void TestSpectrumImport::escapeIgnored()
{
    auto dialog = open(m_analog);
    QVERIFY(dialog);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    // QDialog::Rejected is 0, the same as the result of a dialog that was never closed. Visibility
    // is what tells an ignored Escape from a cancelled dialog.
    QCOMPARE(dialog->result(), 0);
    child<QPushButton>(*dialog, "cancelButton")->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
}

// Without fragments Import reads the chosen scan and extracts; a gas
// without fragments is refused, the dialog stays.
void TestSpectrumImport::importChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("message");
    // -1 marks the rows that are refused; the species is not looked at for them.
    QTest::addColumn<int>("fragments");
    // The threshold is checked before the name, and the first failure ends the import, so just one
    // message appears.
    QTest::newRow("no name and no threshold: one message")
        << "" << "abc" << "Error|Invalid threshold value." << -1;
    QTest::newRow("no name") << "" << "0" << "Error|Chemical name must not be empty." << -1;
    QTest::newRow("threshold above the threshold validator's top") << "Gas" << "2" << "Error|Invalid threshold value." << -1;
    // The largest value in scan 1 is 0.009, far below 0.9.
    QTest::newRow("no value reaches it") << "Gas" << "0.9" << "Error|No peak at or above the threshold." << -1;
    // Mass 1 sees points 0 to 3 and reaches 0.003, below 0.005. Masses 2 to 5 each have a 0.009 in
    // their window, so four fragments remain.
    QTest::newRow("scan 1 read and extracted") << "Gas" << "0.005" << "" << 4;
}

void TestSpectrumImport::importChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, threshold);
    QFETCH(QString, message);
    QFETCH(int, fragments);
    auto dialog = open(m_analog);
    QVERIFY(dialog);
    // The dialog opened on scan 3, where every value is at least 2. The expected results hold only
    // if the import uses scan 1.
    child<QSpinBox>(*dialog, "selectedScanSpinBox")->setValue(1);
    child<QLineEdit>(*dialog, "chemNameLineEdit")->setText(name);
    child<QLineEdit>(*dialog, "thresholdLineEdit")->setText(threshold);
    child<QPushButton>(*dialog, "importButton")->click();
    QCOMPARE(m_messages->seen, message.isEmpty() ? QStringList() : QStringList {message});
    QCOMPARE(dialog->result(), int(message.isEmpty() ? QDialog::Accepted : 0));
    QCOMPARE(dialog->isVisible(), !message.isEmpty());
    if (fragments >= 0) {
        QCOMPARE(dialog->species()->fragmentCount, fragments);
        QCOMPARE(dialog->species()->masses, (QList<int> {2, 3, 4, 5}));
        // Scan 1: the best of the window is the stored float 0.009, to 7 digits.
        QCOMPARE(dialog->species()->intensities.first(), QString::number(double(stairs(0, 9)), 'e', 6).toDouble());
    }
}

// With fragments the attribute fields complete the species; a threshold
// that is no number does not matter then.
void TestSpectrumImport::importCopiesAttributes()
{
    auto dialog = open(m_analog);
    QVERIFY(dialog);
    // Fragments exist before Import is clicked, so nothing is extracted then and the threshold
    // text "n/a" is not needed.
    child<QToolButton>(*dialog, "extractButton")->click();
    child<QLineEdit>(*dialog, "thresholdLineEdit")->setText(QStringLiteral("n/a"));
    child<QLineEdit>(*dialog, "chemNameLineEdit")->setText(QStringLiteral("Air"));
    child<QLineEdit>(*dialog, "molFormulaLineEdit")->setText(QStringLiteral("N2O2"));
    child<QLineEdit>(*dialog, "mwEdit")->setText(QStringLiteral("28.96"));
    child<QLineEdit>(*dialog, "CASLineEdit")->setText(QStringLiteral("132259-10-0"));
    child<QLineEdit>(*dialog, "commentsLineEdit")->setText(QStringLiteral("lab air"));
    child<QDoubleSpinBox>(*dialog, "sensFactorSpinBox")->setValue(1.25);
    child<QPushButton>(*dialog, "importButton")->click();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const MassData *gas = dialog->species();
    QCOMPARE(gas->name, QStringLiteral("Air"));
    QCOMPARE(gas->formula, QStringLiteral("N2O2"));
    QCOMPARE(gas->mw, 28.96);
    QCOMPARE(gas->cas, QStringLiteral("132259-10-0"));
    QCOMPARE(gas->comment, QStringLiteral("lab air"));
    QCOMPARE(gas->senFactor, 1.25);
    QCOMPARE(gas->fragmentCount, 5);
    // Masses 2 to 5 all have 2.009 and mass 1 has 2.003; on a tie the lowest mass wins.
    QCOMPARE(gas->principalMass, 2); // the first of the equal peaks
}

void TestSpectrumImport::firstReadFails_data()
{
    // Selects how the test builds the file. "missing" matches no branch there, so nothing is
    // written and the path does not exist.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << "Failed to open file.";
    // Each of the two steps is a spectrum that can be imported by itself; it is having both
    // enabled that makes the file unsupported.
    QTest::newRow("two enabled steps") << "two" << "Unsupported file";
    QTest::newRow("pressure vs time") << "pvst" << "Unsupported file";
    // A valid header followed by zero cycles.
    QTest::newRow("no records") << "empty" << "No data in the file.";
    // The last scan's point count is damaged: that scan cannot be read.
    QTest::newRow("damaged record") << "damaged" << "Corrupted file error.";
    // The header named as opening the data file names it.
    QTest::newRow("damaged header") << "damaged header" << "Corrupted file error.";
    QTest::newRow("over-long header") << "long header" << "Corrupted file error.";
}

void TestSpectrumImport::firstReadFails()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = m_dir->filePath("bad.rgadata");
    if (kind == "two")
        QVERIFY(writeRunFile(path, {spectrumStep(1, 1, 5, 10), spectrumStep(2, 1, 5, 1)}, 1, stairs));
    else if (kind == "pvst")
        QVERIFY(writeRunFile(path, {pvstStepOf({18, 28})}, 2, stairs));
    else if (kind == "empty")
        QVERIFY(writeRunFile(path, {spectrumStep(1, 1, 5, 10)}, 0, stairs));
    else if (kind == "damaged") {
        QVERIFY(writeRunFile(path, {spectrumStep(1, 1, 5, 10)}, 3, stairs));
        // The count of the last scan's 41 single-precision values, just before them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The file ends with the last scan: 41 values of 4 bytes, preceded by a 4-byte count. That
        // count starts 168 bytes before the end.
        QVERIFY(file.seek(file.size() - 41 * 4 - 4));
        // Changes the count from 41 to 9 in little-endian order. The length 4 is given because the
        // bytes contain zeros, at which a plain string would end.
        QCOMPARE(file.write(QByteArray("\x09\0\0\0", 4)), qint64(4));
    } else if (kind.endsWith("header")) {
        QVERIFY(writeRunFile(path, {spectrumStep(1, 1, 5, 10)}, 3, stairs));
        // The JSON header's length and its first byte follow the first section marker.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray marker(4, '\0');
        qToLittleEndian(RunDataFile::sectionMarker, marker.data());
        // The search starts after the leading text block, so bytes in that text cannot be taken
        // for the marker.
        const qint64 at = file.readAll().indexOf(marker, RunDataFile::headerTextSize);
        QVERIFY(at > 0);
        QByteArray patch(4, '\0');
        // One more than the largest length allowed, the smallest value that has to be refused.
        if (kind == "long header")
            qToLittleEndian(quint32(HeaderLimits::maxJsonHeaderLength + 1), patch.data());
        else
            patch = "#";
        // The marker takes 4 bytes and the length another 4, so the length is at +4 and the JSON
        // text at +8. For the damaged header the patch is the single byte "#", which cannot begin
        // a JSON text.
        QVERIFY(file.seek(at + (kind == "long header" ? 4 : 8)));
        // The QFile closes at the end of this block, so the patch is on disk before the dialog
        // reads the file.
        QCOMPARE(file.write(patch), qint64(patch.size()));
    }
    auto dialog = open(path);
    QVERIFY(dialog);
    // Compares the whole list: one message with the path and the reason, and no second one.
    QCOMPARE(m_messages->seen,
             QStringList {QStringLiteral("Error|Failed to read file %1.\nReason: %2").arg(path, reason)});
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // No plot is built when the first read fails, so previewPlot() can be null.
    QVERIFY(!dialog->previewPlot());
}

// A read that fails on navigation keeps the scan and disables Import for
// good; on Import without fragments it rejects the dialog.
void TestSpectrumImport::laterReadsFail()
{
    auto dialog = open(m_analog);
    QVERIFY(dialog);
    // The dialog has loaded by now. Removing the file makes the next read fail, which here is the
    // one that navigation starts.
    QVERIFY(QFile::remove(m_analog));
    dialog->onNavBackward(1);
    QCOMPARE(m_messages->seen.size(), 1);
    QVERIFY(m_messages->seen.first().startsWith(QStringLiteral("Error|Failed to read file")));
    QCOMPARE(dialog->currentScanIndex(), 2);
    // The spin box has to return to 3 along with the unchanged index, or it would name a scan that
    // is not displayed.
    QCOMPARE(child<QSpinBox>(*dialog, "selectedScanSpinBox")->value(), 3);
    QVERIFY(!child<QPushButton>(*dialog, "importButton")->isEnabled());

    // Built while the file is still absent; the file is back before show(). This works only as
    // long as the constructor does not need to read the data.
    auto second = std::make_unique<SpectrumImport>(m_analog);
    QVERIFY(writeRunFile(m_analog, {spectrumStep(1, 1, 5, 10)}, 3, stairs));
    second->show();
    QTRY_VERIFY_WITH_TIMEOUT(second->isLoaded(), 10000);
    QVERIFY(QFile::remove(m_analog));
    // No fragments were extracted, so Import has to read the scan again and finds the file gone.
    child<QPushButton>(*second, "importButton")->click();
    // The recorder serves both dialogs: one message from the first and one from the second.
    QCOMPARE(m_messages->seen.size(), 2);
    QCOMPARE(second->result(), int(QDialog::Rejected));
}

// The macro calls initMain() before it creates the application object, so the code there must not
// need one. The .moc file is included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(TestSpectrumImport)
#include "tst_spectrumimport.moc"
