/*
 * Tests PlotSettingsDialog alone and together with the plot it edits. Alone, the dialog is driven
 * through its setters, getters and named child widgets; with a plot, customize() edits and answers
 * it inside the dialog runner hook, and the plot is checked afterwards. ChangeSpies tells which
 * plot signals came of it. Axes are addressed in two ways that must not be mixed: dialog methods
 * take QwtAxis ids (0 left, 1 right, 2 bottom, 3 top), onTab() takes a tab position. Number texts
 * depend on the default locale, which is put back to C after each test.
 */
#include "DialogHooks.h"
#include "PlotSettingsDialog.h"
#include "TestPlot.h"
#include "common/WindowsOnScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <qwt_plot_grid.h>
#include <qwt_scale_engine.h>

#include <climits>
#include <functional>

namespace {

// Searches the whole subtree and never returns null: a missing name aborts the test program with
// that name, so callers use the result unchecked. For a name used more than once, narrow the
// parent first, as general() and onTab() do.
template<typename T> T *child(const QObject *parent, const char *name)
{
    auto *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QStringList tabTexts(const QDialog &dialog)
{
    const auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts.append(tabs->tabText(i));
    return texts;
}

QStringList comboTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// The i-th axis tab's widget of that name.
template<typename T> T *onTab(const QDialog &dialog, int index, const char *name)
{
    // The index is the position among the tabs present. With the bottom and left axes it is 0 for
    // X and 1 for Y; a visible right axis comes at 2, although its axis id is 1.
    return child<T>(child<QTabWidget>(&dialog, "tabWidget")->widget(index), name);
}

// Names such as "titleTextEdit" are on the General page and on every axis tab.
const QWidget *general(const QDialog &dialog)
{
    return child<QWidget>(&dialog, "GeneralSettingsPanel");
}

void clickRestoreDefaults(QDialog &dialog)
{
    // Clicks the real button, so the test runs through the dialog's own handling of Restore
    // Defaults.
    child<QDialogButtonBox>(&dialog, "buttonBox")
        ->button(QDialogButtonBox::RestoreDefaults)
        ->click();
}

// Every change signal of the plot base, counted together.
class ChangeSpies
{
public:
    // Starts at methodOffset(), which leaves out the signals inherited from the base classes. A
    // signal added to VoidPlot is watched without any change here.
    explicit ChangeSpies(VoidPlot *plot)
    {
        const QMetaObject *meta = &VoidPlot::staticMetaObject;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.append(new QSignalSpy(plot, method));
        }
    }
    // The spies are held by pointer and owned by this object.
    ~ChangeSpies() { qDeleteAll(m_spies); }

    // Gives one entry for each signal that fired, its signature followed by the count, such as
    // "markerWidthChanged(int)x1". The order is that of declaration in VoidPlot, not of emission.
    QStringList emitted() const
    {
        QStringList names;
        for (const QSignalSpy *spy : m_spies) {
            if (!spy->isEmpty())
                names.append(QString::fromLatin1(spy->signal()) + QLatin1Char('x')
                             + QString::number(spy->count()));
        }
        return names;
    }

private:
    QList<QSignalSpy *> m_spies;
};

// Runs Customize Plot... with an edit of the dialog's controls and the answer.
void customize(TestPlot &plot, const std::function<void(QDialog &)> &edit, bool accept = true)
{
    // The hook stands in for running the dialog: it makes the edit and returns the answer at once.
    // It holds references to the arguments of this call, so it is cleared again below.
    Graphora::setDialogRunner([&](QDialog *dialog) {
        edit(*dialog);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    // Builds the dialog from the plot, runs the hook and, if accepted, applies the controls to the
    // plot, all before it returns.
    plot.editPlotSetting();
    Graphora::setDialogRunner({});
}

} // namespace

class TestPlotSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void dialogOnPlot();
    void sectionsOfDefaultOptions();
    void parentWithoutPlot();
    void axisTabs();
    void axisOperations();
    void generalPage();
    void defaultTitleTakesFontAndColour();
    void darkModeDefaults();
    void dataLabelsPage();
    void unknownAlignmentAndSortChangeNothing();
    void baselineThatDoesNotConvert();
    void restoredBaselineKeepsLowerCaseExponent_data();
    void restoredBaselineKeepsLowerCaseExponent();

    void acceptUnchanged();
    void cancelChangesNothing();
    void changesReachThePlot();
    void logScaleChoice();
    void hiddenRightAxisIsLeftAlone();
    void defaultsSetLateChangeNoControl();
    void restoreDefaultsFromAnyPage();
    void peakLabelVisibilityIsReported();
    void pagesShowTheirTextsWhole_data();
    void pagesShowTheirTextsWhole();
};

void TestPlotSettings::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestPlotSettings::cleanup()
{
    // Undoes what a test that stopped early may have left behind; the baseline tests also switch
    // the default locale.
    Graphora::setDialogRunner({});
    QLocale::setDefault(QLocale::c());
}

void TestPlotSettings::dialogOnPlot()
{
    TestPlot plot;
    PlotSettingsDialog dialog(&plot);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Plot Settings"));
    const auto *list = child<QListWidget>(&dialog, "groupList");
    QCOMPARE(list->count(), 3);
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts.append(list->item(i)->text());
        QVERIFY(!list->item(i)->icon().isNull());
    }
    QCOMPARE(texts, QStringList({"General", "Axes", "Data Labels"}));
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(list->item(0)->isSelected());
    const auto *title = child<QLabel>(&dialog, "pageTitle");
    QCOMPARE(title->text(), QStringLiteral("General"));
    QVERIFY(title->font().bold());
    // The page title is two points larger than the font of an ordinary label, so the check does
    // not depend on the system font size.
    QCOMPARE(title->font().pointSize(), QLabel().font().pointSize() + 2);
    const auto *stack = child<QStackedWidget>(&dialog, "stackedWidget");
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("GeneralSettingsPanel"));

    // Choosing a row in the list has to move both the title and the stacked page.
    child<QListWidget>(&dialog, "groupList")->setCurrentRow(2);
    QCOMPARE(title->text(), QStringLiteral("Data Labels"));
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("LabelSettingsPanel"));
}

