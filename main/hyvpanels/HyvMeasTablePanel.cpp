/*
 * Shows one sample of the measurement history as a two-column table, and writes the same rows as
 * text for the clipboard or a file. Rows are built from the model family's ids; each item carries
 * its id in MeasIdRole, and the value items keep the unrounded number in ValueRole, which the text
 * output reads. New samples arrive through showLatest(), chosen ones through updateDataAt(), and
 * both end in showValue() for each row. The displayed index is remembered so that a pressure unit
 * change can read the same sample again. The history may be null; the methods that use it check
 * first.
 */
#include "HyvMeasTablePanel.h"

#include "HyvMeasData.h"
#include "HyvMeasIds.h"
#include "HyvTextExport.h"

#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/PrefRecords.h"
#include "foundation/TableWidths.h"
#include "hyv/HyvCommandSet.h"
#include "scan/ViewFileManager.h"

#include "NumberText.h"
#include "TimeUtility.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Turbo pump speed (2200) and current (2300) are in neither list, so their rows get no check box.
bool isPlottable(int measId)
{
    return hyvPressureMeasIds.contains(measId) || hyvTemperatureMeasIds.contains(measId);
}

// Only these two temperatures treat a reading of 255 as an unconnected sensor; any other id shows
// 255 as a number.
bool showsNotConnected(int measId)
{
    return measId == 2130 || measId == 2140;
}
} // namespace

// Builds the widgets first, then the rows, and connects the signals last. The first rows use the
// default model family; another family needs setModelFamily() and then resetRows(true).
HyvMeasTablePanel::HyvMeasTablePanel(HyvMeasData *history, Preferences *preferences,
                                     QWidget *parent)
    : QScrollArea(parent)
    , m_history(history)
    , m_preferences(preferences)
    , m_timePrefix(tr("Time: "))
{
    m_heading = new QLabel(m_timePrefix + tr("N/A"));
    QFont font = m_heading->font();
    font.setWeight(QFont::Bold);
    m_heading->setFont(font);
    m_heading->setAlignment(Qt::AlignCenter);

    m_table = new QTableWidget;
    m_table->setObjectName(QStringLiteral("hyvMeasTable"));
    m_table->setFrameShape(QFrame::Box);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({tr("Component"), tr("Value")});
    // A number is never broken over two lines; too wide, it is shortened.
    m_table->setWordWrap(false);
    m_table->setRowCount(0);
    m_table->verticalHeader()->hide();
    // Fixed stops the user from dragging row heights; code can still set them, as rebuildRows()
    // does.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(16);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *top = new QWidget;
    auto *box = new QVBoxLayout(top);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_heading, 0, Qt::AlignHCenter);
    box->addWidget(m_table);
    auto *bottom = new QFrame;
    bottom->hide();
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    splitter->setCollapsible(0, false);
    splitter->setHandleWidth(0);
    splitter->setContentsMargins(0, 12, 4, 0);
    splitter->setStretchFactor(0, 1);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(splitter);

    m_heading->setText(timeText(0.0));
    // Lets eventFilter() see the table's key presses before the table does.
    m_table->installEventFilter(this);

    rebuildRows();
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_copyAct = new QAction(tr("Copy Data to Clipboard"), this);
    connect(m_copyAct, &QAction::triggered, this, &HyvMeasTablePanel::copyToClipboard);
    m_exportAct = new QAction(tr("Export Data to File..."), this);
    connect(m_exportAct, &QAction::triggered, this, &HyvMeasTablePanel::exportToFile);

    connect(m_table, &QTableWidget::itemClicked, this, &HyvMeasTablePanel::onItemClicked);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("contextMenu"));
        // popup() returns at once, so the menu has to delete itself when it closes. The two
        // actions belong to the panel and outlive it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(m_copyAct);
        menu->addAction(m_exportAct);
        // A scroll area reports the position in viewport coordinates, so it is mapped from the
        // viewport and not from the table.
        menu->popup(m_table->viewport()->mapToGlobal(pos));
    });
    if (m_history)
        connect(m_history, &HyvMeasData::pressureUnitChanged, this,
                &HyvMeasTablePanel::onPressureUnitChanged);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::HyvMeasTable);
    HelpMapper::setHelpId(m_table, HelpMapper::HelpId::HyvMeasTable);
}

