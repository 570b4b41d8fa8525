/*
 * Shows the signals of one group that share an alignment as rows of name and value, and lets the
 * user add, copy, edit, remove and move them. The group owns the truth: rows carry just the signal
 * id, and names, ticks and values are looked up through it. Edits change the configuration, have
 * the manager recompute the signal, refresh the row and then tell listeners by signal.
 * m_selectedIndex holds the cycle on show, with -1 standing for the latest. Editing is refused
 * while m_running is set.
 */
#include "UdsTablePanel.h"

#include "UdsCfg.h"
#include "UdsConfigDialog.h"
#include "UdsData.h"
#include "UdsDataManager.h"
#include "UdsTextExport.h"
#include "UdsVarDialog.h"

#include "scanplots/ScanPlotTables.h"

#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "foundation/TableWidths.h"
#include "foundation/ToolTipText.h"
#include "scan/ScanDataManager.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include "NumberText.h"
#include "foundation/Prompts.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

using UdsTextExport::FieldWidth;

QToolButton *makeButton(QWidget *parent, const char *icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setToolTip(tip);
    return button;
}

QAction *makeAction(QObject *parent, const QString &text, const char *icon, const QString &tip)
{
    auto *action = new QAction(QIcon(QLatin1String(icon)), text, parent);
    action->setToolTip(tip);
    return action;
}

QString rightPair(const QString &a, const QString &b)
{
    return QStringLiteral("%1  %2").arg(a, FieldWidth).arg(b, FieldWidth);
}

} // namespace

// Manager and group must not be null: the assert is gone in release builds and both are used
// unchecked from here on. Preferences may be missing, in which case the time format is left alone.
UdsTablePanel::UdsTablePanel(UdsDataManager *manager, UdsGroupData *group, int alignment,
                             QWidget *parent)
    : TablePanel(parent)
    , m_alignment(alignment)
    , m_manager(manager)
    , m_group(group)
{
    Q_ASSERT(manager && group);
    m_timeLabel->setText(formatTime(0));
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    // Blank rows for an empty group; fillRows sets its own count as soon as there are signals.
    m_table->setRowCount(3);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);

    m_addButton = makeButton(m_controlArea, ":images/add-dimgray.png", tr("Add a new signal"));
    m_duplicateButton = makeButton(m_controlArea, ":images/duplicate-dimgray.png",
                                   tr("Duplicate selected signal"));
    m_editButton
        = makeButton(m_controlArea, ":images/edit-dimgray.png", tr("Edit selected signal"));
    m_removeButton
        = makeButton(m_controlArea, ":images/minus-dimgray.png", tr("Remove selected signal"));
    m_refreshButton = makeButton(m_controlArea, ":images/refresh.png", tr("Refresh data"));
    auto *buttons = new QHBoxLayout(m_controlArea);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_refreshButton);
    buttons->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_duplicateButton);
    buttons->addWidget(m_editButton);
    buttons->addWidget(m_removeButton);
    m_controlArea->show();

    m_addAction = makeAction(this, tr("Add Signal..."), ":images/add-dimgray.png",
                             tr("Define and add a new signal"));
    m_duplicateAction = makeAction(this, tr("Duplicate Signal"), ":images/duplicate-dimgray.png",
                                   tr("Duplicate the selected signal"));
    m_editAction = makeAction(this, tr("Edit Signal..."), ":images/edit-dimgray.png",
                              tr("Edit the selected signal"));
    m_removeAction = makeAction(this, tr("Remove Signal"), ":images/minus-dimgray.png",
                                tr("Remove the selected signal"));
    m_moveAction = alignment == 1
        ? makeAction(this, tr("Move Signal to Right Y-Axis"), ":images/shift-down-dimgray.png",
                     tr("Move the selected signal to the other table"))
        : makeAction(this, tr("Move Signal to Left Y-Axis"), ":/images/shift-up-dimgray.png",
                     tr("Move the selected signal to the other table"));
    connect(m_addAction, &QAction::triggered, this, &UdsTablePanel::addSig);
    connect(m_duplicateAction, &QAction::triggered, this, &UdsTablePanel::duplicateSig);
    connect(m_editAction, &QAction::triggered, this, &UdsTablePanel::editSig);
    connect(m_removeAction, &QAction::triggered, this, &UdsTablePanel::removeSig);
    connect(m_moveAction, &QAction::triggered, this, &UdsTablePanel::moveSig);

    fillRows();
    fitRowLater();
    setStartTime(m_group->scanStartTime());
    m_preferences = m_manager->preferences();
    if (m_preferences)
        applyPreferences();
    fitColumns();
    limitNameColumn();

    connect(m_addButton, &QToolButton::clicked, this, &UdsTablePanel::addSig);
    connect(m_duplicateButton, &QToolButton::clicked, this, &UdsTablePanel::duplicateSig);
    connect(m_editButton, &QToolButton::clicked, this, &UdsTablePanel::editSig);
    connect(m_removeButton, &QToolButton::clicked, this, &UdsTablePanel::removeSig);
    connect(m_refreshButton, &QToolButton::clicked, this, &UdsTablePanel::refreshSigsData);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &UdsTablePanel::onTableDoubleClicked);
    if (m_preferences)
        connect(m_preferences, &Preferences::plotChanged, this, &UdsTablePanel::applyPreferences);

    // The dock draws the selected signals once it is connected.
    QTimer::singleShot(0, this, [this] {
        // Ticked and unticked signals are both announced, so a listener starts from the full
        // state. Rows without a name item are blank ones and have nothing to report.
        for (int row = 0; row < m_table->rowCount(); ++row) {
            const QTableWidgetItem *name = m_table->item(row, 0);
            if (!name)
                continue;
            const int id = name->data(IdRole).toInt();
            if (name->checkState() == Qt::Checked)
                Q_EMIT itemChecked(id);
            else
                Q_EMIT itemUnchecked(id);
        }
    });
    HelpMapper::setHelpId(this, HelpMapper::HelpId::Uds);
    HelpMapper::setHelpId(m_table, HelpMapper::HelpId::Uds);
}