void TestPlotSettings::sectionsOfDefaultOptions()
{
    TestPlot plot;
    // Pins the default option bits. The two lists below follow from them, so a change of the
    // default needs new lists too.
    QCOMPARE(plot.customPlotOptions(), 0x187);
    QStringList shown;
    QStringList hidden;
    customize(
        plot,
        [&](QDialog &dialog) {
            // Asks isHidden() and not isVisible(), because the dialog is never shown and
            // isVisible() would be false for every widget. The names are collected in this order,
            // which the expected lists repeat.
            for (const char *name :
                 {"plotTitleGroupBox", "canvasGroupBox", "chartGroupBox", "chartColorToolButton",
                  "markerGroupBox", "markerLabelGroupBox", "chartLineWidthSpinBox",
                  "applyLineWidthToAllCheckBox", "barChartBaselineEdit", "timeGroupBox",
                  "markerLabelSortComboBox", "peakLabelGroupBox"}) {
                (child<QWidget>(&dialog, name)->isHidden() ? hidden : shown).append(name);
            }
        },
        false);
    QCOMPARE(shown,
             QStringList({"plotTitleGroupBox", "canvasGroupBox", "chartGroupBox",
                          "chartColorToolButton", "markerGroupBox", "markerLabelGroupBox"}));
    QCOMPARE(
        hidden,
        QStringList({"chartLineWidthSpinBox", "applyLineWidthToAllCheckBox", "barChartBaselineEdit",
                     "timeGroupBox", "markerLabelSortComboBox", "peakLabelGroupBox"}));
}

void TestPlotSettings::parentWithoutPlot()
{
    QWidget parent;
    PlotSettingsDialog dialog(&parent);
    // A parent that is not a plot gives the dialog nothing to read, so the built-in defaults fill
    // the controls.
    QCOMPARE(child<QToolButton>(&dialog, "canvasColorToolButton")->text(),
             PlotDefault::CanvasBackground.name());
    QCOMPARE(dialog.chartColor(), PlotDefault::ChartColor);
    QCOMPARE(dialog.markerColor(), PlotDefault::MarkerColor);
    QCOMPARE(tabTexts(dialog), QStringList({"X-Axis", "Y-Axis"}));
    // A tab without a plot: empty title, logarithmic, the unset rotation clamped.
    QVERIFY(dialog.axisTitle(2).text().isEmpty());
    QVERIFY(dialog.isLogScale(0));
    // An unset rotation is INT_MIN, and the spin box cuts it to its minimum of -90.
    QCOMPARE(onTab<QSpinBox>(dialog, 0, "labelRotationSpinBox")->value(), -90);
}

