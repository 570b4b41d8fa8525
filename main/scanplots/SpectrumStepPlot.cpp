/*
 * Draws the shown spectrum scan of a run step over what is left of the previous scan, with one
 * template body for the curve and the bar plot. Set-up has two stages: the constructor makes the
 * tools, and finishSetUp binds the series and connects the signals. From then on reset and a scan
 * selection lead to updateData, which reads the samples, cuts the previous scan, rebuilds the
 * labels and replots. The series pointers are used unchecked, so finishSetUp must come before
 * these calls. Text exports go through SpectrumStepTools, which calls back into textDataTable.
 */
#include "SpectrumStepPlot.h"

#include "AnalogPlot.h"
#include "HistogramPlot.h"
#include "PlotDataBuffer.h"
#include "PlotPrefAppliers.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"
#include "SpectrumStepTools.h"

#include "foundation/Preferences.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"

#include "SampleSearch.h"

#include <QKeyEvent>

#include <qwt_plot_marker.h>

#include <cmath>
#include <type_traits>

using namespace SpectrumPlotShared;

// The scan series starts with null curves because the derived plot makes its series only after
// this constructor has run; finishSetUp supplies them.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::SpectrumStepPlot(SpectrumStepData *scanData,
                                                                       QWidget *parent,
                                                                       const SpectrumStepKind &kind)
    : SpectrumMarkerPlot<PlotBase>(parent)
    , SpectrumPlotItems(scanData)
    , m_kind(kind)
    , m_scanData(scanData)
    , m_scans(scanData, nullptr, nullptr)
{
    // The tools keep the address of m_scans, so that member must stay the same object for the
    // plot's life. The lambda calls the virtual textDataTable at export time, which lets a derived
    // plot's own table reach the clipboard and the files. The plot is the tools' QObject parent
    // and deletes them.
    m_tools = new SpectrumStepTools(this, this, &m_scans,
                                    [this](QStringList &lines) { textDataTable(lines); });
    this->setSubTitle(m_kind.scanName());
    // The flags are added to those the base already set, so its own menu items stay. createActions
    // later reads the three table and export bits back.
    this->setContextMenuItems(this->contextMenuItems() | VoidPlot::PeakLabelItem | MassTableItem
                              | SsTableItem | AllTextDataToFileItem);
}

// This must be called from the derived plot's constructor, not from this class's: reset ends in
// createPeakLabels, which is pure virtual here and can be dispatched only once the object is a
// Plot. The cast to Plot below depends on the same timing.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::finishSetUp(Series *intensity,
                                                                       Series *previous,
                                                                       HelpMapper::HelpId topic)
{
    m_intensity = intensity;
    m_previous = previous;
    // Assigns into the existing member, so the pointer the tools took in the constructor now sees
    // the bound series.
    m_scans = SpectrumScanSeries(m_scanData, intensity, previous);
    auto *plot = static_cast<Plot *>(this);
    // Signal to signal: the tools' toggles leave the plot as its own signals, so listeners need to
    // know only the plot.
    QObject::connect(m_tools, &SpectrumStepTools::massTableOptionToggled, plot,
                     &Plot::massTableOptionToggled);
    QObject::connect(m_tools, &SpectrumStepTools::ssTableOptionToggled, plot,
                     &Plot::ssTableOptionToggled);

    ScanPlotHost *host = ScanPlotHost::instance();
    // Held in a QPointer, which turns null if the preferences are destroyed first; later uses pass
    // it on or test it. Without a host the plot runs with no preferences at all.
    m_preferences = host ? host->preferences() : nullptr;
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);

    // Comes before the step's signals are connected, so the first scan or unit change meets a plot
    // whose axis, title and markers are already in their empty state.
    reset(true);
    if (m_scanData) {
        QObject::connect(m_scanData, &BaseStepData::scanSelected, this,
                         &SpectrumStepPlot::onScanSelected);
        QObject::connect(m_scanData, &BaseStepData::dataUnitChanged, this,
                         &SpectrumStepPlot::changeDataUnit);
    }
    if (ScanDataManager *manager = m_scans.runManager())
        QObject::connect(manager, &ScanDataManager::runEnded, this,
                         &SpectrumStepPlot::onRunEnded);
    if (m_preferences)
        QObject::connect(m_preferences, &Preferences::plotChanged, this,
                         &SpectrumStepPlot::applyPlotPrefs);
    if (host)
        QObject::connect(host, &ScanPlotHost::commonGasesUpdated, this,
                         &SpectrumStepPlot::refreshPeakLabels);
    HelpMapper::setHelpId(this, topic);
    HelpMapper::setHelpId(this->canvas(), topic);
}