UdsTablePanel::~UdsTablePanel()
{
    qDebug() << "Delete" << this;
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(m_table);
}

// Disabling the buttons is not enough, because double clicks and keys reach the editing slots
// directly; those slots test m_running themselves.
void UdsTablePanel::setRunning(bool running)
{
    m_running = running;
    for (QToolButton *button :
         {m_addButton, m_duplicateButton, m_editButton, m_removeButton, m_refreshButton})
        button->setEnabled(!running);
}

// Rows

void UdsTablePanel::fillRows()
{
    // Placing items makes the table emit change signals, which could pass for ticks by the user.
    // The block covers the widget alone, so its model still updates the view.
    const QSignalBlocker blocker(m_table);
    m_table->clearContents();
    const QList<int> ids = m_group->idsWithAlignment(m_alignment);
    // One blank row is kept below the signals as a place to add another: 3 signals give 4 rows.
    // With no signals the former number of rows stays.
    if (!ids.isEmpty())
        m_table->setRowCount(int(ids.size()) + 1);
    for (int i = 0; i < ids.size(); ++i) {
        const UdsCfg *cfg = m_group->cfg(ids.at(i));
        setRow(i, ids.at(i), cfg && cfg->selected ? Qt::Checked : Qt::Unchecked);
        // Signals read from a view report their errors here too.
        connect(m_group->data(ids.at(i)), &UdsData::error, this, &UdsTablePanel::showDataError,
                Qt::UniqueConnection);
    }
}

// The zero timer waits until control returns to the event loop, when pending changes to the rows
// are done. With the panel as its context, the call is dropped if the panel is deleted first. Row
// heights come last because wrapped text depends on the column width.
void UdsTablePanel::fitRowLater()
{
    QTimer::singleShot(0, this, [this] {
        m_table->resizeColumnToContents(0);
        limitNameColumn();
        m_table->resizeRowsToContents();
    });
}

void UdsTablePanel::fitRow(int row)
{
    m_table->resizeColumnToContents(0);
    limitNameColumn();
    m_table->resizeRowToContents(row);
}

