// Text tables of the trend plots: clipboard, file, selective export and the
// auto-save that grows by one row per cycle.
#include "AbstractPvsTPlot.h"

#include "ExportDataSelectionDialog.h"
#include "PlotDataBuffer.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/Alert.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scan/ViewFileManager.h"

#include "TimeUtility.h"
#include "foundation/Prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QRegularExpression>

namespace {

// Compared with dataMode() and leakUnit(); both must match before massUnitText turns the pressure
// unit into a leak rate.
constexpr int LeakTestMode = 4;
constexpr int LeakRateUnit = 1;

// Dynamic property names that carry the column choice and time format from autoSaveStart to each
// autoSaveAppend. Both must use the same names, and the stored choice keeps later rows independent
// of curves the user shows or hides meanwhile.
const char *const PrimariesProperty = "AutoSaveAllPrimaries";
const char *const SecondariesProperty = "AutoSaveAllSecondaries";
const char *const TimeFormatProperty = "AutoSaveTimeFormat";

PlotDataCurve *asDataCurve(QwtPlotCurve *curve)
{
    return dynamic_cast<PlotDataCurve *>(curve);
}

// A null curve gives 0, which visibleCurveIds does not accept as a mass.
int signalId(const PlotDataCurve *curve)
{
    return curve ? curve->attribute(PlotDataCurve::SignalIdKey).toInt() : 0;
}

// Returns a pointer into the step's own list, not a copy, so use it only while the step exists. A
// missing step and an unknown id both give null, and callers must check for it.
const QList<double> *auxSeries(const BaseStepData *step, int id)
{
    if (!step)
        return nullptr;
    switch (id) {
    case AuxSignal_TotalPressure:
        return &step->totalPressures();
    case AuxSignal_RtdTemperature:
        return &step->rtdTemperatures();
    case AuxSignal_FlangeTemperature:
        return &step->flangeTemperatures();
    case AuxSignal_AnalogInVoltage:
        return &step->analogInVoltages();
    case AuxSignal_AnalogInCurrent:
        return &step->analogInCurrents();
    case AuxSignal_GpioInput:
        return &step->gpioInputs();
    default:
        return nullptr;
    }
}

} // namespace

namespace TrendText {

// The comma is added before padding, so it counts towards the 25 right-aligned characters: "1.000"
// becomes 19 spaces, "1.000," and two more spaces, 27 in all. Longer text is not cut and shifts
// the columns after it.
QString field(const QString &text)
{
    return QStringLiteral("%1  ").arg(text + QLatin1Char(','), 25);
}

QString line(const QStringList &fields)
{
    // Matches only the final comma and the blanks after it. If the last cell is empty, the comma
    // of the cell before it stays, so the row keeps its number of columns.
    static const QRegularExpression lastComma(QStringLiteral(",\\s*$"));
    QString text = fields.join(QString());
    text.remove(lastComma);
    return text;
}

} // namespace TrendText

QString AbstractPvsTPlot::massUnitText() const
{
    if (!m_stepData)
        return QString();
    QString unit = m_stepData->dataUnitName();
    const auto *cfg = qobject_cast<const MultiMassCfg *>(m_stepData->cfg());
    // The suffix needs the leak-test mode, a multi-mass configuration and the leak-rate unit
    // together; otherwise the plain data unit is returned.
    if (m_stepData->dataMode() == LeakTestMode && cfg && cfg->leakUnit() == LeakRateUnit)
        unit += QStringLiteral("*L/s");
    return unit;
}

QString AbstractPvsTPlot::timeText(double seconds, int timeFormat) const
{
    const QDateTime start = m_stepData ? m_stepData->runStartTime() : QDateTime();
    // Local time needs a valid run start. Without one the row falls back to elapsed seconds, even
    // if local time was asked for. With one, 2.5 seconds is added as 2500 ms, rounded to whole
    // milliseconds.
    if (timeFormat == TimeUtility::LocalDateTime && start.isValid())
        return start.toLocalTime()
            .addMSecs(qRound64(seconds * 1000.0))
            .toString(QString::fromLatin1(ScanPlotText::rowTimeStampFormat));
    return QString::number(seconds, 'f', 3);
}