// The table is still alive here, because child widgets are deleted later, in the base class
// destructor.
HyvMeasTablePanel::~HyvMeasTablePanel()
{
    HelpMapper::removeHelpId(m_table);
    HelpMapper::removeHelpId(this);
}

// The space key would toggle the current check box without an itemClicked signal, so no
// itemChecked or itemUnchecked would follow and the box would disagree with the plotted curves.
// Returning true swallows the key; everything else passes on.
bool HyvMeasTablePanel::eventFilter(QObject *watched, QEvent *event)
{
    // Check boxes change only by mouse.
    if (watched == m_table && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space)
        return true;
    return QScrollArea::eventFilter(watched, event);
}

// Adds the splitter's side margins, 0 on the left and 4 on the right, to the width of the columns:
// columns needing 200 pixels give a minimum of 204, unless the base hint is wider. Before
// setWidget() there is no inner widget and the margins count as 0.
QSize HyvMeasTablePanel::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    const QMargins margins = widget() ? widget()->contentsMargins() : QMargins();
    return QSize(
        std::max(base.width(), fullColumnsWidth(m_table) + margins.left() + margins.right()),
        base.height());
}

// The names' column follows its texts, the values' column (the stretched
// last one) the values as they arrive; the splitter then gives the panel
// the width they need.
void HyvMeasTablePanel::fitColumnsToTexts()
{
    m_table->resizeColumnToContents(0);
    // Makes the surrounding layout ask for minimumSizeHint() again, which depends on the column
    // texts.
    updateGeometry();
}

void HyvMeasTablePanel::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    Q_EMIT resized();
}

// Any id that is neither a pressure, a temperature nor 2200 falls through to the current unit, so
// a new kind of measurement needs its own case here.
QString HyvMeasTablePanel::unitText(int measId) const
{
    if (hyvPressureMeasIds.contains(measId))
        return m_history ? m_history->pressureUnitText() : QString();
    if (hyvTemperatureMeasIds.contains(measId))
        return hyvDegreeUnitText;
    return measId == 2200 ? hyvSpeedUnitText : hyvCurrentUnitText;
}

// Replaces all items, so check marks and shown values are lost, and no itemUnchecked is sent for
// boxes that were checked. The ids come from m_modelFamily as it is at the time of the call.
void HyvMeasTablePanel::rebuildRows()
{
    {
        const QSignalBlocker blocker(m_table);
        m_table->clearContents();
        const QList<int> ids = HyvCommandSet::measIds(m_modelFamily);
        m_table->setRowCount(int(ids.size()));
        for (int row = 0; row < ids.size(); ++row) {
            const int id = ids.at(row);
            auto *name = new QTableWidgetItem(
                QStringLiteral("%1 (%2)").arg(hyvMeasNames.value(id), unitText(id)));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // The flag and the check state go together: the state makes the box appear, the flag
            // lets the mouse change it.
            if (isPlottable(id))
                flags |= Qt::ItemIsUserCheckable;
            name->setFlags(flags);
            name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            name->setData(MeasIdRole, id);
            if (isPlottable(id))
                name->setCheckState(Qt::Unchecked);
            auto *value = new QTableWidgetItem;
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            value->setTextAlignment(Qt::AlignCenter);
            value->setData(MeasIdRole, id);
            m_table->setItem(row, 0, name);
            m_table->setItem(row, 1, value);
        }
    }
    fitColumnsToTexts();
    // Row heights are fitted on the next pass of the event loop. With the table as context object,
    // the call is dropped if the table is deleted before then.
    QTimer::singleShot(0, m_table, [table = m_table] { table->resizeRowsToContents(); });
}