// A name and unit read from a file may be longer than the editor takes: the
// column keeps to the room of the longest typed title and shows them cut
// short (whole in the tool tip), so that they never widen the dock and its
// window. The panel then asks for the width of both columns.
void UdsTablePanel::limitNameColumn()
{
    const int titleLength = UdsCfg::maxNameLength + UdsCfg::maxUnitLength + 3;
    // This can only narrow the column: with room for 200 pixels, a width of 350 becomes 200 while
    // 120 stays 120.
    m_table->setColumnWidth(
        0, std::min(m_table->columnWidth(0), nameColumnRoom(m_table, 0, titleLength)));
    updateGeometry();
}

// Puts fresh items in both cells, and the table deletes the ones they replace. The old value, its
// tool tip and any warning go with them, so callers follow up with updateDataAt to fill the value
// again. The id is stored in both columns because value updates search column 1 while selection
// and editing read column 0.
void UdsTablePanel::setRow(int row, int id, Qt::CheckState state)
{
    const UdsCfg *cfg = m_group->cfg(id);
    const QString text = cfg ? cfg->title() : QString();
    auto *name = new QTableWidgetItem(text);
    name->setToolTip(ToolTipText::readable(text));
    name->setCheckState(state);
    name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name->setData(IdRole, id);
    auto *value = new QTableWidgetItem;
    value->setTextAlignment(Qt::AlignCenter);
    value->setData(IdRole, id);
    // An expression kept unread shows why before any cycle reports it.
    if (const QString note = cfg ? cfg->exprNote() : QString(); !note.isEmpty()) {
        // The icon doubles as a flag: showValue leaves the tool tip alone while one is set, so the
        // note outlasts later values.
        value->setIcon(QIcon(QStringLiteral(":images/warning.png")));
        value->setToolTip(note);
    }
    m_table->setItem(row, 0, name);
    m_table->setItem(row, 1, value);
}

// The new value cells are blank until the next updateDataAt.
void UdsTablePanel::rebuildRows()
{
    fillRows();
    fitRowLater();
}

// Tells a signal row from a blank one. With no current row the index is -1, item() gives null and
// the answer is false.
bool UdsTablePanel::currentRowHasName() const
{
    const QTableWidgetItem *name = m_table->item(m_table->currentRow(), 0);
    return name && !name->text().isEmpty();
}

// 0 means that the row holds no signal; ids handed out by this panel start above 5000.
int UdsTablePanel::currentId() const
{
    const QTableWidgetItem *name = m_table->item(m_table->currentRow(), 0);
    return name ? name->data(IdRole).toInt() : 0;
}

// With no cycle chosen this is the newest one. An empty group yields -1, which updateDataAt turns
// away.
int UdsTablePanel::shownIndex() const
{
    return m_selectedIndex == -1 ? m_group->dataCount() - 1 : m_selectedIndex;
}

// The map is sorted by id, so its last key is the highest. Callers add 1: an empty group starts at
// 5001, and after 5007 comes 5008. The whole group is searched, not just this table, so that
// signals of both alignments get distinct ids.
int UdsTablePanel::lastSignalId() const
{
    const QMap<int, UdsData *> &all = m_group->signalMap();
    return all.isEmpty() ? 5000 : all.lastKey();
}

// Collects names across the whole group, so names used in the table of the other alignment are
// included.
QStringList UdsTablePanel::signalNames() const
{
    QStringList names;
    for (const UdsData *data : m_group->signalMap()) {
        if (data->cfg() && !data->cfg()->name.isEmpty())
            names << data->cfg()->name;
    }
    return names;
}

