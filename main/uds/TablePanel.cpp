/*
 * Builds the panel's widgets and supplies the default behaviour that subclasses extend through
 * virtual hooks. A click on a name cell or a call to setItemChecked ends in emitSelection, which
 * turns the check state into one of two signals. Copying and exporting both gather their text
 * through collectExportLines, which adds nothing here. The time line goes through formatTime,
 * which reads and writes one time shared by all panels, so a reset or a new time in one panel
 * changes what the others show at their next rendering.
 */
#include "TablePanel.h"

#include "foundation/TableWidths.h"
#include "scan/ViewFileManager.h"

#include "ColorUtility.h"
#include "PlotDefaults.h"
#include "TimeUtility.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// The time last shown by any panel, in seconds since the run's start; a
// re-render of any panel shows it.
double latestTime = 0.0;

} // namespace

TablePanel::TablePanel(QWidget *parent)
    : QScrollArea(parent)
{
    m_timePrefix = tr("Time: ");

    // Created without a parent: the splitter adopts it below, and the scroll area in turn adopts
    // the splitter.
    auto *content = new QWidget;
    m_timeLabel = new QLabel(tr("Time: N/A"), content);
    m_timeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QFont bold = m_timeLabel->font();
    bold.setWeight(QFont::Bold);
    m_timeLabel->setFont(bold);

    m_titleLabel = new QLabel(content);
    m_titleLabel->hide();

    m_table = new QTableWidget(0, 2, content);
    m_table->setFrameShape(QFrame::Box);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    // A number broken over two lines reads as two numbers: a value too wide
    // for its column is shortened instead.
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(16);

    m_controlArea = new QWidget(content);
    m_controlArea->hide();

    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_timeLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_table);
    layout->addWidget(m_controlArea);

    auto *spare = new QFrame;
    spare->hide();
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(content);
    splitter->addWidget(spare);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, true);
    splitter->setContentsMargins(0, 12, 4, 0);
    // Gives the content the whole height and the hidden spare frame none.
    splitter->setSizes({INT_MAX, 0});
    splitter->setHandleWidth(0);

    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(splitter);

    m_table->installEventFilter(this);
    fitColumns();

    m_copyAction = new QAction(QIcon(QStringLiteral(":images/clipboard.png")),
                               tr("Copy Data to Clipboard"), this);
    m_copyAction->setObjectName(QStringLiteral("copyToClipboardAction"));
    // The slot is virtual, so a subclass's override runs although the base method is named here.
    connect(m_copyAction, &QAction::triggered, this, &TablePanel::copyToClipboard);
    m_exportAction = new QAction(QIcon(QStringLiteral(":images/file.png")),
                                 tr("Export Data to File..."), this);
    m_exportAction->setObjectName(QStringLiteral("exportToFileAction"));
    connect(m_exportAction, &QAction::triggered, this, &TablePanel::exportToFile);

    connect(m_table, &QTableWidget::itemClicked, this, &TablePanel::onItemClicked);
}

TablePanel::~TablePanel()
{
    qDebug() << "Delete" << this;
}

void TablePanel::setTimeFormat(int format)
{
    if (format == m_timeFormat)
        return;
    m_timeFormat = format;
    // The negative argument makes formatTime render the shared time again without replacing it.
    m_timeLabel->setText(formatTime(-1));
}

void TablePanel::setStartTime(const QDateTime *time)
{
    // Clearing first means that a null or invalid time leaves no start time. The label keeps its
    // text until it is next rendered.
    m_startTime.reset();
    if (time && time->isValid())
        m_startTime = std::make_unique<QDateTime>(time->toLocalTime());
}

void TablePanel::setTimeText(const QString &text)
{
    m_timeLabel->setText(text);
}

QString TablePanel::timeText() const
{
    return m_timeLabel->text();
}

QString TablePanel::title() const
{
    return m_titleLabel->text();
}

void TablePanel::setTitle(const QString &text)
{
    m_titleLabel->setText(text);
    m_titleLabel->setVisible(!text.isEmpty());
}

QSize TablePanel::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    const QMargins margins = widget()->contentsMargins();
    // The scroll area's widget is the splitter, whose side margins are 0 and 4: columns of 200
    // pixels ask for 204 with no frame.
    return QSize(std::max(base.width(), fullColumnsWidth(m_table) + margins.left()
                                            + margins.right() + 2 * frameWidth()),
                 base.height());
}

void TablePanel::hideTimeLabel()
{
    m_timeLabel->hide();
}

void TablePanel::fitColumns()
{
    QHeaderView *header = m_table->horizontalHeader();
    // Stretching is off while the columns are measured, so that the last one takes the width of
    // its contents; switched on again, it fills the room that is left.
    header->setStretchLastSection(false);
    m_table->resizeColumnsToContents();
    header->setStretchLastSection(true);
}