void TestPlotSettings::axisTabs()
{
    TestPlot plot;
    {
        PlotSettingsDialog dialog(&plot);
        QCOMPARE(tabTexts(dialog), QStringList({"X-Axis", "Y-Axis"}));
        // The right axis is hidden and has no tab; the getters then answer with -1, false, an
        // empty title and the unset rotation instead of failing.
        QCOMPARE(dialog.axisScale(1), -1);
        QVERIFY(!dialog.isLogScale(1));
        QVERIFY(dialog.axisTitle(1).text().isEmpty());
        QCOMPARE(dialog.tickLabel(3).rotation, INT_MIN);
        // Setting a title for an axis without a tab must do nothing, and must not crash.
        dialog.setAxisTitle(1, QwtText(QStringLiteral("ignored")));
    }
    plot.setAxisVisible(QwtAxis::XTop);
    plot.setAxisVisible(QwtAxis::YRight);
    PlotSettingsDialog dialog(&plot);
    // With both axes of a direction shown, the tab names tell them apart by side; a lone axis is
    // just "X-Axis" or "Y-Axis".
    QCOMPARE(tabTexts(dialog),
             QStringList({"X-Top-Axis", "X-Bottom-Axis", "Y-Left-Axis", "Y-Right-Axis"}));
    // Now that the right axis has a tab, its scale is reported, here as 1 for logarithmic.
    QCOMPARE(dialog.axisScale(1), 1);
}

void TestPlotSettings::axisOperations()
{
    TestPlot plot;
    PlotSettingsDialog dialog(&plot);
    // 5 is no known scale and ends up as linear, which reads back as 0; 1 is logarithmic.
    dialog.setAxisScale(0, 5);
    QVERIFY(onTab<QRadioButton>(dialog, 1, "linearRadioButton")->isChecked());
    QCOMPARE(dialog.axisScale(0), 0);
    dialog.setAxisScale(0, 1);
    QVERIFY(dialog.isLogScale(0));

    // A rotation that is not set keeps the spin box.
    TickLabelFormat format = plot.tickLabel(QwtAxis::YLeft);
    format.rotation = 30;
    dialog.setTickLabel(0, format);
    // INT_MIN marks the rotation as not set: the new colour is taken, while the 30 degrees loaded
    // before remain.
    format.rotation = INT_MIN;
    format.color = Qt::red;
    dialog.setTickLabel(0, format);
    QCOMPARE(onTab<QSpinBox>(dialog, 1, "labelRotationSpinBox")->value(), 30);
    QCOMPARE(dialog.tickLabel(0).rotation, 30);
    QCOMPARE(dialog.tickLabel(0).color, QColor(Qt::red));
}

void TestPlotSettings::generalPage()
{
    TestPlot plot;
    PlotSettingsDialog dialog(&plot);
    auto *baseline = child<QLineEdit>(&dialog, "barChartBaselineEdit");
    dialog.setBarChartBaseline(0.0000012345678);
    // A loaded baseline is written with six significant digits, so 1.2345678e-06 shows as
    // 1.23457e-06. A restored default gets only two and shows as 1.2e-06.
    QCOMPARE(baseline->text(), QStringLiteral("1.23457e-06"));
    dialog.setDefaultBarChartBaseline(0.0000012345678);
    clickRestoreDefaults(dialog);
    QCOMPARE(baseline->text(), QStringLiteral("1.2e-06"));
    baseline->setText(QStringLiteral("1e-06"));
    QCOMPARE(dialog.barChartBaseline(), 0.000001);

    // The spin box ends at 500, so 1000 is cut to that.
    dialog.setLineChartWidth(1000);
    QCOMPARE(child<QSpinBox>(&dialog, "chartLineWidthSpinBox")->value(), 500);

    dialog.setTimeFormat(2);
    QCOMPARE(dialog.timeFormat(), 2);
    // 0 is no known time format and selects elapsed time, which reads back as 1.
    dialog.setTimeFormat(0);
    QVERIFY(child<QRadioButton>(&dialog, "elapsedTimeRadioButton")->isChecked());
    QCOMPARE(dialog.timeFormat(), 1);
}