// Gathers what a signal expression may refer to, keyed by an id made from step and mass. Disabled
// steps and disabled gases are left out. Ids use the step index from 0 while the text counts from
// 1: a range of masses 1 to 3 in the first step gives three entries that begin with "Step 1".
void UdsTablePanel::linkableSources(QMap<int, QString> &sources) const
{
    const ScanDataManager *scanData = m_manager->scanDataManager();
    const QList<BaseCfg *> *cfgs = scanData ? scanData->followedCfgs() : nullptr;
    if (!cfgs || cfgs->isEmpty())
        return;
    // Ends up as the last enabled analog, histogram or pressure-versus-time step; a leak test does
    // not count. For analog, leak test, pressure versus time it is 2, and for analog then leak
    // test it is 0. If it stays -1, no auxiliary signals are offered.
    int auxStep = -1;
    for (int i = 0; i < cfgs->size(); ++i) {
        const BaseCfg *cfg = cfgs->at(i);
        if (!cfg || cfg->isDisabled())
            continue;
        const int mode = cfg->mode();
        if (mode == ScanMode_Analog || mode == ScanMode_Histogram) {
            if (const auto *range = qobject_cast<const MassRangeCfg *>(cfg)) {
                for (int m = range->startMass(); m <= range->stopMass(); ++m)
                    sources.insert(udsLinkedId(i, m),
                                   tr("Step %1-%2-Mass %3").arg(i + 1).arg(cfg->modeName()).arg(m));
            }
        } else if (mode == ScanMode_PressureVsTime || mode == ScanMode_LeakTest) {
            if (const auto *multi = qobject_cast<const MultiMassCfg *>(cfg)) {
                for (const SingleMassCfg *entry : multi->gases()) {
                    if (!entry->isDisabled())
                        sources.insert(udsLinkedId(i, entry->mass()),
                                       QStringLiteral("Step %1-%2-%3")
                                           .arg(i + 1)
                                           .arg(cfg->modeName(), entry->name()));
                }
            }
        }
        if (mode == ScanMode_Analog || mode == ScanMode_Histogram
            || mode == ScanMode_PressureVsTime)
            auxStep = i;
    }
    if (auxStep < 0)
        return;
    // Auxiliary signals are offered once, tied to that single step, which is why their text names
    // no step.
    for (int signal : AuxSignals::all())
        sources.insert(udsLinkedId(auxStep, signal), AuxSignals::name(signal));
}

// Editing

void UdsTablePanel::insertNewSignal(UdsCfg *cfg, int row)
{
    const int id = cfg->id;
    auto *data = new UdsData(cfg, nullptr);
    connect(data, &UdsData::error, this, &UdsTablePanel::showDataError);
    // The group must hold the signal first: the recompute, setRow and updateDataAt all look it up
    // by id.
    m_group->insertSignal(id, data);
    m_manager->recomputeSignal(m_group->id(), id);
    setRow(row, id, cfg->selected ? Qt::Checked : Qt::Unchecked);
    // Uses the cycle already on show, so the new row agrees with the rows around it.
    updateDataAt(id, shownIndex());
    fitRow(row);
}

