/*
 * Shows the data of one scan step in a mass table with a time label above it and an auxiliary
 * signal table below. In modes 1 and 2 a spectrum step gives one row per integer mass; a step with
 * mass series gives one row per series. refresh() brings in new data, onScanSelected() a chosen
 * scan and onDataUnitChanged() a new unit, and all three write mass values through setValueCell().
 * massRowMap leads from data positions to rows, and shownCount tells how much of a running
 * spectrum is already shown. Mass cells are written with signals blocked, so that onCellChanged()
 * does not take them for edits.
 */
#include "MassTablePanel.h"

#include "ScanViewHost.h"

#include "NumberText.h"
#include "TimeUtility.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "foundation/SmallWidgets.h"
#include "foundation/TableWidths.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scan/ViewConfig.h"

#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Room around a value text in its cell, more than the style's frame margins.
constexpr int valueCellMargin = 12;
} // namespace

// The order matters: scanMode and the time format are set before the header, names and rows that
// depend on them, and the signal names before the signal rows. The table signals are connected
// after the first fill, so building the rows triggers no handler.
MassTablePanel::MassTablePanel(BaseStepData *stepData, MassTableViewCfg *viewCfg, QWidget *parent)
    : QScrollArea(parent)
    , stepData(stepData)
    , viewCfg(viewCfg)
{
    massRowMap.reset(0, 0);
    labelPrefix = tr("Time: ");

    auto *massPart = new QWidget;
    timeLabelWidget = new QLabel(tr("Time: N/A"), massPart);
    timeLabelWidget->setAlignment(Qt::AlignCenter);
    QFont bold = timeLabelWidget->font();
    bold.setWeight(QFont::Bold);
    timeLabelWidget->setFont(bold);
    massTableWidget = new QTableWidget(0, 4, massPart);
    massTableWidget->setObjectName(QStringLiteral("massTable"));
    massTableWidget->setFrameShape(QFrame::Box);
    massTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    massTableWidget->verticalHeader()->hide();
    massTableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    massTableWidget->verticalHeader()->setDefaultSectionSize(16);
    // A long name is cut short on its line, never broken over several.
    massTableWidget->setWordWrap(false);
    massTableWidget->setHorizontalHeaderLabels(
        {tr("Mass"), tr("Partial\nPressure"), tr("Name"), tr("Scaling\nFactor")});
    auto *massLayout = new QVBoxLayout(massPart);
    massLayout->setContentsMargins(0, 0, 0, 0);
    massLayout->addWidget(timeLabelWidget, 0, Qt::AlignHCenter);
    massLayout->addWidget(massTableWidget);

    auto *ssPart = new QWidget;
    ssTableWidget = new QTableWidget(0, 2, ssPart);
    ssTableWidget->setObjectName(QStringLiteral("ssTable"));
    ssTableWidget->setFrameShape(QFrame::Box);
    ssTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    ssTableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ssTableWidget->setWordWrap(false);
    ssTableWidget->verticalHeader()->hide();
    ssTableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ssTableWidget->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    auto *ssLayout = new QVBoxLayout(ssPart);
    ssLayout->setContentsMargins(0, 0, 0, 0);
    ssLayout->addWidget(ssTableWidget);

    splitterWidget = new QSplitter(Qt::Vertical);
    splitterWidget->addWidget(massPart);
    splitterWidget->addWidget(ssPart);
    splitterWidget->setCollapsible(0, false);
    splitterWidget->setCollapsible(1, true);
    splitterWidget->setContentsMargins(0, 12, 4, 4);
    splitterWidget->setStretchFactor(0, 4);
    splitterWidget->setStretchFactor(1, 1);
    // Gives all the height to the mass table, so the auxiliary table starts collapsed until the
    // splitter is moved. The mass table itself cannot be collapsed.
    splitterWidget->setSizes({INT_MAX, 0});

    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(splitterWidget);

    scanMode = stepData ? stepData->dataMode() : 0;
    ScanViewHost *host = ScanViewHost::instance();
    // Format 2 shows date and time, format 1 the elapsed time. A preference other than 2 falls
    // back to 1.
    if (host && host->preferences())
        timeFormatValue = host->preferences()->plot.timeFormat == 2 ? 2 : 1;

    showTime(0);
    setValueHeader();
    // rewritePvstValueColumn() writes series i into row i, so in these modes the rows must keep
    // their order. A header that is not clickable never emits sectionClicked.
    if (scanMode == 3 || scanMode == 4)
        massTableWidget->horizontalHeader()->setSectionsClickable(false);
    buildSsNames();
    buildMassRows();
    rebuildSsRows();
    fitColumns(massTableWidget);
    fitColumns(ssTableWidget);

    if (stepData) {
        connect(stepData, &BaseStepData::scanSelected, this, &MassTablePanel::onScanSelected);
        connect(stepData, &BaseStepData::curveAttributesChanged, this,
                &MassTablePanel::storeCurveAttributes);
        connect(stepData, &BaseStepData::dataUnitChanged, this, &MassTablePanel::onDataUnitChanged);
    }
    connect(massTableWidget->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &MassTablePanel::onHeaderClicked);
    connect(massTableWidget, &QTableWidget::cellClicked, this,
            &MassTablePanel::toggleMassSelection);
    connect(massTableWidget, &QTableWidget::cellDoubleClicked, this,
            &MassTablePanel::onCellDoubleClicked);
    connect(massTableWidget, &QTableWidget::cellChanged, this, &MassTablePanel::onCellChanged);
    connect(ssTableWidget, &QTableWidget::itemClicked, this, &MassTablePanel::toggleSSSelection);
    connect(splitterWidget, &QSplitter::splitterMoved, this, &MassTablePanel::onVSplitterMoved);
    if (host && host->statusManager()) {
        connect(host->statusManager(), &StatusState::ssQueryOptsUpdated, this,
                &MassTablePanel::enableSecondarySignals);
        connect(host->statusManager(), &StatusState::analogInMapUpdated, this,
                &MassTablePanel::updateAnalogInName);
    }
    createActions();

    HelpMapper::setHelpId(this, HelpMapper::HelpId::MassTable);
    HelpMapper::setHelpId(massTableWidget, HelpMapper::HelpId::MassTable);
    HelpMapper::setHelpId(ssTableWidget, HelpMapper::HelpId::SSTable);
}