void TestPlotSettings::defaultTitleTakesFontAndColour()
{
    TestPlot plot;
    plot.setTitle(QStringLiteral("Spectrum"));
    PlotSettingsDialog dialog(&plot);
    QFont bold = plot.title().font();
    bold.setBold(true);
    bold.setPointSize(21);
    QwtText other(QStringLiteral("Other"));
    // The text, font and colour all differ from the plot's, so the checks show which of them
    // become the default.
    other.setFont(bold);
    other.setColor(Qt::red);
    dialog.setDefaultPlotTitle(other);
    clickRestoreDefaults(dialog);
    // The text of the given title is ignored: Restore Defaults brings back the plot's own default
    // text, and takes only font and colour from the new default.
    QCOMPARE(child<QLineEdit>(general(dialog), "titleTextEdit")->text(),
             plot.defaultPlotTitle().text());
    QCOMPARE(
        child<QPushButton>(general(dialog), "titleFontButton")->property("fontString").toString(),
        bold.toString());
    QCOMPARE(child<QToolButton>(general(dialog), "titleColorToolButton")->text(),
             QStringLiteral("#ff0000"));
}

void TestPlotSettings::darkModeDefaults()
{
    TestPlot plot;
    // Dark mode is switched on before the dialog is built, because the dialog takes its colours on
    // construction.
    plot.enableDarkMode(true);
    PlotSettingsDialog dialog(&plot);
    QCOMPARE(dialog.canvasColor(), PlotDefault::DarkMode::CanvasBackground);
    QCOMPARE(dialog.majorGridColor(), PlotDefault::DarkMode::GridMajorColor);
    QCOMPARE(dialog.chartColor(), PlotDefault::DarkMode::CurveColor);
    QCOMPARE(dialog.plotTitle().color(), PlotDefault::DarkMode::TitleTextColor);
    QCOMPARE(dialog.markerLabelBgColor(), PlotDefault::DarkMode::MarkerLabelBgColor);
    QCOMPARE(dialog.tickLabel(2).color, PlotDefault::DarkMode::AxisLabelColor);
}

void TestPlotSettings::dataLabelsPage()
{
    QWidget parent;
    PlotSettingsDialog dialog(&parent);
    QVERIFY(dialog.isMarkerVisible());
    QVERIFY(dialog.isMarkerLabelVisible());
    QVERIFY(dialog.isPeakLabelVisible());
    QCOMPARE(dialog.markerWidth(), 1);
    QCOMPARE(dialog.markerLabelAlignment(), Qt::AlignTop);
    QCOMPARE(dialog.markerLabelSortOption(), Graphora::SortDefault);
    QCOMPARE(dialog.peakLabelFormat().textRotation(), -45);
    QCOMPARE(comboTexts(child<QComboBox>(&dialog, "markerLabelAlignmentComboBox")),
             QStringList({"Trailing", "Top", "Bottom", "Middle"}));
    QCOMPARE(comboTexts(child<QComboBox>(&dialog, "markerLabelSortComboBox")),
             QStringList({"Default", "By Value"}));
    QVERIFY(dialog.markerLabel().text().isEmpty());

    // The number runs opposite to the getter: 0 means shown and 1 hidden. 7 is neither, counts as
    // hidden and reads back as 1.
    dialog.setMarkerVisibility(7);
    QVERIFY(!child<QGroupBox>(&dialog, "markerGroupBox")->isChecked());
    QCOMPARE(dialog.markerVisibility(), 1);
    QVERIFY(!dialog.isMarkerVisible());
    dialog.setMarkerVisibility(0);
    QVERIFY(dialog.isMarkerVisible());

    // The rotation is limited to -90 to 90, so 120 becomes 90.
    PeakLabelFormat format(QFont(), Qt::blue, 120);
    dialog.setPeakLabelFormat(format);
    QCOMPARE(dialog.peakLabelFormat().textRotation(), 90);
    QCOMPARE(dialog.peakLabelFormat().color(), QColor(Qt::blue));
    // Unlike on the axis tabs, INT_MIN does not keep the former value here; it is cut to -90.
    format.setTextRotation(INT_MIN);
    dialog.setPeakLabelFormat(format);
    QCOMPARE(dialog.peakLabelFormat().textRotation(), -90);

    dialog.setPeakLabelGroupName(QStringLiteral("Show Gas Names"));
    // With no description to show, the label is hidden and not left as an empty line.
    dialog.setPeakLabelDescription(QString());
    QVERIFY(child<QLabel>(&dialog, "peakLabelDescription")->isHidden());
    QCOMPARE(child<QGroupBox>(&dialog, "peakLabelGroupBox")->title(),
             QStringLiteral("Show Gas Names"));
}