// The help ids are taken back here because the canvas still exists; the base destructor that
// follows takes it down.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::~SpectrumStepPlot()
{
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(this->canvas());
    // The labels are plot items and go with the plot.
    m_peakLabels.forget();
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
int SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::rtti() const
{
    return Plot::Rtti;
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
QString SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::plotName() const
{
    return QString::fromLatin1(m_kind.plotName);
}

// Remembers both numbers so that setPlotTitle can build the same text again. An index or count of
// -1 means there is none to show, as after a reset.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::setScanTitle(int scanIndex,
                                                                        int scanCount)
{
    m_titleScanIndex = scanIndex;
    m_titleScanCount = scanCount;
    setTitleText(*this, scanTitleText(this->shownSubTitle(), scanIndex, scanCount, true));
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::setPlotTitle(const QwtText &title)
{
    // The base goes first; the scan text is then composed again over the new title, which would
    // otherwise stand without its scan.
    SpectrumMarkerPlot<PlotBase>::setPlotTitle(title);
    setScanTitle(m_titleScanIndex, m_titleScanCount);
}

// Index of the first previous-scan sample still drawn. With 50 samples read and an overlap of 1,
// the previous scan shows from index 49 on; with none read the clamp gives 0, so the whole
// previous scan shows.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
int SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::previousFrom() const
{
    return qMax(m_intensity->ySampleCount() - m_kind.sweepOverlap, 0);
}

// Scans

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::reset(bool full)
{
    double start = 0.0;
    double stop = 0.0;
    // The x axis is set again only when there is a new mass range to take, so otherwise a reset
    // leaves the user's zoom alone. With a range of 1 to 50 and a margin of 0.5 the axis runs from
    // 0.5 to 50.
    if (m_scans.takeNewMassRange(start, stop))
        this->setAxisScale(QwtPlot::xBottom, start - m_kind.xMargin(start, stop), stop);
    m_scans.reset(full);
    // Labels go only when no previous scan is left to carry them; otherwise updateData below deals
    // with them.
    if (m_previous->xSampleCount() == 0)
        m_peakLabels.clear();
    updateData();
    this->hideAllMarkers();
    setScanTitle(-1, -1);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::initializeData()
{
    if (!m_scanData)
        return;
    // The scans are initialized before the title asks them for their initial index. The count is
    // passed as -1, so the title gets an index without a total.
    m_scans.initialize();
    setScanTitle(m_scans.initialScanIndex(), -1);
}

// The order matters: previousFrom counts the displayed scan's samples, so these must be read
// before the previous scan is cut. Labels and marker then work on both finished series, and the
// single replot at the end shows them together.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::updateData()
{
    m_intensity->updateSamples();
    m_scans.noteSamplesRead();
    m_previous->setSamplesFrom(previousFrom());
    createPeakLabels();
    updateMarkerFromCurve(m_intensity);
    this->replot();
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::onScanSelected(int scanIndex)
{
    // The shown scan has to be read in before updateData, which draws whatever the series then
    // hold.
    m_scans.readShownScan();
    updateData();
    setScanTitle(scanIndex, m_scanData ? m_scanData->cycleCount() : -1);
}

// The title counted the scan under way; a run stopped in its middle does
// not keep that scan.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::onRunEnded()
{
    setScanTitle(m_scans.lastStoredScanIndex(), -1);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be exactly Ctrl; Ctrl+Shift, for example, goes to the base like a plain
    // key.
    if (event->modifiers() != Qt::ControlModifier) {
        PlotBase::keyPressEvent(event);
        return;
    }
    // A step of 0 means the key is not a scan key. Such a Ctrl key emits nothing and is not handed
    // to the base either.
    if (const int step = scanStepOfKey(event->key()))
        Q_EMIT static_cast<Plot *>(this)->nextScanRequested(step);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::zoomFullScale()
{
    // The span comes from the displayed scan's own samples, while reset takes the range from the
    // scans. Both use the same left margin, which may depend on both ends of the span.
    const auto [a, b] = massSpan(*m_intensity);
    this->setAxisScale(QwtPlot::xBottom, a - m_kind.xMargin(a, b), b);
    this->setAxisAutoScale(QwtPlot::yLeft);
    this->replot();
}

// Units, scales and preferences

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::prepareDataForLogScale(bool on)
{
    PlotBase::prepareDataForLogScale(on);
    m_intensity->prepareDataForLogScale(on);
    // The previous scan needs the same cut as in updateData, or samples the displayed scan has
    // already replaced would come back.
    m_previous->prepareDataForLogScale(on, previousFrom());
    // Bars keep their baseline where a log axis can show it.
    if constexpr (std::is_base_of_v<BarPlot, PlotBase>)
        raiseBaselineForLog(*this);
}

// Only the left axis, which carries the measured values, gets a lower bound, worked out from the
// step's mass range settings and the preferences. Either may be null here and is passed on as
// such.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::setAxisLogScaleEngine(int axis)
{
    if (axis != QwtPlot::yLeft) {
        PlotBase::setAxisLogScaleEngine(axis);
        return;
    }
    setBoundLogScaleEngine(
        *this, axis,
        logScaleLowerBound(m_scanData ? m_scanData->massRangeCfg() : nullptr, m_preferences));
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
QwtText SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::defaultPlotTitle() const
{
    // Works on a copy of the base's default title, so its font and colour stay and only the text
    // changes.
    QwtText t = this->m_defaultPlotTitle;
    t.setText(m_kind.scanName());
    return t;
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
QwtText SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::defaultAxisTitle(int axis) const
{
    // Without a step the unit is passed as -1 and its name as an empty string.
    return spectrumAxisTitle(this->m_defaultAxisTitle, axis,
                             m_scanData ? m_scanData->dataUnit() : -1,
                             m_scanData ? m_scanData->dataUnitName() : QString());
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
QString SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::axisValueText(int axis,
                                                                            double value) const
{
    const QString text
        = spectrumAxisValueText(axis, value, m_kind.massDecimals,
                                m_scanData ? m_scanData->dataUnitName() : QString(), true);
    // A null string says the shared formatter does not handle this axis, and the base then writes
    // the value. The test is isNull and not isEmpty, so an empty but non-null text would be kept.
    return text.isNull() ? PlotBase::axisValueText(axis, value) : text;
}

// The steps build on each other: the scans follow the unit first, then the log preparation is
// applied to the values in the new unit, and only then are labels and marker taken from them.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::changeDataUnit(int oldUnit, int newUnit)
{
    QwtText yTitle = this->axisTitle(QwtPlot::yLeft);
    // Starts from the title now shown rather than the default one, so the rest of the QwtText,
    // such as its font, is carried over.
    yTitle.setText(yAxisTitleAfterUnitChange(yTitle.text(), oldUnit, newUnit));
    this->setAxisTitle(QwtPlot::yLeft, yTitle);
    m_scans.followDataUnit(oldUnit, newUnit);
    prepareDataForLogScale(this->isLogScale());
    createPeakLabels();
    // The marker reads its sample again: beyond the cut that is the previous
    // scan's; where both scans have one, the displayed scan's.
    updateMarkerFromCurve(m_previous);
    updateMarkerFromCurve(m_intensity);
    this->replot();
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::applyPlotPrefs(const Pref::Plot &prefs)
{
    // The time format is masked out because the x axis of this plot shows masses, not times.
    followPlotPrefs(*this, m_followedPrefs, prefs, PlotPrefAll & ~PlotPrefTimeFormat);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::loadToPlotSettingDialog(
    PlotSettingsDialog &dialog)
{
    PlotBase::loadToPlotSettingDialog(dialog);
    SpectrumStepTools::loadPlotSettings(dialog, m_preferences);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::setCustomScaleDialogHelper(
    QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotCustomScale);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::setPlotSettingDialogHelper(
    QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotSettings);
}

// Actions, menu and text exports

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::createActions()
{
    // The base has to create its actions first, since the next line renames two of them.
    PlotBase::createActions();
    renameBaseActions(this->m_peakLabelAct, this->m_textDataToFileAct);
    const int items = this->contextMenuItems();
    // Each masked bit turns into a bool: 0x40000 & MassTableItem is nonzero and therefore true,
    // and a cleared bit gives false, for which the tools keep no action.
    m_tools->updateActions(items & MassTableItem, items & SsTableItem,
                           items & AllTextDataToFileItem);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::appendContextMenu(QMenu &menu)
{
    m_tools->appendContextMenu(menu);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::setMassTableOptionChecked(bool on)
{
    m_tools->setMassTableOptionChecked(on);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::setSsTableOptionChecked(bool on)
{
    m_tools->setSsTableOptionChecked(on);
}

// The default table. Copy, export and automatic save all arrive here through the tools' callback,
// so an override changes all three at once.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::textDataTable(QStringList &lines)
{
    m_tools->appendScanTable(lines, m_kind.dataMode, m_kind.massDecimals);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::copyTextDataToClipboard()
{
    m_tools->copyTable();
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::exportTextDataToFile()
{
    m_tools->exportTable();
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
bool SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::saveScanToFolder(const QString &folder,
                                                                            bool withStepNumber,
                                                                            QString *error,
                                                                            QString *file)
{
    return m_tools->saveTable(folder, withStepNumber, error, file);
}

// Markers and peak labels

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
bool SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::staysOnDisplayedScan(double x,
                                                                                int direction) const
{
    const int b = int(m_intensity->dataSize());
    const double first = m_intensity->sample(0).x();
    const double last = m_intensity->sample(size_t(b - 1)).x();
    const int k
        = qMax(last != first ? int(std::lround((x - first) / (last - first) * (b - 1))) : 0, 0);
    return k < b - 1
        || (k == b - 1 && direction != VoidPlot::ShiftRight && direction != VoidPlot::ShiftLast);
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::updateMarkerFromCurve(SeriesItem *series)
{
    QwtPlotMarker *seriesMarker = this->m_seriesMarkers.value(0);
    if (!series || !seriesMarker || series->dataSize() == 0)
        return;
    const double m = seriesMarker->xValue();
    // A marker that was never placed has Qwt's default x of 0, and real masses lie above it.
    if (m <= 0)
        return;
    const int index = Graphora::Internal::findSampleIndex(series->data(), m);
    if (index < 0)
        return;
    const QPointF sample = series->sample(size_t(index));
    // An unchanged value needs no new marker display, which spares work on updates that did not
    // touch this mass.
    if (sample.y() == seriesMarker->yValue())
        return;
    // The markers are placed by pixel column; the column is held at 1 or more even when the sample
    // lies left of the visible axis.
    this->displayMarkers(qMax(1, int(std::lround(this->transform(QwtPlot::xBottom, sample.x())))),
                         sample);
}

// The format argument is not needed: refreshPeakLabels asks the plot for its current format, as it
// must when the common gases change and no format is passed.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::updatePeakLabels(const PeakLabelFormat &)
{
    refreshPeakLabels();
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::refreshPeakLabels()
{
    // Hidden labels have nothing to refresh; togglePeakLabels creates them anew when they are
    // switched on.
    if (!this->isPeakLabelVisible())
        return;
    m_peakLabels.refresh(this->getPeakLabelFormat(), m_kind.gasTolerance);
    this->replotLater();
}

template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
void SpectrumStepPlot<Plot, PlotBase, Series, SeriesItem>::togglePeakLabels(bool on)
{
    PlotBase::togglePeakLabels(on);
    // Switching off removes the label items instead of hiding them, so switching on has to create
    // them from the current samples.
    if (on)
        createPeakLabels();
    else
        m_peakLabels.clear();
    this->replotLater();
}

// The member bodies live in this source file, so other files can link only against the pairings
// instantiated here. A further plot type needs its own line, with its header included above for
// Rtti and the signals.
template class SpectrumStepPlot<AnalogPlot, CurvePlot, PlotDataCurve, QwtPlotCurve>;
template class SpectrumStepPlot<HistogramPlot, BarPlot, PlotDataBarChart, QwtPlotBarChart>;