// Empty for a cycle the signal has no value for: a row never repeats an
// older reading.
QString AbstractPvsTPlot::auxValueText(int id, int cycle) const
{
    const QList<double> *series = auxSeries(m_stepData, id);
    if (!series || cycle < 0 || cycle >= series->size())
        return QString();
    // QString::number ignores the user's locale, so exported values have a decimal point
    // everywhere, unlike the marker texts on screen.
    const double value = series->at(cycle);
    switch (id) {
    case AuxSignal_RtdTemperature:
        return QString::number(value, 'f', 2);
    case AuxSignal_FlangeTemperature:
        return auxCmdText.isEmpty() ? QString::number(value, 'f', 2)
                                    : QString::number(value, 'g', 6);
    case AuxSignal_GpioInput:
        return QString::number(value, 'g', 0);
    default:
        return QString::number(value, 'g', 6);
    }
}

QStringList AbstractPvsTPlot::titleLines() const
{
    // The dashes match the title in length, so a title of 10 characters gets 10 of them; the empty
    // third line sets the heading apart.
    const QString title = subTitle() + tr(" Data");
    return {title, QString(title.size(), QLatin1Char('-')), QString()};
}

// Column order is time, then masses, then auxiliary signals. The rows written by textDataTable and
// autoSaveAppend rely on this order, so change all three together.
QString AbstractPvsTPlot::headingLine(const QList<int> &massIds, const QList<int> &auxIds,
                                      int timeFormat) const
{
    // Removes the empty brackets left when a signal has no unit, so "Name ()" becomes "Name".
    static const QRegularExpression emptyUnit(QStringLiteral(" \\(\\)$"));
    QStringList fields;
    fields << TrendText::field(timeFormat == TimeUtility::LocalDateTime ? tr("Local Time")
                                                                        : tr("Elapsed Time (s)"));
    const QString massUnit = massUnitText();
    // Walks the curves rather than massIds, so columns follow the plot's curve order, whatever
    // order the ids were chosen in.
    for (QwtPlotCurve *curve : curves()) {
        PlotDataCurve *data = asDataCurve(curve);
        if (data && massIds.contains(signalId(data)))
            fields << TrendText::field(
                QStringLiteral("%1 (%2)").arg(curve->title().text(), massUnit));
    }
    for (int id : auxIds) {
        // Unknown ids are skipped here and again when rows are built, which keeps headings and
        // cells in step.
        if (!AuxSignals::all().contains(id))
            continue;
        QString heading = QStringLiteral("%1 (%2)").arg(auxName(id), auxUnitText(id));
        heading.remove(emptyUnit);
        fields << TrendText::field(heading);
    }
    return TrendText::line(fields);
}

// Adds nothing by default. PvstPlot overrides it to put instrument and mass details above the
// title.
void AbstractPvsTPlot::textDataHeader(const QList<int> &, const QList<int> &, QStringList &)
{
}

void AbstractPvsTPlot::textDataTable(const QList<int> &massIds, const QList<int> &auxIds,
                                     QStringList &lines)
{
    textDataHeader(massIds, auxIds, lines);
    lines << titleLines();
    const int format = timeFormat();
    lines << headingLine(massIds, auxIds, format);

    // The title and heading are already in lines at this point, so an export with nothing to list
    // still has both.
    if (curves().isEmpty() || (massIds.isEmpty() && auxIds.isEmpty()))
        return;
    // The last curve supplies the time column and the row count for the whole table. Auxiliary
    // signals alone therefore give no rows when the plot has no curve in curves().
    PlotDataCurve *reference = asDataCurve(curves().last());
    if (!reference)
        return;
    QList<PlotDataCurve *> columns;
    for (QwtPlotCurve *curve : curves()) {
        PlotDataCurve *data = asDataCurve(curve);
        if (data && massIds.contains(signalId(data)))
            columns.append(data);
    }
    // Taking the smaller count keeps xBuffer.at(i) in range: with 10 times and 9 values the table
    // has 9 rows.
    const int rows = qMin(reference->ySampleCount(), reference->xSampleCount());
    for (int i = 0; i < rows; ++i) {
        QStringList fields;
        fields << TrendText::field(timeText(reference->xBuffer.at(i), format));
        // A curve still short of this cycle leaves its cell empty.
        for (const PlotDataCurve *data : std::as_const(columns))
            fields << TrendText::field(i < data->ySampleCount()
                                           ? QString::number(data->yBuffer.at(i), 'e', 4)
                                           : QString());
        // The row number doubles as the cycle index; auxValueText returns an empty cell when the
        // signal has not got that far.
        for (int id : auxIds) {
            if (AuxSignals::all().contains(id))
                fields << TrendText::field(auxValueText(id, i));
        }
        lines << TrendText::line(fields);
    }
}