void TestPlotSettings::unknownAlignmentAndSortChangeNothing()
{
    QWidget parent;
    PlotSettingsDialog dialog(&parent);
    dialog.setMarkerLabelAlignment(Qt::AlignBottom);
    // The combo box has no entry for left alignment, so the choice made before stays.
    dialog.setMarkerLabelAlignment(Qt::AlignLeft);
    QCOMPARE(dialog.markerLabelAlignment(), Qt::AlignBottom);
    dialog.setMarkerLabelSortOption(Graphora::SortByValue);
    dialog.setMarkerLabelSortOption(Graphora::MarkerLabelSortOption(7));
    QCOMPARE(dialog.markerLabelSortOption(), Graphora::SortByValue);

    // 1 is Qt::AlignLeft, which is not offered, and 7 is no sort option. Both are refused as
    // defaults, so the restore below brings back Top and Default rather than the Bottom and By
    // Value still selected.
    dialog.setDefaultMarkerLabelAlignment(1);
    dialog.setDefaultMarkerLabelSortOption(7);
    clickRestoreDefaults(dialog);
    QCOMPARE(dialog.markerLabelAlignment(), Qt::AlignTop);
    QCOMPARE(dialog.markerLabelSortOption(), Graphora::SortDefault);
}

void TestPlotSettings::baselineThatDoesNotConvert()
{
    // Set before the dialog is built, so that its edit box writes and reads numbers the German
    // way; cleanup() puts the C locale back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TestPlot plot;
    PlotSettingsDialog dialog(&plot);
    auto *edit = child<QLineEdit>(&dialog, "barChartBaselineEdit");
    dialog.setBarChartBaseline(2e-6);
    // The edit's own locale writes a decimal comma.
    edit->setText(QStringLiteral("1,5e-06"));
    QCOMPARE(dialog.barChartBaseline(), 1.5e-06);
    // Unfinished input keeps the last loaded baseline instead of 0.
    for (const char *text : {"", "-", "1e"}) {
        edit->setText(QLatin1String(text));
        // The fallback is the value given to setBarChartBaseline(), 2e-6, and not the 1.5e-06
        // typed in between.
        QCOMPARE(dialog.barChartBaseline(), 2e-6);
    }
}

void TestPlotSettings::restoredBaselineKeepsLowerCaseExponent_data()
{
    // Each row pairs a locale with the text after loading, in six digits, and after Restore
    // Defaults, in two. Only the decimal sign differs between the rows.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("restored");
    QTest::newRow("en_US") << "en_US" << "1.23457e-06"
                           << "1.2e-06";
    QTest::newRow("de_DE") << "de_DE" << "1,23457e-06"
                           << "1,2e-06";
    QTest::newRow("fr_FR") << "fr_FR" << "1,23457e-06"
                           << "1,2e-06";
    QTest::newRow("C") << "C" << "1.23457e-06"
                       << "1.2e-06";
}

// The edit box writes its numbers in one locale with the same exponent letter
// after a set and after Restore Defaults, and reads both texts back.
void TestPlotSettings::restoredBaselineKeepsLowerCaseExponent()
{
    QFETCH(QString, locale);
    QFETCH(QString, loaded);
    QFETCH(QString, restored);
    // The edit box takes over the default locale, so this has to come before the dialog is built.
    QLocale::setDefault(QLocale(locale));
    TestPlot plot;
    PlotSettingsDialog dialog(&plot);
    auto *baseline = child<QLineEdit>(&dialog, "barChartBaselineEdit");
    dialog.setBarChartBaseline(0.0000012345678);
    QCOMPARE(baseline->text(), loaded);
    // The baseline is read back from the text, so it carries the rounding to six digits and not
    // the full 1.2345678e-06.
    QCOMPARE(dialog.barChartBaseline(), 1.23457e-06);
    int position = 0;
    // The validator must accept the text the dialog itself wrote, or the user could not leave the
    // box unchanged. validate() needs the position as a variable it may alter.
    QCOMPARE(baseline->validator()->validate(loaded, position), QValidator::Acceptable);
    dialog.setDefaultBarChartBaseline(0.0000012345678);
    clickRestoreDefaults(dialog);
    QCOMPARE(baseline->text(), restored);
    QCOMPARE(dialog.barChartBaseline(), 1.2e-06);
}

