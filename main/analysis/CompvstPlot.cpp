/*
 * Plots one curve per series against a shared list of times, showing either percentages or partial
 * pressures, and exports the shown curves as text. setSeries builds the curves from lists that
 * stay with the caller, updateData takes in samples added to those lists, and setDataOption swaps
 * which of the two value lists a curve reads. Each curve keeps a pointer to the list not shown in
 * an attribute, so the caller's lists must outlive the curves. While a run is in progress, as told
 * by a parent widget, the time axis can follow the data and selecting a sample is turned off.
 */
#include "CompvstPlot.h"

#include "AnalysisManager.h"
#include "AnalysisRunState.h"
#include "AnalysisViewSupport.h"

#include "scanplots/PlotDataBuffer.h"
#include "scanplots/ScanPlotHost.h"
#include "scanplots/ScanPlotTables.h"
#include "scanplots/TrendFollow.h"
#include "scanplots/TrendMarkers.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "instrument/RgaParams.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/ViewConfig.h"
#include "scan/ViewFileManager.h"

#include "ColorUtility.h"
#include "LegendPicker.h"
#include "NumberText.h"
#include "PlotDefaults.h"
#include "PlotSettingsDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <algorithm>

using namespace AnalysisViewSupport;

namespace {

// The time format value for which the text export writes date and clock time instead of elapsed
// seconds.
constexpr int LocalTimeFormat = 2;

QString compvstTitle()
{
    // Free functions have no tr(), so the translation context is named by hand and must stay equal
    // to the class name.
    return QCoreApplication::translate("CompvstPlot", "Composition vs. Time");
}

QString yTitleText()
{
    // Callers fill %1 with the unit, as in "Composition (%)"; the placeholder is part of the
    // translated text.
    return QCoreApplication::translate("CompvstPlot", "Composition (%1)");
}

// One export cell: the text and its comma in 25 characters, then two blanks.
QString cell(const QString &text)
{
    // A positive width pads on the left: "1.25" becomes 20 blanks, "1.25," and two blanks, 27
    // characters in all. The width is a minimum, so text above 24 characters is not cut but pushes
    // the later columns to the right.
    return QStringLiteral("%1  ").arg(text + QLatin1Char(','), 25);
}

void endLine(QStringList &lines, QString line)
{
    // Drops the comma and blanks that the last cell left behind. The pattern is tied to the end of
    // the line, so commas between cells stay, even next to empty ones.
    static const QRegularExpression trailing(QStringLiteral(",\\s*$"));
    line.remove(trailing);
    lines << line;
}

const QList<double> *listOf(const QVariant &value)
{
    // The reverse of QVariant::fromValue<const void *>; both sides must use exactly const void *.
    // A variant that holds nothing gives null, which setDataOption tests for.
    return static_cast<const QList<double> *>(value.value<const void *>());
}

} // namespace

CompvstPlot::CompvstPlot(BaseStepData *stepData, QWidget *parent)
    : TimeCurvePlot(parent)
    , m_stepData(stepData)
{
    setSubTitle(compvstTitle());
    QwtText plotTitle = title();
    plotTitle.setText(shownSubTitle());
    setTitle(plotTitle);

    // Each curve takes its colour from its own series, so the option for a single chart colour is
    // removed.
    setCustomPlotOptions((customPlotOptions() & ~ChartColorOption) | ApplyLineWidthOption);
    // createActions reads these two flags and makes the matching actions.
    setContextMenuItems(contextMenuItems() | PercentageItem | PartialPressureItem);

    QwtText yTitle = TimeCurvePlot::defaultAxisTitle(QwtPlot::yLeft);
    // The title starts with the percent unit; setYAxisTitle replaces it when the data option or
    // the step's unit changes.
    yTitle.setText(yTitleText().arg(QStringLiteral("%")));
    setAxisTitle(QwtPlot::yLeft, yTitle);

    enableLegend(QwtPlot::BottomLegend);
    // A logarithmic axis cannot start at zero or below, so other minimum values are ignored.
    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    ScanPlotHost *host = ScanPlotHost::instance();
    // Without a host there are no preferences, and the pointer stays null; every use in this class
    // tests it first.
    m_preferences = host ? host->preferences() : nullptr;
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);

    // A new unit matters for partial pressures, whose axis title contains it; for percentages the
    // same title is set again.
    if (m_stepData)
        connect(m_stepData, &BaseStepData::dataUnitChanged, this, &CompvstPlot::setYAxisTitle);
    if (m_preferences)
        connect(m_preferences, &Preferences::plotChanged, this, &CompvstPlot::applyPlotPrefs);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::CompvstPlot);
    HelpMapper::setHelpId(canvas(), HelpMapper::HelpId::CompvstPlot);
}