// Appends to both lists without clearing them, so callers pass empty ones.
void AbstractPvsTPlot::visibleCurveIds(QList<int> &massIds, QList<int> &auxIds) const
{
    const auto sort = [&](QwtPlotCurve *curve) {
        const PlotDataCurve *data = asDataCurve(curve);
        if (!data || !curve->isVisible())
            return;
        const int id = signalId(data);
        // The auxiliary check comes first, so a curve in curves() that carries an auxiliary id is
        // listed as a signal and not as a mass. Other ids of zero or below are dropped.
        if (AuxSignals::all().contains(id))
            auxIds.append(id);
        else if (id > 0)
            massIds.append(id);
    };
    for (QwtPlotCurve *curve : curves())
        sort(curve);
    for (QwtPlotCurve *curve : m_secondaryCurves)
        sort(curve);
}

void AbstractPvsTPlot::copyTextDataToClipboard()
{
    QList<int> massIds;
    QList<int> auxIds;
    visibleCurveIds(massIds, auxIds);
    QStringList lines;
    textDataTable(massIds, auxIds, lines);
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setText(lines.join(QStringLiteral("\r\n")));
}

void AbstractPvsTPlot::exportTextDataToFile()
{
    const bool anyVisible = isAnyCurveVisible()
        || std::any_of(m_secondaryCurves.cbegin(), m_secondaryCurves.cend(),
                       [](const QwtPlotCurve *curve) { return curve->isVisible(); });
    if (!anyVisible) {
        Alert::warning(this, tr("Export Chart"), tr("No charts are visible."));
        return;
    }
    QList<int> massIds;
    QList<int> auxIds;
    visibleCurveIds(massIds, auxIds);
    // Reached when something is visible but no visible curve has a usable id; there is nothing to
    // tabulate, so it ends without a message.
    if (massIds.isEmpty() && auxIds.isEmpty())
        return;
    QStringList lines;
    textDataTable(massIds, auxIds, lines);
    ViewFileManager::exportTextData(this, lines);
}

bool AbstractPvsTPlot::autoSaveStart(const QString &fileName, QString *error)
{
    QList<int> primaryIds;
    QList<int> secondaryIds;
    curveIds(primaryIds, secondaryIds);
    // Stored before the empty check, so that after an empty start autoSaveAppend finds empty lists
    // too and skips its rows.
    setProperty(PrimariesProperty, QVariant::fromValue(primaryIds));
    setProperty(SecondariesProperty, QVariant::fromValue(secondaryIds));
    setProperty(TimeFormatProperty, timeFormat());
    if (primaryIds.isEmpty() && secondaryIds.isEmpty()) {
        qDebug().noquote() << QStringLiteral("Nothing selected to save to %1").arg(fileName);
        // An empty selection counts as success: no file is written and error stays untouched.
        return true;
    }
    QStringList lines;
    textDataHeader(primaryIds, secondaryIds, lines);
    lines << titleLines();
    lines << headingLine(primaryIds, secondaryIds, timeFormat());
    return ViewFileManager::writeLinesToFile(fileName, lines, error);
}