void TestPlotSettings::acceptUnchanged()
{
    TestPlot plot;
    plot.setTitle(QStringLiteral("Trend"));
    plot.setAxisTitle(QwtAxis::XBottom, QStringLiteral("Time"));
    // Created after the titles are set, so that the signals of this preparation are not counted.
    const ChangeSpies spies(&plot);
    plot.replots = 0;
    customize(plot, [](QDialog &) {});
    QCOMPARE(spies.emitted(), QStringList());
    // Accepting replots once even when nothing has changed, but must not report any change.
    QCOMPARE(plot.replots, 1);
}

void TestPlotSettings::cancelChangesNothing()
{
    TestPlot plot;
    const ChangeSpies spies(&plot);
    plot.replots = 0;
    customize(
        plot,
        [](QDialog &dialog) {
            child<QLineEdit>(general(dialog), "titleTextEdit")->setText(QStringLiteral("New"));
            child<QSpinBox>(&dialog, "markerWidthSpinBox")->setValue(9);
        },
        false);
    QCOMPARE(spies.emitted(), QStringList());
    QVERIFY(plot.title().text().isEmpty());
    // Rejecting leaves the plot untouched down to the drawing: no signal and no replot, whatever
    // was edited in the dialog.
    QCOMPARE(plot.replots, 0);
}

void TestPlotSettings::changesReachThePlot()
{
    TestPlot plot;
    const ChangeSpies spies(&plot);
    customize(plot, [](QDialog &dialog) {
        // The markup must arrive as typed, so the title is compared with its tags included.
        child<QLineEdit>(general(dialog), "titleTextEdit")->setText(QStringLiteral("<b>N2</b>"));
        // The hook hands over a plain QDialog; the cast relies on editPlotSetting() running a
        // PlotSettingsDialog.
        static_cast<PlotSettingsDialog &>(dialog).setCanvasColor(QColor(0x30, 0x30, 0x30));
        static_cast<PlotSettingsDialog &>(dialog).setMajorGridColor(Qt::gray);
        static_cast<PlotSettingsDialog &>(dialog).setChartColor(Qt::magenta);
        child<QSpinBox>(&dialog, "markerWidthSpinBox")->setValue(3);
        child<QGroupBox>(&dialog, "markerLabelGroupBox")->setChecked(false);
        child<QComboBox>(&dialog, "markerLabelAlignmentComboBox")
            ->setCurrentText(QStringLiteral("Bottom"));
        onTab<QLineEdit>(dialog, 0, "titleTextEdit")->setText(QStringLiteral("Mass"));
        // Tab 1 is the left axis here, so the rotation is looked up under QwtAxis::YLeft
        // afterwards.
        onTab<QSpinBox>(dialog, 1, "labelRotationSpinBox")->setValue(45);
    });
    QCOMPARE(plot.title().text(), QStringLiteral("<b>N2</b>"));
    QCOMPARE(plot.canvasBackground().color(), QColor(0x30, 0x30, 0x30));
    QCOMPARE(plot.chartColor(), QColor(Qt::magenta));
    QCOMPARE(plot.dataMarker()->linePen().width(), 3);
    QVERIFY(!plot.isMarkerLabelVisible());
    QCOMPARE(plot.markerLabelAlignment(), Qt::AlignBottom);
    QCOMPARE(plot.axisTitle(QwtAxis::XBottom).text(), QStringLiteral("Mass"));
    QCOMPARE(plot.tickLabel(QwtAxis::YLeft).rotation, 45);
    // One entry for each edit above. Since all signals of VoidPlot are watched, a setting reported
    // without having changed, or reported twice, fails the comparison.
    QStringList expected = {"plotTitleChanged(QwtText)x1",
                            "canvasBgColorChanged(QColor)x1",
                            "majorGridColorChanged(QColor)x1",
                            "chartColorChanged(QColor)x1",
                            "markerWidthChanged(int)x1",
                            "markerLabelVisibleToggled(bool)x1",
                            "markerLabelAlignmentChanged(int)x1",
                            "axisTitleChanged(int,QwtText)x1",
                            "tickLabelChanged(int,TickLabelFormat)x1"};
    QStringList emitted = spies.emitted();
    // Both lists are sorted because the order in which VoidPlot declares its signals does not
    // matter here.
    expected.sort();
    emitted.sort();
    QCOMPARE(emitted, expected);
}