// Takes back the three ids set in the constructor. Both tables still exist here, since child
// widgets are deleted later, in the base class destructor.
MassTablePanel::~MassTablePanel()
{
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(massTableWidget);
    HelpMapper::removeHelpId(ssTableWidget);
}

void MassTablePanel::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    emit resized();
}

// Gives 0 for a row without a mass item.
int MassTablePanel::rowMass(int row) const
{
    const QTableWidgetItem *item = massTableWidget->item(row, 0);
    return item ? item->data(Qt::DisplayRole).toInt() : 0;
}

// The factor cell holds a number; the delegate shows it in the view's locale.
// A factor counts with the two decimals the cell shows.
double MassTablePanel::rowFactor(int row) const
{
    const QTableWidgetItem *item = massTableWidget->item(row, 3);
    if (!item)
        return 1.0;
    bool ok = false;
    const double factor = item->data(Qt::EditRole).toDouble(&ok);
    // A factor of 1.234 counts as 1.23, as round(123.4) / 100. A cell that does not hold a number
    // counts as 1.0 and leaves the value unchanged.
    return ok ? std::round(factor * 100.0) / 100.0 : 1.0;
}

// The stale mark is nothing but the disabled text colour set by markIntensitiesStale(). An item
// that was never coloured has a brush of style NoBrush whose colour reads as black, so the style
// test keeps it from matching a palette with black disabled text.
bool MassTablePanel::isStale(const QTableWidgetItem *item) const
{
    return item
        && item->foreground().color()
        == massTableWidget->palette().color(QPalette::Disabled, QPalette::Text)
        && item->foreground().style() != Qt::NoBrush;
}

void MassTablePanel::fitColumns(QTableWidget *table)
{
    QHeaderView *header = table->horizontalHeader();
    // The last column must not stretch while widths are measured, or header->length() would
    // include the spare room and the remembered width could not shrink. Columns of 260 in all, a
    // frame of 1 and a scroll bar of 15 give 260 + 2 + 15 = 277. The bar is counted even while
    // hidden, so it covers no column when it appears.
    header->setStretchLastSection(false);
    table->resizeColumnsToContents();
    // Names read from a view file or a step may be longer than the editor
    // takes: their column keeps to the room of the longest typed one.
    if (table == massTableWidget)
        table->setColumnWidth(
            2, std::min(table->columnWidth(2), nameColumnRoom(table, 2, maxNameLength)));
    (table == massTableWidget ? massColumnsWidth : ssColumnsWidth) = header->length()
        + 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
    header->setStretchLastSection(true);
    updateGeometry();
}