bool AbstractPvsTPlot::autoSaveAppend(const QString &fileName, QString *error)
{
    const QList<int> primaryIds = property(PrimariesProperty).value<QList<int>>();
    const QList<int> secondaryIds = property(SecondariesProperty).value<QList<int>>();
    const QVariant formatValue = property(TimeFormatProperty);
    // Falls back to elapsed time if autoSaveStart has not stored a format on this plot.
    const int format = formatValue.isValid() ? formatValue.toInt() : TimeUtility::ElapsedTime;
    if (primaryIds.isEmpty() && secondaryIds.isEmpty())
        return true;

    PlotDataCurve *first = curves().isEmpty() ? nullptr : asDataCurve(curves().first());
    // Without a first curve holding at least one time there is no row to write. This is logged but
    // returned as success, so the caller sees no failed save.
    if (!first || first->xSampleCount() == 0) {
        qWarning().noquote()
            << QStringLiteral(
                   "No data to save to %1 (Notes: there must be at least 1 curve on yLeft axis)")
                   .arg(fileName);
        return true;
    }
    // Every cell is read at the cycle of the row's time, so that a curve or
    // signal still short of that cycle leaves its cell empty.
    const int cycle = first->xSampleCount() - 1;
    QStringList fields;
    fields << TrendText::field(timeText(first->xBuffer.at(cycle), format));
    if (!primaryIds.isEmpty()) {
        for (QwtPlotCurve *curve : curves()) {
            PlotDataCurve *data = asDataCurve(curve);
            if (!data || data->ySampleCount() == 0 || !primaryIds.contains(signalId(data)))
                continue;
            // With 5 times the row is cycle 4. A curve with 4 values ends at index 3, so its cell
            // is left empty instead of repeating the older value.
            fields << TrendText::field(cycle < data->ySampleCount()
                                           ? QString::number(data->yBuffer.at(cycle), 'e', 4)
                                           : QString());
        }
    }
    for (int id : secondaryIds) {
        if (AuxSignals::all().contains(id))
            fields << TrendText::field(auxValueText(id, cycle));
    }
    return ViewFileManager::appendLinesToFile(fileName, {TrendText::line(fields)}, error);
}

// The lists are written only when the dialog is accepted. Callers start with empty lists, so a
// cancelled dialog and an empty choice look the same to them.
void AbstractPvsTPlot::selectDataForExport(const QString &buttonText, QList<int> &massIds,
                                           QList<int> &auxIds)
{
    bool isZ20 = false;
    QSharedPointer<QMap<int, int>> options;
    queryableAuxIds(isZ20, options);

    QList<ExportItem *> pressureItems;
    for (QwtPlotCurve *curve : curves()) {
        const PlotDataCurve *data = asDataCurve(curve);
        // Total pressure is offered in the auxiliary list below, so it is left out here to avoid
        // listing it twice.
        if (!data || signalId(data) == AuxSignal_TotalPressure)
            continue;
        pressureItems.append(
            new ExportItem {signalId(data), curve->title().text(), false, curve->isVisible()});
    }
    QList<ExportItem *> auxItems;
    for (int id : AuxSignals::all()) {
        const QString name = auxName(id);
        // QMap::value gives 0 for a missing id, so a signal without an entry is disabled like one
        // whose option is 0. When isZ20 is false, only total pressure can be enabled.
        const bool disabled
            = !options || options->value(id) == 0 || (!isZ20 && id != AuxSignal_TotalPressure);
        // A signal that already has a curve in the plot starts out ticked.
        auxItems.append(new ExportItem {id, name, disabled, findCurve(id, name) != nullptr});
    }

    ExportDataSelectionDialog dialog(&pressureItems, &auxItems, this);
    dialog.setAcceptButtonText(buttonText);
    if (Prompts::execDialog(&dialog) == QDialog::Accepted) {
        massIds = dialog.selectedPressureIds();
        auxIds = dialog.selectedAuxIds();
    }
    // The items belong to this method. They are freed only after the dialog has run and its
    // selected ids have been read.
    qDeleteAll(pressureItems);
    qDeleteAll(auxItems);
}

void AbstractPvsTPlot::selectTextDataToClipboard()
{
    QList<int> massIds;
    QList<int> auxIds;
    selectDataForExport(tr("Copy to Clipboard"), massIds, auxIds);
    // Stops before the clipboard is touched, so cancelling keeps its present content.
    if (massIds.isEmpty() && auxIds.isEmpty())
        return;
    QStringList lines;
    textDataTable(massIds, auxIds, lines);
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setText(lines.join(QStringLiteral("\r\n")));
}

void AbstractPvsTPlot::selectTextDataToFile()
{
    QList<int> massIds;
    QList<int> auxIds;
    selectDataForExport(tr("Export to File..."), massIds, auxIds);
    // Returning here on a cancelled or empty choice means no export of a bare heading is started.
    if (massIds.isEmpty() && auxIds.isEmpty())
        return;
    QStringList lines;
    textDataTable(massIds, auxIds, lines);
    ViewFileManager::exportTextData(this, lines);
}