void TestPlotSettings::logScaleChoice()
{
    // Without the log-scale item only the flag is set.
    TestPlot plain;
    plain.setContextMenuItems(plain.contextMenuItems() & ~VoidPlot::LogScaleItem);
    customize(plain, [](QDialog &dialog) {
        onTab<QRadioButton>(dialog, 1, "logRadioButton")->setChecked(true);
    });
    // The button can be checked in the dialog, yet the choice changes neither the flag nor the
    // scale engine of the plot.
    QVERIFY(!plain.isLogScale());
    QVERIFY(!dynamic_cast<const QwtLogScaleEngine *>(plain.axisScaleEngine(QwtAxis::YLeft)));

    TestPlot plot;
    QSignalSpy toggled(&plot, &VoidPlot::logScaleToggled);
    customize(plot, [](QDialog &dialog) {
        auto *log = onTab<QRadioButton>(dialog, 1, "logRadioButton");
        QVERIFY(!log->isChecked());
        log->setChecked(true);
    });
    QVERIFY(plot.isLogScale());
    // The flag alone would not draw a logarithmic axis, so the type of the scale engine is checked
    // too.
    QVERIFY(dynamic_cast<const QwtLogScaleEngine *>(plot.axisScaleEngine(QwtAxis::YLeft)));
    QCOMPARE(toggled.count(), 1);
    // Loaded back as logarithmic; the bottom axis offers no choice.
    customize(
        plot,
        [](QDialog &dialog) {
            QVERIFY(onTab<QRadioButton>(dialog, 1, "logRadioButton")->isChecked());
            QVERIFY(!onTab<QGroupBox>(dialog, 0, "scaleGroupBox")->isEnabled());
        },
        false);
}

void TestPlotSettings::hiddenRightAxisIsLeftAlone()
{
    TestPlot plot;
    plot.setAxisTitle(QwtAxis::YRight, QStringLiteral("Temperature"));
    QSignalSpy titles(&plot, &VoidPlot::axisTitleChanged);
    customize(plot, [](QDialog &dialog) {
        QCOMPARE(tabTexts(dialog), QStringList({"X-Axis", "Y-Axis"}));
        // The title is meant for axis 1, which has no tab, so the dialog drops it. On accept, the
        // title the hidden axis already has must not be overwritten with an empty one.
        static_cast<PlotSettingsDialog &>(dialog).setAxisTitle(1, QwtText(QStringLiteral("x")));
    });
    QCOMPARE(titles.count(), 0);
    QCOMPARE(plot.axisTitle(QwtAxis::YRight).text(), QStringLiteral("Temperature"));

    plot.setAxisVisible(QwtAxis::YRight);
    customize(plot, [](QDialog &dialog) {
        // Once visible, the right axis has the third tab, and that tab shows the title kept
        // through the first dialog.
        QCOMPARE(onTab<QLineEdit>(dialog, 2, "titleTextEdit")->text(),
                 QStringLiteral("Temperature"));
        onTab<QLineEdit>(dialog, 2, "titleTextEdit")->setText(QStringLiteral("Flange"));
    });
    // Counts over both dialogs: none from the first, one from this one.
    QCOMPARE(titles.count(), 1);
    QCOMPARE(plot.axisTitle(QwtAxis::YRight).text(), QStringLiteral("Flange"));
}

void TestPlotSettings::defaultsSetLateChangeNoControl()
{
    TestPlot plot;
    PlotSettingsDialog dialog(&plot);
    dialog.setCanvasColor(Qt::red);
    dialog.setMarkerWidth(4);
    dialog.setAxisScale(0, 0);
    // A default set after the dialog is built is only stored for the next Restore Defaults. The
    // values set above differ from these defaults, so an early change would show.
    dialog.setDefaultCanvasColor(Qt::blue);
    dialog.setDefaultMarkerWidth(7);
    dialog.setDefaultAxisScale(0, 1);
    dialog.setDefaultTimeFormat(2);
    QCOMPARE(dialog.canvasColor(), QColor(Qt::red));
    QCOMPARE(dialog.markerWidth(), 4);
    QCOMPARE(dialog.axisScale(0), 0);
    // Still elapsed time, the format the dialog began with, although the stored default is now 2.
    QCOMPARE(dialog.timeFormat(), 1);
    clickRestoreDefaults(dialog);
    QCOMPARE(dialog.canvasColor(), QColor(Qt::blue));
    QCOMPARE(dialog.markerWidth(), 7);
    QCOMPARE(dialog.axisScale(0), 1);
    QCOMPARE(dialog.timeFormat(), 2);
}