// Measures the value column alone and corrects the remembered total by the difference: a column
// growing from 70 to 82 adds 12 to massColumnsWidth. Without a change the layout is left in peace.
void MassTablePanel::fitValueColumn()
{
    const int before = massTableWidget->columnWidth(1);
    massTableWidget->resizeColumnToContents(1);
    const int change = massTableWidget->columnWidth(1) - before;
    if (change == 0)
        return;
    massColumnsWidth += change;
    updateGeometry();
}

// Asks for the width of the wider table, so that neither has its columns cut off. Tables of 277
// and 180 with side margins of 0 and 4 and no frame need 281. The height stays that of the base
// class.
QSize MassTablePanel::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    const QMargins margins = splitterWidget->contentsMargins();
    const int tables = std::max(massColumnsWidth, ssColumnsWidth) + margins.left() + margins.right()
        + 2 * frameWidth();
    return QSize(std::max(base.width(), tables), base.height());
}

// Header and cell texts take their size from the window's style sheet once
// the tables are shown in it.
void MassTablePanel::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns, and need no new measuring.
    if (event->spontaneous())
        return;
    fitColumns(massTableWidget);
    fitColumns(ssTableWidget);
}

// Brings the rows into line with the step. A spectrum table may be kept as it is, a series table
// is always built anew, and a step that fits neither case leaves the table empty.
void MassTablePanel::buildMassRows()
{
    const QSignalBlocker blocker(massTableWidget);
    showTime(0);
    auto *spectrum = qobject_cast<SpectrumStepData *>(stepData);
    if ((scanMode == 1 || scanMode == 2) && spectrum) {
        const int first = spectrum->startMass();
        const int last = spectrum->stopMass();
        // Both ends count: masses 1 to 50 give 50 rows.
        const int n = last - first + 1;
        const int rows = massTableWidget->rowCount();
        // A row with a stale value reports mass 0, so it normally fails the comparison and a
        // greyed table is rebuilt.
        auto shownMass
            = [this](int row) { return isStale(massTableWidget->item(row, 1)) ? 0 : rowMass(row); };
        // Rows are kept with their values, names, factors and check marks if the first and last
        // row still show the step's first and last mass. After a change of range or of the order
        // of these rows the table is built from scratch.
        const bool keep = rows > 0 && shownMass(0) == first && shownMass(rows - 1) == last;
        if (!keep) {
            massTableWidget->clearContents();
            // The map starts over together with the rows, which are laid out in mass order again.
            // A map from an earlier order would send values to the wrong rows.
            massRowMap.reset(first, last);
            massTableWidget->setRowCount(qMax(0, n));
            for (int i = 0; i < n; ++i) {
                auto *massItem = new TableIntItem;
                massItem->setData(Qt::DisplayRole, first + i);
                // Mass and value are read-only, while name and factor keep the default flags and
                // can be edited. Without ItemIsUserCheckable the check box is drawn but does not
                // switch by itself; a click arrives through cellClicked.
                massItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                massItem->setCheckState(Qt::Unchecked);
                massItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                massTableWidget->setItem(i, 0, massItem);
                auto *value = new QTableWidgetItem;
                value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                massTableWidget->setItem(i, 1, value);
                auto *name = new ShortenedTextItem;
                name->setTextAlignment(Qt::AlignCenter);
                massTableWidget->setItem(i, 2, name);
                auto *factor = new QTableWidgetItem;
                // Stored as a number and not as text, so that rowFactor() and the delegate can
                // read it. 1.0 leaves values unscaled.
                factor->setData(Qt::EditRole, 1.0);
                factor->setTextAlignment(Qt::AlignCenter);
                massTableWidget->setItem(i, 3, factor);
            }
        }
    } else if (auto *pvst = qobject_cast<PvstStepData *>(stepData)) {
        // Series rows are never kept, so a rebuild puts their factors back to 1.0.
        massTableWidget->clearContents();
        const int n = pvst->massSeriesCount();
        massTableWidget->setRowCount(n);
        for (int i = 0; i < n; ++i) {
            const PvstSeries *series = pvst->massSeries(i);
            auto *massItem = new QTableWidgetItem;
            massItem->setData(Qt::DisplayRole, series->mass);
            massItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            massItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            massTableWidget->setItem(i, 0, massItem);
            auto *value = new QTableWidgetItem;
            value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            massTableWidget->setItem(i, 1, value);
            auto *name = new ShortenedTextItem(series->name);
            // Here the name comes from the series and is read-only; the factor stays editable.
            name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            name->setTextAlignment(Qt::AlignCenter);
            massTableWidget->setItem(i, 2, name);
            auto *factor = new QTableWidgetItem;
            factor->setData(Qt::EditRole, 1.0);
            factor->setTextAlignment(Qt::AlignCenter);
            massTableWidget->setItem(i, 3, factor);
        }
    } else {
        massTableWidget->clearContents();
        massTableWidget->setRowCount(0);
    }
    // The table does not own its delegates, so the panel is their parent. The type test keeps each
    // rebuild from adding another one.
    if (!qobject_cast<TextLengthDelegate *>(massTableWidget->itemDelegateForColumn(2)))
        massTableWidget->setItemDelegateForColumn(2, new TextLengthDelegate(maxNameLength, this));
    if (!qobject_cast<DoubleSpinBoxDelegate *>(massTableWidget->itemDelegateForColumn(3)))
        massTableWidget->setItemDelegateForColumn(3,
                                                  new DoubleSpinBoxDelegate(0.01, 100, 0.01, this));
    // A rebuild drops the start time. It has to be set again afterwards, or the date format shows
    // N/A.
    startTime.reset();
    massTableWidget->resizeRowsToContents();
}