int TablePanel::firstFreeRow()
{
    const int rows = m_table->rowCount();
    // The last row is a spare and is not examined. With five rows of which the first four are
    // named, the table grows to six and row 4 is returned, which leaves row 5 as the new spare.
    for (int row = 0; row < rows - 1; ++row) {
        const QTableWidgetItem *name = m_table->item(row, 0);
        if (!name || name->text().isEmpty())
            return row;
    }
    m_table->setRowCount(rows + 1);
    return rows - 1;
}

// Virtual operations

void TablePanel::reset(bool rebuild)
{
    // Must precede formatTime: without a start time the local format yields "N/A" rather than the
    // old run's start.
    m_startTime.reset();
    m_timeLabel->setText(formatTime(0));
    if (rebuild) {
        rebuildRows();
        return;
    }
    // Without a rebuild the names and their check marks stay, and only the shown values are
    // emptied.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (QTableWidgetItem *value = m_table->item(row, 1)) {
            value->setText(QString());
            value->setIcon(QIcon());
        }
    }
}

void TablePanel::updateLatestOf(int)
{
}

void TablePanel::showLatest()
{
}

QTableWidgetItem *TablePanel::itemById(int id) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *name = m_table->item(row, 0);
        // An unset role converts to 0, so without the validity test a row that has no id would be
        // found as signal 0.
        if (name && name->data(IdRole).isValid() && name->data(IdRole).toInt() == id)
            return name;
    }
    return nullptr;
}

void TablePanel::setItemChecked(int id, bool checked)
{
    if (QTableWidgetItem *item = itemById(id)) {
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        // Setting the check state in code raises no itemClicked, so the selection is announced
        // here.
        emitSelection(id, checked);
    }
}

void TablePanel::updateDataAt(int, int)
{
}

void TablePanel::updateDataAt(int)
{
}

void TablePanel::addContextActions(QMenu &)
{
}

void TablePanel::rebuildRows()
{
}

QString TablePanel::formatTime(double seconds)
{
    // Zero counts as a time and is stored; a negative value means "keep the last one".
    if (seconds >= 0)
        latestTime = seconds;
    QString text;
    if (m_timeFormat == SW::TimeFormat_Local) {
        if (m_startTime && m_startTime->isValid())
            text = m_startTime->addMSecs(qint64(latestTime * 1000.0))
                       .toString(QStringLiteral("yyyy-MM-dd\nhh:mm:ss"));
    } else {
        text = TimeUtility::elapsedTableText(latestTime);
    }
    return m_timePrefix + (text.isEmpty() ? QStringLiteral("N/A") : text);
}

void TablePanel::collectExportLines(QStringList &)
{
}

QColor TablePanel::nextCurveColor()
{
    // The first call gives the default chart colour, and each later one the complement of the
    // colour given before.
    m_lastCurveColor = m_lastCurveColor.isValid()
        ? ColorUtility::getComplementColor(m_lastCurveColor)
        : PlotDefault::ChartColor;
    return m_lastCurveColor;
}

void TablePanel::emitSelection(int id, bool checked)
{
    if (checked)
        Q_EMIT itemChecked(id);
    else
        Q_EMIT itemUnchecked(id);
}

void TablePanel::copyToClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    QStringList lines;
    collectExportLines(lines);
    clipboard->setText(lines.join(QStringLiteral("\r\n")));
}

void TablePanel::exportToFile()
{
    QStringList lines;
    collectExportLines(lines);
    ViewFileManager::exportTextData(this, lines);
}

void TablePanel::onItemClicked(QTableWidgetItem *item)
{
    if (!item || item->tableWidget() != m_table || item->column() != 0)
        return;
    // The view has already toggled the box when it reports the click. A click beside the box also
    // comes here and repeats the unchanged state.
    emitSelection(item->data(IdRole).toInt(), item->checkState() == Qt::Checked);
}

// Events

bool TablePanel::eventFilter(QObject *watched, QEvent *event)
{
    // Space would toggle the current row's check box without a mouse click, so onItemClicked would
    // not run and listeners would miss the change.
    if (watched == m_table && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space)
        return true;
    return QScrollArea::eventFilter(watched, event);
}

void TablePanel::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    Q_EMIT resized();
}

void TablePanel::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("contextMenu"));
    menu.setToolTipsVisible(true);
    const QPoint inTable = m_table->mapFromGlobal(event->globalPos());
    // The position is relative to the table: with a header 20 pixels high, y = 19 opens no menu
    // and y = 20 does.
    if (!m_table->rect().contains(inTable) || inTable.y() < m_table->horizontalHeader()->height())
        return;
    menu.addAction(m_copyAction);
    menu.addAction(m_exportAction);
    addContextActions(menu);
    menu.exec(event->globalPos());
}