CompvstPlot::~CompvstPlot()
{
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(canvas());
}

int CompvstPlot::rtti() const
{
    return Rtti;
}

QString CompvstPlot::plotName() const
{
    return QStringLiteral("Composition");
}

void CompvstPlot::reset(bool)
{
    // Removes the curves themselves, unlike clear, which empties them but leaves them in the plot.
    // The flag passed in has no effect here.
    removeCurves();
    setAxisScale(QwtPlot::xBottom, PlotDefault::XTimeMin, PlotDefault::XTimeUpper);
    hideAllMarkers();
    m_selectionMarker->hide();
    updateLayout();
}

QwtText CompvstPlot::defaultPlotTitle() const
{
    QwtText text = TimeCurvePlot::defaultPlotTitle();
    text.setText(compvstTitle());
    return text;
}

QwtText CompvstPlot::defaultAxisTitle(int axis) const
{
    QwtText text = TimeCurvePlot::defaultAxisTitle(axis);
    if (axis == QwtPlot::yLeft) {
        // Percentages need no step data, while partial pressures take their unit name from the
        // step. m_dataOption must therefore be set before the title is asked for.
        const QString unit = m_dataOption == Percentage
            ? QStringLiteral("%")
            : (m_stepData ? m_stepData->dataUnitName() : QString());
        text.setText(yTitleText().arg(unit));
    }
    return text;
}

void CompvstPlot::setYAxisTitle()
{
    setAxisTitle(QwtPlot::yLeft, defaultAxisTitle(QwtPlot::yLeft));
}

void CompvstPlot::applyPlotPrefs(const Pref::Plot &prefs)
{
    applyTimePlotPrefs(*this, m_followedPrefs, prefs);
}

// Curves

void CompvstPlot::setSeries(const QList<CompvstSeries *> &series, const QList<double> *times)
{
    // The old curves go first, because they still point into the lists of the previous series.
    reset(true);
    for (CompvstSeries *one : series)
        addSeriesCurve(one, times);
}