void TestPlotSettings::restoreDefaultsFromAnyPage()
{
    TestPlot plot;
    plot.setAxisVisible(QwtAxis::YRight);
    PlotSettingsDialog dialog(&plot);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // The Axes page is in front while values on the other pages change too, so the restore has to
    // reach pages that are not showing.
    child<QListWidget>(&dialog, "groupList")->setCurrentRow(1);
    dialog.setPlotTitle(QwtText(QStringLiteral("Changed")));
    dialog.setAxisTitle(2, QwtText(QStringLiteral("Bottom")));
    dialog.setAxisTitle(1, QwtText(QStringLiteral("Right")));
    dialog.setMarkerWidth(9);
    dialog.setApplyLineWidthToAll(true);
    clickRestoreDefaults(dialog);
    QCOMPARE(dialog.plotTitle().text(), plot.defaultPlotTitle().text());
    QVERIFY(dialog.axisTitle(2).text().isEmpty());
    QVERIFY(dialog.axisTitle(1).text().isEmpty());
    QCOMPARE(dialog.markerWidth(), 1);
    // This check box has no default to go back to and keeps its state through the restore.
    QVERIFY(dialog.isApplyLineWidthChecked());
    // Restore Defaults must neither close the dialog nor leave the current page.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(child<QLabel>(&dialog, "pageTitle")->text(), QStringLiteral("Axes"));
}

void TestPlotSettings::peakLabelVisibilityIsReported()
{
    TestPlot plot;
    // The option brings the section into the dialog, and the menu item goes with the action
    // checked at the end; this test switches both on.
    plot.setCustomPlotOptions(plot.customPlotOptions() | VoidPlot::PeakLabelOption);
    plot.setContextMenuItems(plot.contextMenuItems() | VoidPlot::PeakLabelItem);
    QSignalSpy toggled(&plot, &VoidPlot::peakLabelVisibilityToggled);
    customize(plot, [](QDialog &dialog) {
        auto *group = child<QGroupBox>(&dialog, "peakLabelGroupBox");
        QVERIFY(!group->isHidden());
        // On a plot the box shows the plot's state, which starts as off; with a parent that is no
        // plot it starts as on, as dataLabelsPage() shows.
        QVERIFY(!group->isChecked());
        group->setChecked(true);
    });
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.first().first().toBool(), true);
    QVERIFY(plot.isPeakLabelVisible());
    // The menu action has to follow the dialog, or the two would show different states.
    QVERIFY(plot.peakLabelAction()->isChecked());

    // Unchanged, nothing is reported.
    customize(plot, [](QDialog &) {});
    QCOMPARE(toggled.count(), 1);
}

void TestPlotSettings::pagesShowTheirTextsWhole_data()
{
    QTest::addColumn<int>("options");
    // The value is added to the default options, so 0 leaves these as they are.
    QTest::newRow("default sections") << 0;
    QTest::newRow("peak labels and sorting too")
        << int(VoidPlot::PeakLabelOption | VoidPlot::MarkerLabelSortingOption);
}

// The notes of every page show all their lines as the dialog opens on a
// plot, and still when the user makes the dialog as small as it goes.
void TestPlotSettings::pagesShowTheirTextsWhole()
{
    QFETCH(int, options);
    TestPlot plot;
    plot.setCustomPlotOptions(plot.customPlotOptions() | options);
    QStringList found;
    customize(
        plot,
        [&found](QDialog &dialog) {
            // The dialog has to be really shown here, since only then do its layouts get their
            // final sizes.
            dialog.show();
            WindowsOnScreen::waitUntilPlaced(&dialog);
            // Stored in the outer list, because a failing check inside the lambda would leave only
            // the lambda and not the test.
            found = WindowsOnScreen::findings(&dialog, false);
            dialog.resize(dialog.minimumSize());
            // The layouts have to catch up with the new size before the texts are measured again.
            WindowsOnScreen::settleLayouts();
            for (const QString &finding : WindowsOnScreen::findings(&dialog, false))
                found << QStringLiteral("made smallest: ") + finding;
        },
        false);
    // Reports the findings of both sizes together, one to a line, so that a single run shows them
    // all.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// Supplies main() with a QApplication, without which no widget can be built.
QTEST_MAIN(TestPlotSettings)
#include "tst_plotsettings.moc"