void UdsTablePanel::addSig()
{
    if (m_running)
        return;
    QMap<int, QString> sources;
    linkableSources(sources);
    UdsConfigDialog dialog(sources, signalNames(), this);
    if (Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    const int row = firstFreeRow();
    auto *cfg = new UdsCfg;
    cfg->id = lastSignalId() + 1;
    cfg->name = dialog.name();
    cfg->unit = dialog.unit();
    // The signal joins the axis this table stands for, which is also what makes fillRows find it
    // here again.
    cfg->alignment = m_alignment;
    cfg->setMathExpr(dialog.mathExpr());
    for (UdsExprVar *var : dialog.exprVars())
        cfg->addExprVar(var);
    cfg->selected = true;
    const int id = cfg->id;
    insertNewSignal(cfg, row);
    if (cfg->selected)
        Q_EMIT itemChecked(id);
    Q_EMIT sigAdded(id);
    m_modified = true;
}

void UdsTablePanel::duplicateSig()
{
    if (m_running)
        return;
    if (!currentRowHasName()) {
        udsMessage(this, QMessageBox::Warning, tr("Duplicate Signal"),
                   tr("Please select a signal to duplicate."));
        return;
    }
    const UdsCfg *source = m_group->cfg(currentId());
    if (!source)
        return;
    auto *cfg = new UdsCfg(*source);
    // The id is the key in the group, so the copy needs one of its own to stand beside its source.
    cfg->id = lastSignalId() + 1;
    cfg->name = QStringLiteral("%1_copy").arg(source->name);
    const int id = cfg->id;
    insertNewSignal(cfg, firstFreeRow());
    if (cfg->selected)
        Q_EMIT itemChecked(id);
    m_modified = true;
}

void UdsTablePanel::editSig()
{
    if (m_running)
        return;
    if (!currentRowHasName()) {
        udsMessage(this, QMessageBox::Warning, tr("Edit Signal"),
                   tr("Please select a signal to edit."));
        return;
    }
    const int row = m_table->currentRow();
    // Kept because setRow replaces the item that holds the tick.
    const Qt::CheckState state = m_table->item(row, 0)->checkState();
    const int id = currentId();
    UdsCfg *cfg = m_group->cfg(id);
    if (!cfg)
        return;
    QMap<int, QString> sources;
    linkableSources(sources);
    QStringList names = signalNames();
    // The signal's own name is taken out, so that keeping it unchanged does not look like a clash
    // with another signal.
    names.removeOne(cfg->name);
    UdsConfigDialog dialog(sources, names, this);
    dialog.setName(cfg->name);
    dialog.setUnit(cfg->unit);
    dialog.setMathExpr(cfg->mathExpr());
    dialog.setExprVars(cfg->exprVars());
    if (Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    cfg->name = dialog.name();
    cfg->unit = dialog.unit();
    cfg->setMathExpr(dialog.mathExpr());
    // The old variables go first; otherwise the accepted set would be added to them instead of
    // replacing them.
    cfg->clearExprVars();
    for (UdsExprVar *var : dialog.exprVars())
        cfg->addExprVar(var);
    // Recomputed before the row is refreshed and sigEdited goes out, so both the table and the
    // listeners read values of the new expression.
    m_manager->recomputeSignal(m_group->id(), id);
    setRow(row, id, state);
    updateDataAt(id, shownIndex());
    fitRow(row);
    Q_EMIT sigEdited(id);
    m_modified = true;
}

void UdsTablePanel::removeSig()
{
    if (m_running || !currentRowHasName())
        return;
    // Read before the row goes, since the id is stored in its items.
    const int id = currentId();
    // From here on, errors of a signal about to be removed no longer reach this table.
    if (UdsData *data = m_group->data(id))
        disconnect(data, nullptr, this, nullptr);
    // The dock takes the curve off the plot before the values go.
    Q_EMIT sigRemoved(id);
    m_group->removeSignal(id);
    m_table->removeRow(m_table->currentRow());
    m_modified = true;
}

// Switches the alignment between 1 and 2 and drops the row here. The signal and its values stay in
// the group; whoever handles sigMoved has to show it in the other table, for which addExistingSig
// is the entry. The alignment changes before the signal goes out, so listeners already see the new
// side.
void UdsTablePanel::moveSig()
{
    if (m_running || !currentRowHasName())
        return;
    const int id = currentId();
    if (UdsCfg *cfg = m_group->cfg(id))
        cfg->alignment = m_alignment == 1 ? 2 : 1;
    m_table->removeRow(m_table->currentRow());
    Q_EMIT sigMoved(id);
    m_modified = true;
}

// Shows a signal the group already holds, so nothing is inserted or recomputed and the panel is
// not marked as modified. An unknown id is ignored.
void UdsTablePanel::addExistingSig(int id)
{
    const UdsCfg *cfg = m_group->cfg(id);
    if (!cfg)
        return;
    const int row = firstFreeRow();
    setRow(row, id, cfg->selected ? Qt::Checked : Qt::Unchecked);
    updateDataAt(id, shownIndex());
    fitRow(row);
}

void UdsTablePanel::refreshSigsData()
{
    if (m_running)
        return;
    for (int id : m_group->idsWithAlignment(m_alignment)) {
        // Recompute comes before the signal so that listeners fetch the new values. The table
        // itself is brought up to date once, after the loop.
        m_manager->recomputeSignal(m_group->id(), id);
        Q_EMIT sigDataRefreshed(id);
    }
    updateDataAt(shownIndex());
}

// A named row opens the editor and a blank one adds a signal. editSig works on the current row,
// which the click has already set to this one.
void UdsTablePanel::onTableDoubleClicked(int row, int)
{
    const QTableWidgetItem *name = m_table->item(row, 0);
    if (name && !name->text().isEmpty())
        editSig();
    else
        addSig();
}

bool UdsTablePanel::eventFilter(QObject *watched, QEvent *event)
{
    // Gives the keyboard the same choices as a double click, plus Delete, which removeSig ignores
    // on a blank row. The result comes from the base filter, so handling a key here does not by
    // itself stop it from reaching the table.
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (currentRowHasName())
                editSig();
            else
                addSig();
        } else if (key == Qt::Key_Delete) {
            removeSig();
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void UdsTablePanel::addContextActions(QMenu &menu)
{
    QAction *copy = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->objectName() == QLatin1String("copyToClipboardAction"))
            copy = action;
    }
    // The new actions land above the copy entry with a separator between them. If the menu has no
    // such entry, copy is null and Qt appends at the end instead.
    QAction *separator = menu.insertSeparator(copy);
    menu.insertActions(
        separator, {m_addAction, m_duplicateAction, m_editAction, m_removeAction, m_moveAction});
    // The actions belong to the panel and are reused for each menu, so their state is set afresh
    // from the current row.
    const bool named = currentRowHasName();
    m_addAction->setEnabled(!m_running);
    for (QAction *action : {m_duplicateAction, m_editAction, m_removeAction, m_moveAction})
        action->setEnabled(named && !m_running);
}

// Values

void UdsTablePanel::showValue(QTableWidgetItem *item, double value)
{
    const QString text = NumberText::format(value, 'g', 5);
    // A wider value than any shown so far asks for its room.
    const int width = m_table->fontMetrics().horizontalAdvance(text);
    // The mark is only raised here, so values that change between short and long do not make the
    // layout jump back and forth.
    if (width > m_widestValue) {
        m_widestValue = width;
        updateGeometry();
    }
    item->setText(text);
    // A warning icon means the tool tip holds an error text, which must not be overwritten by the
    // number.
    if (item->icon().isNull())
        item->setToolTip(text);
    // The number itself is kept because the cell shows fewer digits than the export: 1.234567 is
    // exported as 1.23457, which the five-digit text could not supply.
    item->setData(ValueRole, value);
}

// Shows one cycle in all rows and remembers it as the selected one. An index outside the data
// changes nothing, so the former cycle stays on show. The time is read from the first signal and
// stands for the whole table.
void UdsTablePanel::updateDataAt(int dataIndex)
{
    const QMap<int, UdsData *> &all = m_group->signalMap();
    if (all.isEmpty() || dataIndex < 0 || dataIndex >= m_group->dataCount())
        return;
    m_selectedIndex = dataIndex;
    m_timeLabel->setText(formatTime(all.first()->timeAt(dataIndex)));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *value = m_table->item(row, 1);
        if (value)
            showValue(value, m_group->value(value->data(IdRole).toInt(), dataIndex));
    }
}