void CompvstPlot::addSeriesCurve(CompvstSeries *series, const QList<double> *times)
{
    // A null series or a missing time list is skipped without a curve, so one gap does not stop
    // the other series from being added.
    if (!series || !times)
        return;
    const bool percentage = m_dataOption == Percentage;
    auto *curve = new PlotDataCurve(series->name);
    // The curve gets the addresses of the lists, not copies. It shows the one for the current data
    // option, and the other is kept in OtherListAttribute for setDataOption to swap in.
    curve->setDataSources(times, percentage ? &series->percentages : &series->partialPressures);
    curve->setAttribute(OtherListAttribute,
                        QVariant::fromValue<const void *>(percentage ? &series->partialPressures
                                                                     : &series->percentages));
    // The scale settings go in before updateSamples, so the first samples are already made for the
    // scale the plot has now. Later changes of scale go through prepareDataForLogScale.
    curve->clampToFloor = isLogScale();
    curve->floor = logScaleMinY();
    curve->updateSamples();

    const KvbQtPlot::CurveAttributes &attrs = series->attributes;
    QColor color = attrs.lineColor;
    // Without a saved colour the first curve takes the chart default and a later one the
    // complement of the curve before it. This has to happen before appendCurve, or last() would be
    // the new curve itself.
    if (!color.isValid()) {
        color = curves().isEmpty()
            ? PlotDefault::ChartColor
            : ColorUtility::getComplementColor(curves().last()->pen().color());
    }
    // A width below 1 or a negative style means that nothing was saved. Style 0 counts as saved,
    // since it is a real value, Qt::NoPen.
    curve->setPen(color, attrs.lineWidth >= 1 ? attrs.lineWidth : penWidth(),
                  Qt::PenStyle(attrs.lineStyle >= 0 ? attrs.lineStyle : PlotDefault::PenStyle));

    const QColor symbolColor
        = attrs.symbolColor.isValid() ? attrs.symbolColor : PlotDefault::SymbolColor;
    const int width = attrs.symbolWidth >= 1 ? attrs.symbolWidth : PlotDefault::SymbolWidth;
    // The curve takes ownership of the symbol. Style 0 is a real choice here too, an ellipse, so
    // just negative values fall back to the default.
    curve->setSymbol(new QwtSymbol(
        QwtSymbol::Style(attrs.symbolStyle >= 0 ? attrs.symbolStyle : PlotDefault::SymbolStyle),
        QBrush(symbolColor), QPen(symbolColor), QSize(width, width)));
    curve->setLegendAttribute(QwtPlotCurve::LegendShowSymbol);
    curve->setLegendAttribute(QwtPlotCurve::LegendShowLine);
    appendCurve(curve, true);

    // Runs after appendCurve because the legend has no label for a curve until the curve is
    // attached to the plot.
    auto *legend = qobject_cast<QwtLegend *>(this->legend());
    if (!legend)
        return;
    for (QwtPlotItem *item : itemList(QwtPlotItem::Rtti_PlotCurve)) {
        // Titles serve as keys here and in setSeriesColor, so the names of the series need to
        // differ.
        if (item->title().text() != series->name)
            continue;
        const QList<QWidget *> widgets = legend->legendWidgets(itemToInfo(item));
        auto *label = widgets.isEmpty() ? nullptr : qobject_cast<QwtLegendLabel *>(widgets.first());
        if (label) {
            // A checked label goes with a visible curve, so both are set together here.
            label->setChecked(true);
            new LegendPicker(this, static_cast<QwtPlotCurve *>(item), label);
        }
        item->show();
    }
}

void CompvstPlot::clear()
{
    // Keeps the curve objects with their pens and legend entries and takes out just their samples,
    // then draws the empty plot at once.
    for (QwtPlotCurve *item : curves()) {
        if (auto *curve = dynamic_cast<PlotDataCurve *>(item)) {
            curve->clear();
            curve->updateSamples();
        }
    }
    setAxisScale(QwtPlot::xBottom, PlotDefault::XTimeMin, PlotDefault::XTimeUpper);
    hideAllMarkers();
    m_selectionMarker->hide();
    updateLayout();
    replot();
}

void CompvstPlot::setSeriesColor(const QString &name, const QColor &color)
{
    for (QwtPlotCurve *item : curves()) {
        auto *curve = dynamic_cast<PlotDataCurve *>(item);
        if (curve && curve->title().text() == name) {
            // Works on a copy of the pen so that width and line style stay as they were. The
            // search ends at the first curve with this name.
            QPen pen = curve->pen();
            pen.setColor(color);
            curve->setPen(pen);
            return;
        }
    }
}

void CompvstPlot::setDataOption(int option)
{
    // Unknown options and the current one are ignored, so a listener that answers
    // dataOptionChanged by setting the same option does not start a loop.
    if ((option != Percentage && option != PartialPressure) || option == m_dataOption)
        return;
    m_dataOption = option;
    // Must follow the assignment, because defaultAxisTitle chooses the unit by m_dataOption.
    setYAxisTitle();
    for (QwtPlotCurve *item : curves()) {
        auto *curve = dynamic_cast<PlotDataCurve *>(item);
        if (!curve)
            continue;
        const QList<double> *other = listOf(curve->attribute(OtherListAttribute));
        if (!other)
            continue;
        // The shown list is remembered before setYSource replaces it, then stored as the other
        // one. If percentages are shown and pressures stored, the two trade places, and a second
        // switch restores the first state.
        const QList<double> *shown = curve->ySource;
        curve->setYSource(other);
        curve->updateSamples();
        curve->setAttribute(OtherListAttribute, QVariant::fromValue<const void *>(shown));
    }
    replot();
    Q_EMIT dataOptionChanged(option);
}