// Keeps two forms of the value: a rounded text for the eye and the full number under ValueRole for
// the export. Each setter would emit cellChanged, so callers block the table's signals first.
void MassTablePanel::setValueCell(int row, double value)
{
    QTableWidgetItem *item = massTableWidget->item(row, 1);
    if (!item)
        return;
    item->setText(NumberText::format(value, 'e', 2));
    item->setData(ValueRole, value);
}

// start and end are data positions, not rows, and end is not included: 40 to 43 rewrites positions
// 40, 41 and 42. An empty or reversed range writes nothing.
void MassTablePanel::updateMTableIntensityColumn(int start, int end, bool refit)
{
    auto *spectrum = qobject_cast<SpectrumStepData *>(stepData);
    if (!spectrum)
        return;
    const QList<double> &values = spectrum->integerMassValues();
    const int count = int(values.size());
    const QColor normal = massTableWidget->palette().color(QPalette::Active, QPalette::Text);
    const QFontMetrics metrics(massTableWidget->font());
    int widest = 0;
    {
        const QSignalBlocker blocker(massTableWidget);
        for (int i = start; i < end; ++i) {
            // A position outside the map has no row. It is logged once and ends the loop, as the
            // positions after it would fail too.
            if (i < 0 || i >= massRowMap.size()) {
                qCritical() << "Internal error -"
                            << "MassTablePanel::updateMTableIntensityColumn" << start << end << i
                            << massRowMap.size() << massTableWidget->rowCount();
                break;
            }
            const int row = massRowMap.rowOf(i);
            // A position without a measured value shows 0. The row's factor is applied here, so
            // 2e-7 with a factor of 1.5 is both shown and stored as 3e-7.
            setValueCell(row, (i < count ? values.at(i) : 0.0) * rowFactor(row));
            if (QTableWidgetItem *item = massTableWidget->item(row, 1)) {
                // The normal colour also lifts the stale mark, which lets the row back into the
                // export.
                item->setForeground(normal);
                widest = qMax(widest, metrics.horizontalAdvance(item->text()));
            }
        }
    }
    // Measuring every row is what costs during a scan: there only a wider new
    // value fits the column again; whole rewrites fit it always.
    if (refit || widest + valueCellMargin > massTableWidget->columnWidth(1))
        fitValueColumn();
}