// Refreshes a single row, yet moves the time label and the remembered cycle as well. Other rows
// keep their values, so a caller that goes to another cycle has to update each signal in turn.
void UdsTablePanel::updateDataAt(int id, int dataIndex)
{
    const UdsData *data = m_group->data(id);
    if (!data || dataIndex < 0 || dataIndex >= m_group->dataCount())
        return;
    m_selectedIndex = dataIndex;
    m_timeLabel->setText(formatTime(data->timeAt(dataIndex)));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *value = m_table->item(row, 1);
        // A missing id would read as 0, so validity is tested before the comparison.
        if (value && value->data(IdRole).isValid() && value->data(IdRole).toInt() == id) {
            showValue(value, m_group->value(id, dataIndex));
            return;
        }
    }
}

void UdsTablePanel::updateLatestOf(int id)
{
    const int n = m_group->dataCount();
    if (n <= 0)
        return;
    // The scan may not have had a start time when the panel was built, so it is fetched again as
    // long as none is set.
    if (!startTime())
        setStartTime(m_group->scanStartTime());
    updateDataAt(id, n - 1);
}

// Does for the whole table what updateLatestOf does for one signal. As updateDataAt stores the
// index, the cycle shown stays fixed until the next call, even if more data arrives.
void UdsTablePanel::showLatest()
{
    const int n = m_group->dataCount();
    if (n <= 0)
        return;
    if (!startTime())
        setStartTime(m_group->scanStartTime());
    updateDataAt(n - 1);
}

// Marks the signal's value cell. The icon and text remain while values keep coming in, until
// setRow builds new cells. A signal without a row here is passed over.
void UdsTablePanel::showDataError(int id, QString msg)
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *value = m_table->item(row, 1);
        if (value && value->data(IdRole).isValid() && value->data(IdRole).toInt() == id) {
            value->setIcon(QIcon(QStringLiteral(":images/warning.png")));
            value->setToolTip(msg);
            return;
        }
    }
}