bool CompvstPlot::isRunInProgress() const
{
    // Looks for the run state in this widget and then in its parents, from the inside out. The
    // first one that implements AnalysisRunState decides; a plot without such a parent counts as
    // not running.
    for (const QWidget *widget = this; widget; widget = widget->parentWidget()) {
        if (const auto *state = dynamic_cast<const AnalysisRunState *>(widget))
            return state->isRunInProgress();
    }
    return false;
}

void CompvstPlot::updateData()
{
    if (curves().isEmpty())
        return;
    // New samples are taken in first, since both the scrolling and the markers below work from the
    // newest point.
    const QPointF last = appendNewCurveSamples(curves());

    // Follows the data during a run only, so a view the user has set stays put afterwards. The
    // sample count is tested because last() needs a list that is not empty.
    if (isAutoScroll() && isRunInProgress()) {
        auto *curve = dynamic_cast<PlotDataCurve *>(curves().last());
        if (curve && curve->xSampleCount() > 0)
            scrollTimeAxisTo(*this, curve->xBuffer.last(), isSeriesMarkerAtEnd(),
                             markerLabelWidth(QString()), true);
    }

    // A point equal to the default (0, 0) moves no markers.
    if (isSeriesMarkerAtEnd() && last != QPointF())
        displayMarkers(canvas()->width(), last);
    replot();
}

// Interaction

void CompvstPlot::onMouseLeftClicked(QMouseEvent *event)
{
    // A click during a run, or with every curve hidden, takes away an existing selection instead
    // of making a new one.
    if (!isAnyCurveVisible() || isRunInProgress()) {
        m_selectionMarker->hide();
        return;
    }
    selectSample(int(event->position().x()));
}

void CompvstPlot::selectSampleWithKey()
{
    // The same rule for the keyboard, except that a marker already shown is left as it is.
    if (!isRunInProgress())
        TimeCurvePlot::selectSampleWithKey();
}

void CompvstPlot::displaySelectionMarker(int pos, const QPointF &point)
{
    // The base class has to write the label first, because the prefix is put in front of that
    // text.
    TimeCurvePlot::displaySelectionMarker(pos, point);
    TrendMarkers::prefixSelectionLabel(m_selectionMarker, m_selectionMarkerLabel,
                                       tr("Selected scan at\r\n"));
}

void CompvstPlot::onDisplaySelectionMarkerRequested(int sampleIndex)
{
    // Moves a selection that is already visible but does not bring up a hidden one; the plot is
    // redrawn in both cases.
    if (m_selectionMarker->isVisible())
        TimeCurvePlot::displaySelectionMarker(sampleIndex);
    replot();
}

bool CompvstPlot::editCurveAttributes(QwtPlotCurve *curve)
{
    if (!TimeCurvePlot::editCurveAttributes(curve))
        return false;
    // Only curves from this plot's own list are reported, by title, so that the receiver can find
    // the series they belong to. If the base class returns false, nothing is reported.
    if (curves().contains(curve))
        Q_EMIT curveAttributesChanged(curve->title().text(), curveAttributesOf(*curve));
    return true;
}

void CompvstPlot::prepareDataForLogScale(bool on)
{
    prepareCurvesForLogScale(curves(), on);
}

void CompvstPlot::setCustomScaleDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotCustomScale);
}

void CompvstPlot::setPlotSettingDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotSettings);
}

QString CompvstPlot::axisValueText(int axis, double value) const
{
    if (axis == QwtPlot::yLeft)
        return NumberText::format(value, m_dataOption == Percentage ? 'f' : 'e', 2);
    return TimeCurvePlot::axisValueText(axis, value);
}

void CompvstPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    // The base class fills the dialog first; the defaults from the preferences are added when
    // there are any.
    TimeCurvePlot::loadToPlotSettingDialog(dialog);
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
}

void CompvstPlot::createActions()
{
    TimeCurvePlot::createActions();
    const int items = contextMenuItems();
    // Brings one action in line with its flag. An existing action is not made twice, so this can
    // run again after the flags change. The action is passed as a reference to the pointer, so a
    // new one ends up in the member.
    const auto update = [this](bool wanted, QAction *&action, const QString &text, const char *name,
                               int option) {
        if (wanted && !action) {
            action = new QAction(text, this);
            action->setObjectName(QLatin1String(name));
            connect(action, &QAction::triggered, this, [this, option] { setDataOption(option); });
        } else if (!wanted && action) {
            removeAction(action);
        }
    };
    update(items & PercentageItem, m_percentageAction, tr("Percentage"), "percentageDataAct",
           Percentage);
    update(items & PartialPressureItem, m_ppAction, tr("Partial Pressure"), "ppDataAct",
           PartialPressure);
}

void CompvstPlot::appendContextMenu(QMenu &menu)
{
    // A choice with a single entry would be no choice, so the submenu appears only when both
    // actions exist.
    if (!m_percentageAction || !m_ppAction)
        return;
    menu.addSeparator();
    QMenu *show = menu.addMenu(tr("Show Composition as"));
    show->addAction(m_percentageAction);
    show->addAction(m_ppAction);
}

// Text export

void CompvstPlot::textDataHeader(QStringList &lines) const
{
    // The cast gives null for a missing step and for a step of another kind. Once cfg is known to
    // be set, m_stepData is too, which is why the lines below use it without a test.
    const auto *spectrum = qobject_cast<const SpectrumStepData *>(m_stepData);
    const MassRangeCfg *cfg = spectrum ? spectrum->massRangeCfg() : nullptr;
    ScanPlotHost *host = ScanPlotHost::instance();
    const RgaParams *params = host ? host->rgaParams() : nullptr;
    const int mode = m_stepData ? m_stepData->dataMode() : 0;
    // The header is written whole or not at all, so an export without it starts directly with the
    // data title.
    if (!cfg || !params || (mode != 1 && mode != 2))
        return;
    lines << textFileHeader();
    lines << tr("RGA ID, %1").arg(params->id());
    lines << QString() << QString();
    // The step index counts from 0 and the exported number from 1, so index 0 is written as step
    // 1.
    lines << tr("Step Number, %1").arg(m_stepData->stepIndex() + 1);
    lines << tr("Scan Mode, %1").arg(m_stepData->modeName());
    lines << tr("Pressure Units, %1").arg(m_stepData->dataUnitName());
    lines << tr("Start Mass, %1, AMU").arg(cfg->startMass());
    lines << tr("Stop Mass, %1, AMU").arg(cfg->stopMass());
    lines << tr("Points Per AMU, %1").arg(cfg->pointsPerAmu());
    lines << tr("Scan Rate, %1, AMU/s").arg(QString::number(cfg->scanRate(), 'f', 2));
    lines << tr("Detector, %1").arg(cfg->detectorName());
    params->settingsReport(lines);
    lines << QString() << QString();
}