// Unlike in updateMTableIntensityColumn(), end is included. In modes 1 and 2 the positions go
// through massRowMap; in the others they are the rows themselves.
void MassTablePanel::paintMTableIntensityColumnText(int start, int end, const QColor &color)
{
    const bool spectrum = scanMode == 1 || scanMode == 2;
    const QSignalBlocker blocker(massTableWidget);
    for (int i = start; i <= end; ++i) {
        int row = i;
        if (spectrum) {
            if (i < 0 || i >= massRowMap.size()) {
                qCritical() << "Internal error -"
                            << "MassTablePanel::paintMTableIntensityColumnText" << start << end << i
                            << massRowMap.size();
                break;
            }
            row = massRowMap.rowOf(i);
        }
        if (QTableWidgetItem *item = massTableWidget->item(row, 1))
            item->setForeground(color);
    }
}

void MassTablePanel::rewritePvstValueColumn()
{
    auto *pvst = qobject_cast<PvstStepData *>(stepData);
    if (!pvst)
        return;
    {
        const QSignalBlocker blocker(massTableWidget);
        // Both counts limit the loop, because the step's series and the rows agree only after a
        // rebuild.
        for (int i = 0; i < pvst->massSeriesCount() && i < massTableWidget->rowCount(); ++i) {
            const QList<double> &values = pvst->massSeries(i)->values;
            // A series without values leaves its cell untouched.
            if (values.isEmpty())
                continue;
            // A negative index means that no scan is chosen and the newest value is shown. With
            // five values, index 2 shows the third one, while index 7 lies past the end and shows
            // the last.
            const bool latest = selectedScanIndex < 0 || selectedScanIndex >= values.size();
            const double v = latest ? values.last() : values.at(selectedScanIndex);
            setValueCell(i, v * rowFactor(i));
        }
    }
    fitValueColumn();
}

// Greys the old spectrum but leaves its numbers readable. With shownCount at 0 the next refresh()
// starts at the first mass and gives each rewritten row its normal colour back. An empty map gives
// the range 0 to -1, which paints nothing.
void MassTablePanel::markIntensitiesStale()
{
    if (scanMode != 1 && scanMode != 2)
        return;
    shownCount = 0;
    paintMTableIntensityColumnText(
        0, massRowMap.size() - 1,
        massTableWidget->palette().color(QPalette::Disabled, QPalette::Text));
}

// Goes back to following the newest scan and fits header and rows to the step. With clearValues
// false, spectrum rows that buildMassRows() could keep still show their numbers.
void MassTablePanel::reset(bool clearValues)
{
    shownCount = 0;
    selectedScanIndex = -1;
    setValueHeader();
    buildMassRows();
    rebuildSsRows();
    // The step's names may have changed (a P-vs-T step's gases): they get
    // their room as names read from a file do.
    fitColumns(massTableWidget);
    if (!clearValues)
        return;
    for (QTableWidget *table : {massTableWidget, ssTableWidget}) {
        const QSignalBlocker blocker(table);
        for (int row = 0; row < table->rowCount(); ++row) {
            if (QTableWidgetItem *item = table->item(row, 1)) {
                item->setText(QString());
                // Clearing the text alone would leave the old number to the export; an invalid
                // variant makes massSectionLines() skip the row.
                item->setData(ValueRole, QVariant());
            }
        }
    }
}

// A null or invalid time removes the start time. The label is not redrawn here; the next
// showTime() uses the new value.
void MassTablePanel::setStartTime(const QDateTime *time)
{
    if (!time || !time->isValid())
        startTime.reset();
    else
        startTime = time->toLocalTime();
}

void MassTablePanel::refresh()
{
    // A negative time makes timeText() keep the last one, so a step without data yet does not
    // change the label's time.
    double time = -1.0;
    if (auto *spectrum = qobject_cast<SpectrumStepData *>(stepData)) {
        const int count = int(spectrum->integerMassValues().size());
        // During a scan only the masses added since the last call are written. If 30 were shown
        // and 33 are there now, positions 30 to 32 are filled.
        updateMTableIntensityColumn(shownCount, count);
        shownCount = count;
        // The auxiliary values wait until the spectrum is complete, that is until each of its
        // masses has a value.
        if (count == spectrum->masses().size())
            updateSsValues(-1);
        const QList<double> &times = spectrum->derivedData().times;
        time = times.isEmpty() ? 0.0 : times.last();
    } else if ((scanMode == 3 || scanMode == 4) && stepData && stepData->cycleCount() > 0) {
        // Series steps show the time of the newest cycle, and their whole column is rewritten each
        // time. Mode 4 leaves the auxiliary values alone.
        time = stepData->timeAt(stepData->cycleCount() - 1);
        rewritePvstValueColumn();
        if (scanMode == 3)
            updateSsValues(-1);
    }
    showTime(time);
}