// Forgets the shown sample and the start time, so the next showLatest() takes the start time of
// the new history. Without a rebuild the rows and their check marks stay and only the values are
// emptied; a changed model family needs the rebuild.
void HyvMeasTablePanel::resetRows(bool rebuild)
{
    m_displayedIndex = -1;
    m_localStartTime = QDateTime();
    if (rebuild) {
        rebuildRows();
        return;
    }
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (QTableWidgetItem *value = m_table->item(row, 1)) {
            value->setText(QString());
            value->setData(ValueRole, QVariant());
            value->setToolTip(QString());
        }
    }
}

// Runs after the view has handled the click, so checkState() is already the new state. A click on
// the name beside the box also arrives here and sends the unchanged state again, so receivers must
// accept repeats.
void HyvMeasTablePanel::onItemClicked(QTableWidgetItem *item)
{
    if (!item || item->column() != 0)
        return;
    const int id = item->data(MeasIdRole).toInt();
    if (item->checkState() == Qt::Checked)
        Q_EMIT itemChecked(id);
    else
        Q_EMIT itemUnchecked(id);
}

// Setting the state in code causes no itemClicked, so the signal is sent here by hand. It goes out
// even if no row holds the id.
void HyvMeasTablePanel::setMeasItemChecked(int measId, bool checked)
{
    if (!isPlottable(measId))
        return;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *item = m_table->item(row, 0);
        if (item && item->data(MeasIdRole).toInt() == measId) {
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            break;
        }
    }
    if (checked)
        Q_EMIT itemChecked(measId);
    else
        Q_EMIT itemUnchecked(measId);
}

// The start time is converted to local time once and kept until resetRows(), not read again for
// every sample.
void HyvMeasTablePanel::showLatest()
{
    if (!m_history || m_history->sampleCount() == 0)
        return;
    if (!m_localStartTime.isValid())
        m_localStartTime = m_history->startTime().toLocalTime();
    updateDataAt(m_history->sampleCount() - 1);
}

// Shows three significant digits but stores the full number in ValueRole. An unconnected sensor
// reads "N/C" in the cell, while ValueRole still holds the 255 that the text output will write. A
// missing value clears text, number and tool tip, so nothing stays from the previous sample.
void HyvMeasTablePanel::showValue(int row, double value)
{
    QTableWidgetItem *item = m_table->item(row, 1);
    if (!item)
        return;
    const int id = item->data(MeasIdRole).toInt();
    QString tip;
    if (isHyvMissingValue(value)) {
        // The family has no value for it in this sample.
        item->setText(QString());
        item->setData(ValueRole, QVariant());
    } else {
        QString text = NumberText::format(value, 'g', 3);
        if (showsNotConnected(id) && isHyvNotConnected(value)) {
            text = QStringLiteral("N/C");
            tip = tr("Not Connected");
        }
        item->setText(text);
        item->setData(ValueRole, value);
    }
    item->setToolTip(tip);
}

// An index out of range changes nothing. A negative one is refused too, although the history
// itself would take it as the last sample.
void HyvMeasTablePanel::updateDataAt(int dataIndex)
{
    if (!m_history || dataIndex < 0 || dataIndex >= m_history->sampleCount())
        return;
    m_displayedIndex = dataIndex;
    m_heading->setText(timeText(m_history->timeAt(dataIndex)));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, 1);
        if (item)
            showValue(row, m_history->valueAt(item->data(MeasIdRole).toInt(), dataIndex));
    }
    fitColumnsToTexts();
}