// Rows follow the last curve; a shorter curve leaves its cell empty rather
// than reading past its samples.
QStringList CompvstPlot::textDataLines() const
{
    QStringList lines;
    textDataHeader(lines);
    const QString title = subTitle() + tr(" Data");
    // The line of dashes is as long as the title, also when a translation changes its length.
    lines << title << QString(title.size(), QLatin1Char('-')) << QString();

    // Hidden curves get no column. The same list serves the head and the rows, which keeps the
    // columns in line.
    QList<const PlotDataCurve *> shown;
    for (const QwtPlotCurve *item : curves()) {
        const auto *curve = dynamic_cast<const PlotDataCurve *>(item);
        if (curve && curve->isVisible())
            shown << curve;
    }
    const bool percentage = m_dataOption == Percentage;
    const QString suffix = percentage
        ? QStringLiteral(" (%)")
        : (m_stepData ? QStringLiteral(" (%1)").arg(m_stepData->dataUnitName()) : QString());
    QString head
        = cell(timeFormat() == LocalTimeFormat ? tr("Local Time") : tr("Elapsed Time (s)"));
    for (const PlotDataCurve *curve : std::as_const(shown))
        head += cell(curve->title().text() + suffix);
    endLine(lines, head);

    const auto *last
        = curves().isEmpty() ? nullptr : dynamic_cast<const PlotDataCurve *>(curves().last());
    if (!last)
        return lines;
    const QDateTime runStart = m_stepData ? m_stepData->runStartTime() : QDateTime();
    const bool localTime = runStart.isValid() && timeFormat() == LocalTimeFormat;
    // The smaller count is used because times and values may differ in length, and at() must stay
    // inside both.
    const int rows = std::min(last->ySampleCount(), last->xSampleCount());
    for (int i = 0; i < rows; ++i) {
        const double x = last->xBuffer.at(i);
        // x is in seconds, so 1.5 adds 1500 ms to the start: a run begun at 10:00:00.000 gives
        // 10:00:01.500. Elapsed time would be written as 1.500.
        QString line = cell(localTime ? runStart.toLocalTime()
                                            .addMSecs(qint64(x * 1000.0))
                                            .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                                      : QString::number(x, 'f', 3));
        for (const PlotDataCurve *curve : std::as_const(shown)) {
            if (i >= curve->ySampleCount()) {
                line += cell(QString());
                continue;
            }
            const double y = curve->yBuffer.at(i);
            // For example, 12.346 is written as 12.35 for a percentage, and 0.00000123456 as
            // 1.2346e-06 for a pressure.
            line += cell(percentage ? QString::number(y, 'f', 2) : QString::number(y, 'e', 4));
        }
        endLine(lines, line);
    }
    return lines;
}

void CompvstPlot::copyTextDataToClipboard()
{
    // Lines are joined with carriage return and line feed, so no line end follows the last line.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(textDataLines().join(QStringLiteral("\r\n")));
}

void CompvstPlot::exportTextDataToFile()
{
    const auto *first
        = curves().isEmpty() ? nullptr : dynamic_cast<const PlotDataCurve *>(curves().first());
    // With no samples in the first curve a warning is shown and no export is started.
    if (first && first->commonSampleCount() > 0)
        ViewFileManager::exportTextData(this, textDataLines());
    else
        Alert::warning(this, ScanPlotText::exportData(), ScanPlotText::notEnoughData());
}

// View configuration

void CompvstPlot::applyViewCfg(const CompvstPlotViewCfg &cfg)
{
    // Restoring a saved view is not a user's change, so signals such as dataOptionChanged stay
    // silent here. Code that follows the option must read it after this call.
    const QSignalBlocker blocker(this);
    const KvbQtPlot::PlotAttributes &attrs = cfg.attributes();
    applySavedTitle(*this, attrs);
    applySavedAxes(*this, attrs);
    applySavedCanvas(*this, attrs);
    // A negative value means that the view saved nothing, and the plot keeps its setting; 0 turns
    // the option off and any other value turns it on. The next two options work the same way.
    if (attrs.logScale >= 0)
        setLogScale(attrs.logScale != 0);
    if (attrs.dragZoom >= 0)
        setDragZoom(attrs.dragZoom != 0);
    if (attrs.autoScroll >= 0)
        setAutoScroll(attrs.autoScroll != 0);
    // Here 0 also counts as not saved, unlike in the options above.
    if (attrs.timeFormat > 0)
        setTimeFormat(attrs.timeFormat);
    applySavedMarkers(*this, attrs);
    // setDataOption ignores a value it does not know, so a view without a valid option leaves the
    // current one in place.
    setDataOption(cfg.dataOption());
}