void MassTablePanel::onScanSelected(int scanIndex)
{
    // Must be stored before the rewrite below, which reads the index to pick the value of each
    // series.
    selectedScanIndex = scanIndex;
    double time = 0.0;
    if (auto *spectrum = qobject_cast<SpectrumStepData *>(stepData)) {
        updateMTableIntensityColumn(0, int(spectrum->integerMassValues().size()), true);
        time = spectrum->timeAt(scanIndex);
    } else if (stepData) {
        rewritePvstValueColumn();
        time = stepData->timeAt(scanIndex);
    }
    updateSsValues(scanIndex);
    // timeText() takes a negative time as a request to repeat the last one, so it is raised to 0
    // here.
    showTime(qMax(0.0, time));
}

void MassTablePanel::onDataUnitChanged(int, int)
{
    {
        // The texts are emptied first, so that a cell the rewrite below does not reach shows
        // nothing instead of a figure in the old unit.
        const QSignalBlocker blocker(massTableWidget);
        for (int row = 0; row < massTableWidget->rowCount(); ++row) {
            if (QTableWidgetItem *item = massTableWidget->item(row, 1))
                item->setText(QString());
        }
    }
    setValueHeader();
    if (scanMode == 1 || scanMode == 2)
        updateMTableIntensityColumn(0, shownCount, true);
    else
        rewritePvstValueColumn();
    if (scanMode == 4)
        return;
    // The name goes into both the map and the cell, because the export uses the map to decide on
    // its rows and the table shows the cell.
    ssNames[AuxSignal_TotalPressure] = totalPressureName();
    if (QTableWidgetItem *item = ssItemById(AuxSignal_TotalPressure, 0))
        item->setText(ssNames.value(AuxSignal_TotalPressure));
    updateSsValues(-1);
}

// The leak rate is tested last and wins over the ion current. massSectionLines() makes the same
// choice for the report, so a new case has to be added in both places.
void MassTablePanel::setValueHeader()
{
    QString header = tr("Partial\nPressure");
    if (stepData && stepData->dataUnit() == 4)
        header = tr("Ion Current");
    if (scanMode == 4 && stepData) {
        auto *multi = qobject_cast<MultiMassCfg *>(stepData->cfg());
        if (multi && multi->leakUnit() == 1)
            header = tr("Leak Rate");
    }
    if (QTableWidgetItem *item = massTableWidget->horizontalHeaderItem(1))
        item->setText(header);
    else
        massTableWidget->setHorizontalHeaderItem(1, new QTableWidgetItem(header));
}

// Remembers the last time that was not negative, and a negative argument formats that one again.
// After showTime(12.5), a call with -1 still stands for 12.5 seconds.
QString MassTablePanel::timeText(double seconds)
{
    if (seconds >= 0)
        rememberedTime = seconds;
    const double t = rememberedTime;
    if (timeFormatValue == 2) {
        // Without a start time no date can be given; the empty text becomes N/A in showTime().
        if (!startTime || !startTime->isValid())
            return QString();
        // The seconds are added as whole milliseconds: 12.5 becomes 12500, and a start at 10:00:00
        // shows 10:00:12. The line break keeps the label narrow, and exportTimeText() takes it out
        // again.
        return startTime->addMSecs(qint64(t * 1000.0))
            .toString(QStringLiteral("yyyy-MM-dd\nhh:mm:ss"));
    }
    return TimeUtility::elapsedTableText(t);
}

void MassTablePanel::showTime(double seconds)
{
    const QString text = timeText(seconds);
    timeLabelWidget->setText(text.isEmpty() ? labelPrefix + QStringLiteral("N/A")
                                            : labelPrefix + text);
}

// Formats other than 1 and 2 are ignored, and the label is then redrawn as before. A valid one is
// also stored in the view's configuration, if there is one. The -1 shows the remembered time in
// the new form.
void MassTablePanel::setTimeFormat(int format)
{
    if (format == 1 || format == 2) {
        timeFormatValue = format;
        if (viewCfg)
            viewCfg->setTimeFormat(format);
    }
    showTime(-1);
}