// Remembers each non-negative time, so that a call with -1 can format the last one anew. For local
// time the seconds are added to the start time: 10:00:00 and 90.5 s give 90500 ms and show
// 10:01:30 on a second line below the date. Without a valid start time the result is "N/A".
QString HyvMeasTablePanel::timeText(double seconds)
{
    if (seconds >= 0.0)
        s_lastTime = seconds;
    else
        seconds = s_lastTime;
    QString text;
    if (m_timeFormat == TimeUtility::LocalDateTime) {
        if (m_localStartTime.isValid())
            text = m_localStartTime.addMSecs(qRound64(seconds * 1000.0))
                       .toString(QStringLiteral("yyyy-MM-dd\nhh:mm:ss"));
    } else {
        text = TimeUtility::elapsedTableText(seconds);
    }
    return m_timePrefix + (text.isEmpty() ? tr("N/A") : text);
}

void HyvMeasTablePanel::setTimeFormat(int format)
{
    if (format == m_timeFormat)
        return;
    m_timeFormat = format;
    // The negative time repeats the last one shown, now in the new format.
    m_heading->setText(timeText(-1.0));
}

// Swaps the unit inside the existing names instead of rebuilding the rows, which keeps the check
// marks. It relies on the "name (unit)" form made by rebuildRows(). The values are read again from
// the history, which holds them in its current unit.
void HyvMeasTablePanel::onPressureUnitChanged(PressureUnit oldUnit, PressureUnit newUnit)
{
    if (oldUnit == newUnit)
        return;
    const QString oldText = parenthesized(Pref::hyvPressureUnitNames.value(oldUnit));
    const QString newText = parenthesized(Pref::hyvPressureUnitNames.value(newUnit));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *name = m_table->item(row, 0);
        if (!name || !hyvPressureMeasIds.contains(name->data(MeasIdRole).toInt()))
            continue;
        QString text = name->text();
        text.replace(oldText, newText);
        name->setText(text);
        if (m_history && m_displayedIndex >= 0 && m_displayedIndex < m_history->sampleCount())
            showValue(row, m_history->valueAt(name->data(MeasIdRole).toInt(), m_displayedIndex));
    }
    fitColumnsToTexts();
}

// Writes the sample shown in the table, not the whole history. Numbers come from ValueRole with
// five significant digits: 1.23456e-06 is written as 1.2346e-06. A row without a value keeps its
// name and gets a blank value.
QStringList HyvMeasTablePanel::textLines() const
{
    QStringList lines;
    if (!m_history || m_history->hyvId().isEmpty())
        return lines;
    lines << textFileHeader();
    lines << tr("HYV ID, %1").arg(m_history->hyvId());
    lines << QString() << QString();
    QString heading = m_heading->text();
    // In local time format the heading has a line break after the date; it must become one line
    // for the underline of equal length below.
    heading.replace(QLatin1Char('\n'), QLatin1Char(' '));
    heading = tr("HYV Measurements (%1)").arg(heading);
    lines << heading << QString(heading.size(), QLatin1Char('-')) << QString();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *name = m_table->item(row, 0);
        if (!name || name->text().isEmpty())
            continue;
        const QTableWidgetItem *item = m_table->item(row, 1);
        const QVariant value = item ? item->data(ValueRole) : QVariant();
        const QString valueText
            = value.isValid() ? QString::number(value.toDouble(), 'g', 5) : QString();
        // Both columns are right-aligned to 25 characters: "Chamber (Torr)," has 15 and gets 10
        // spaces in front. Longer texts are not cut.
        lines
            << QStringLiteral("%1  %2").arg(name->text() + QLatin1Char(','), 25).arg(valueText, 25);
    }
    return lines;
}

void HyvMeasTablePanel::copyToClipboard()
{
    if (hasHyvTextToWrite(m_history, this))
        QApplication::clipboard()->setText(textLines().join(QStringLiteral("\r\n")));
}

void HyvMeasTablePanel::exportToFile()
{
    if (hasHyvTextToWrite(m_history, this))
        ViewFileManager::exportTextData(this, textLines());
}