// The choice is stored before the base class passes it on, so a listener that reads the
// configuration finds it up to date. reapplySelection later restores the ticks from the same flag.
void UdsTablePanel::emitSelection(int id, bool checked)
{
    if (UdsCfg *cfg = m_group->cfg(id))
        cfg->selected = checked;
    TablePanel::emitSelection(id, checked);
}

void UdsTablePanel::reapplySelection()
{
    for (int id : m_group->idsWithAlignment(m_alignment)) {
        QTableWidgetItem *name = itemById(id);
        if (!name)
            continue;
        const bool selected = m_group->cfg(id)->selected;
        // Setting a tick to the state it already has emits nothing, so the signals below are sent
        // by hand to reach listeners in that case too.
        name->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
        if (selected)
            Q_EMIT itemChecked(id);
        else
            Q_EMIT itemUnchecked(id);
    }
}

void UdsTablePanel::reset(bool rebuild)
{
    // Back to following the newest cycle; shownIndex depends on this mark.
    m_selectedIndex = -1;
    TablePanel::reset(rebuild);
    // A plain reset keeps the record of unsaved changes; only one that rebuilds the table clears
    // it.
    if (rebuild)
        m_modified = false;
}

// The time format follows the plot's as its user sets it; a preference OK
// that leaves the preferred format as it was leaves the table's too.
void UdsTablePanel::applyPreferences()
{
    if (m_preferences && m_followedTimeFormat.follow(m_preferences->plot.timeFormat))
        setTimeFormat(m_preferences->plot.timeFormat);
}

// View and export

void UdsTablePanel::toJson(QJsonObject &json) const
{
    // Only the kind and the side of the table are written; the signal definitions are not part of
    // this object.
    json.insert(QStringLiteral("rtti"), int(Rtti));
    json.insert(QStringLiteral("alignment"), m_alignment);
}

void UdsTablePanel::fromJson(const QJsonObject &json)
{
    // Any value other than 2 counts as 1, so 0, 3 or a text all give the left side. Without the
    // key the present alignment stays. The rows are not refilled here; rebuildRows does that for
    // the new alignment.
    if (json.contains(QStringLiteral("alignment")))
        m_alignment = json.value(QStringLiteral("alignment")).toInt() == 2 ? 2 : 1;
    m_modified = false;
}

QStringList UdsTablePanel::exportLines()
{
    QStringList lines;
    collectExportLines(lines);
    return lines;
}

// Writes the definitions first, then the title with the time on show, then a name and value line
// per row, all in table order. A group without signals adds no lines at all.
void UdsTablePanel::collectExportLines(QStringList &lines)
{
    if (m_group->signalMap().isEmpty())
        return;
    UdsTextExport::appendDefinitionHead(lines);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *name = m_table->item(row, 0);
        // Blank rows come out as id 0 and are skipped.
        const int id = name ? name->data(IdRole).toInt() : 0;
        if (const UdsCfg *cfg = id > 0 ? m_group->cfg(id) : nullptr)
            lines << UdsTextExport::definitionLine(*cfg);
    }
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    QString timeLine = QStringLiteral("%1 (%2)").arg(title(), timeText());
    // Each white-space character is swapped for one blank, so a line break in the title cannot
    // split the line and the dashes below still match its length.
    timeLine.replace(whitespace, QStringLiteral(" "));
    lines << QString() << QString() << timeLine << QString(timeLine.size(), QLatin1Char('-'))
          << QString();
    lines << rightPair(QStringLiteral("Name,"), QStringLiteral("Value,"));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *name = m_table->item(row, 0);
        if (!name)
            continue;
        const QTableWidgetItem *value = m_table->item(row, 1);
        // Reads the stored number, not the cell text. A row that has not shown a value yet exports
        // an empty field.
        const QVariant shown = value ? value->data(ValueRole) : QVariant();
        const QString number
            = shown.isValid() ? QString::number(shown.toDouble(), 'g', 6) : QString();
        lines << rightPair(name->text() + QLatin1Char(','), number);
    }
}
