/*
 * Fills a table with the manager's gases, lightest principal mass first, and carries edits from
 * its cells back into those gases. updateRows rebuilds every row from the manager, and
 * applyChanges reads the factor and pressure cells, changes the gases and then asks for a new
 * calculation by signal. Both sides tie a row to its gas by the name stored in column 0, because
 * the sorted row order need not be the manager's order. Code that fills cells blocks the table's
 * signals, since itemChanged is what enables Apply. One fragments dialog at most is held, and it
 * is reused or replaced as other gases are chosen.
 */
#include "CompositionTable.h"

#include "AnalysisManager.h"
#include "GasFragmentsDialog.h"

#include "GasEditor.h"
#include "GasLibViewSupport.h"
#include "NumberText.h"
#include "PlotDefaults.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Prompts.h"
#include "foundation/SmallWidgets.h"
#include "foundation/TableWidths.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Two factors are the same when they differ by at most one part in 10^12.
bool differs(double a, double b)
{
    // Multiplying instead of dividing keeps zero harmless: 0 and 0 give 0 > 0, so they are the
    // same, while 0 and 5 give 5e12 > 0, so they differ. A NaN on either side makes the comparison
    // false and so counts as no difference; callers test for finite values themselves.
    return std::abs(a - b) * 1e12 > std::min(std::abs(a), std::abs(b));
}

// This is also the smallest step that three decimals can show, so a clamped factor reads 0.001 and
// not 0.000.
constexpr double MinSenFactor = 0.001;

// What Apply uses: a factor of at least MinSenFactor with the three decimals
// the table shows, and a partial pressure above 0.
const CellNumbers sensitivityFactors {MinSenFactor, std::numeric_limits<double>::max(), 3};
const CellNumbers partialPressures {0.0, std::numeric_limits<double>::max(), 1000, true};

} // namespace

CompositionTable::CompositionTable(AnalysisManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
{
    m_applyButton = new QPushButton(tr("Apply"), this);
    m_applyButton->setToolTip(tr("Apply adjustments to the table"));
    m_applyButton->setStatusTip(tr("Apply adjustments to the table"));
    // Starts disabled because there is nothing to apply yet; the itemChanged connection below
    // enables it, and applyChanges and disableApply switch it off again.
    m_applyButton->setEnabled(false);

    auto *reloadButton = new QToolButton(this);
    reloadButton->setText(tr("Reload"));
    reloadButton->setToolTip(tr("Reload gases from the Gas Library file"));
    reloadButton->setIcon(QIcon(QStringLiteral(":images/refresh.png")));
    reloadButton->setObjectName(QStringLiteral("reloadButton"));
    auto *editButton = new QToolButton(this);
    editButton->setText(tr("Edit"));
    editButton->setToolTip(tr("Edit the selected gas"));
    editButton->setIcon(QIcon(QStringLiteral(":images/edit-dimgray.png")));
    editButton->setObjectName(QStringLiteral("editButton"));
    for (QToolButton *button : {reloadButton, editButton}) {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
    }

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_applyButton);
    buttonRow->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Fixed));
    buttonRow->addWidget(reloadButton);
    buttonRow->addWidget(editButton);

    m_table = new QTableWidget(0, 4, this);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A number is never broken over two lines; too wide, it is shortened.
    m_table->setWordWrap(false);
    const QStringList labels {tr("Chemical\nName"), tr("Sensitivity\nFactor"),
                              tr("Computed\nPartial Pressure"), tr("Composition\n(%)")};
    const QStringList tips {tr("Chemical Name"), tr("Relative Sensitivity Factor"),
                            tr("Partial Pressure"), tr("Composition")};
    for (int col = 0; col < 4; ++col) {
        auto *item = new QTableWidgetItem(labels[col]);
        item->setToolTip(tips[col]);
        item->setTextAlignment(Qt::AlignCenter);
        m_table->setHorizontalHeaderItem(col, item);
    }
    // A factor or partial pressure that is no number Apply can use is
    // refused in a box when its editor closes, the cell keeping its number,
    // instead of standing in the cell unused or going in as another number.
    auto *numbers = new NumberTextDelegate(
        [](const QModelIndex &index) {
            // One delegate serves both columns, so the range has to be chosen by the column of the
            // cell being edited.
            return index.column() == 1 ? sensitivityFactors : partialPressures;
        },
        Qt::Horizontal, m_table);
    m_table->setItemDelegateForColumn(1, numbers);
    m_table->setItemDelegateForColumn(2, numbers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(16);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for every column: the composition is the one to read.
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    layout->addLayout(buttonRow);

    m_selectGasesAction = new QAction(QIcon(QStringLiteral(":images/gear-dimgray.png")),
                                      tr("Select Gases for Analysis..."), this);
    m_colorAction = new QAction(tr("Change Color..."), this);
    m_editAction = new QAction(tr("Edit Gas..."), this);
    m_fragmentsAction = new QAction(tr("Show Fragments"), this);

    connect(m_applyButton, &QPushButton::clicked, this, &CompositionTable::applyChanges);
    // Row heights are not adjusted on their own in Fixed mode, so they are fitted again whenever a
    // column changes its width.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, m_table,
            &QTableWidget::resizeRowsToContents);
    // minimumSizeHint depends on the column widths, so the surrounding layout must be told to ask
    // for it again.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this,
            &QWidget::updateGeometry);
    // Fires for typed edits and for items set by code alike, which is why updateRows and
    // applyChanges block the table's signals around their own writes.
    connect(m_table, &QTableWidget::itemChanged, m_applyButton,
            [this] { m_applyButton->setEnabled(true); });
    // A double click opens the fragments dialog, while the single click connected next merely
    // switches a dialog that is already open to the clicked gas.
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            &CompositionTable::showFragmentsDialog);
    connect(m_table, &QTableWidget::cellClicked, this, &CompositionTable::updateFragmentsDialog);
    connect(reloadButton, &QToolButton::clicked, this, &CompositionTable::onReloadButtonClicked);
    connect(editButton, &QToolButton::clicked, this, &CompositionTable::onEditButtonClicked);
    connect(m_selectGasesAction, &QAction::triggered, this,
            &CompositionTable::selectGasesRequested);
    connect(m_colorAction, &QAction::triggered, this, &CompositionTable::selectColor);
    connect(m_editAction, &QAction::triggered, this, &CompositionTable::editGas);
    connect(m_fragmentsAction, &QAction::triggered, this,
            &CompositionTable::onShowFragmentsActionTriggered);

    setFocusPolicy(Qt::StrongFocus);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::CompositionAnalysis);
    HelpMapper::setHelpId(m_table, HelpMapper::HelpId::CompositionAnalysis);
}

// The table is still alive here, as child widgets are deleted later by the QWidget destructor, so
// its help entry can be removed by pointer.
CompositionTable::~CompositionTable()
{
    HelpMapper::removeHelpId(m_table);
    HelpMapper::removeHelpId(this);
}

// The name goes into rich text, so it is escaped.
QLabel *CompositionTable::makeNameLabel(const QString &name, const QColor &color) const
{
    // All three values go in through one arg call, which replaces them in a single pass. Chained
    // calls would also replace a "%1" that happened to be part of a gas name. The label has no
    // parent here; setCellWidget takes ownership of it.
    auto *label
        = new QLabel(QStringLiteral("<font color=\"%1\">%2 </font>%3")
                         .arg(color.name(), PlotDefault::HTML::SquareChar, name.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setContentsMargins(m_labelMargin, m_labelMargin, m_labelMargin, m_labelMargin);
    return label;
}

// Gives an empty string for a row without an item, including row -1 when there is no current row.
// Callers use that as their test for "no gas here".
QString CompositionTable::rowGasName(int row) const
{
    const QTableWidgetItem *item = m_table->item(row, 0);
    return item ? item->data(NameRole).toString() : QString();
}

QSize CompositionTable::minimumSizeHint() const
{
    // Widens the normal hint to the full width of the columns but never narrows it, so the button
    // row still fits when the columns are slim.
    const QSize base = QWidget::minimumSizeHint();
    return QSize(std::max(base.width(), fullColumnsWidth(m_table)), base.height());
}

// Builds every row anew, so text typed but not applied is lost. The Apply button is left in
// whatever state it had; disableApply is there for callers that want it off.
void CompositionTable::updateRows()
{
    // Sorting works on a local list and leaves the manager's own order alone. The sort is stable,
    // so gases with equal principal mass keep the order the manager gave them.
    QList<MassData> gases = m_manager->gases();
    std::stable_sort(gases.begin(), gases.end(), [](const MassData &a, const MassData &b) {
        return a.principalMass < b.principalMass;
    });

    // Without the blocker each setItem would raise itemChanged and enable Apply although the user
    // had edited nothing.
    const QSignalBlocker blocker(m_table);
    m_table->clearContents();
    m_table->setRowCount(int(gases.size()));
    const QLocale locale = NumberText::fieldLocale();
    for (int row = 0; row < gases.size(); ++row) {
        const MassData &gas = gases.at(row);
        auto *nameItem = new QTableWidgetItem;
        // The visible name is a label widget laid over the cell, so the item itself carries name
        // and colour as data. The other methods read them from here and not from the label.
        nameItem->setData(NameRole, gas.name);
        nameItem->setData(ColorRole, gas.color.name());
        nameItem->setToolTip(gas.name + tr("\n(Double-click to view fragments)"));
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(row, 0, nameItem);
        m_table->setCellWidget(row, 0, makeNameLabel(gas.name, gas.color));

        // Written with the field locale and three decimals, the form in which applyChanges reads
        // and rounds it again.
        auto *senItem = new QTableWidgetItem(locale.toString(gas.senFactor, 'f', 3));
        senItem->setTextAlignment(Qt::AlignCenter);
        // The name is the key for results as well, so a gas without a fit gets blank pressure and
        // share cells. Blank text fails to parse in applyChanges, which then leaves that row's
        // pressure alone.
        m_table->setItem(row, 1, senItem);
        // Before its first fit a gas has no results to show.
        const bool fitted = m_manager->hasFitResult(gas.name);
        auto *pressureItem = new QTableWidgetItem(
            fitted ? NumberText::format(locale, gas.partialPressure, 'e', 2) : QString());
        pressureItem->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(row, 2, pressureItem);
        auto *shareItem
            = new QTableWidgetItem(fitted ? locale.toString(gas.percentage, 'f', 2) : QString());
        shareItem->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        shareItem->setFlags(shareItem->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(row, 3, shareItem);
    }
    m_table->resizeRowsToContents();
}

void CompositionTable::setGasColor(const QString &name, const QColor &color)
{
    // Changes the first row with this name whose colour differs and emits no colorChanged. A
    // colour that is already shown is skipped, so a listener that answers colorChanged by calling
    // this method causes no further work.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *item = m_table->item(row, 0);
        if (!item || item->data(NameRole).toString() != name
            || item->data(ColorRole).toString() == color.name())
            continue;
        m_table->setCellWidget(row, 0, makeNameLabel(name, color));
        item->setData(ColorRole, color.name());
        return;
    }
}

void CompositionTable::disableApply()
{
    m_applyButton->setEnabled(false);
}

void CompositionTable::closeFragmentsDialog()
{
    // Deleting also runs onFragmentsDialogDestroyed through the destroyed signal, and deleting a
    // null pointer does nothing, so this may be called with no dialog open.
    delete m_fragmentsDialog;
    m_fragmentsDialog = nullptr;
}

// A typed partial pressure that is not a positive finite number is refused
// and the cell shows the computed value again, and a gas whose computed
// pressure is 0, or that has no fit yet, keeps its factor: none may give an
// endless or undefined sensitivity factor.
void CompositionTable::applyChanges()
{
    // Takes the rows from top to bottom: first the typed factor, then the typed pressure, which is
    // turned into a factor. The signals follow once, after the last row.
    const int count = int(m_manager->gases().size());
    if (count == 0)
        return;
    // A number still being typed is taken, or refused before anything is applied.
    if (!cellEditsAccepted(this))
        return;

    // Must be the locale that updateRows wrote with, or a decimal comma or point in an untouched
    // cell could fail to parse.
    const QLocale locale = NumberText::fieldLocale();
    bool changed = false;
    // The manager's list may have changed since the rows were filled, so the loop is bounded by
    // both counts, and each gas is looked up by name, not by row number.
    for (int row = 0; row < count && row < m_table->rowCount(); ++row) {
        const QString name = rowGasName(row);
        if (name.isEmpty())
            continue;
        MassData *gas = m_manager->gasAt(m_manager->indexOfGas(name));
        if (!gas)
            continue;

        bool ok = false;
        if (QTableWidgetItem *senItem = m_table->item(row, 1)) {
            double value = locale.toDouble(senItem->text(), &ok);
            if (ok && std::isfinite(value)) {
                // Rounds to three decimals and then applies the lower limit. For example, 1.2346
                // becomes trunc(1234.6 + 0.5) / 1000 = 1.235, while 0.0002 becomes trunc(0.7) /
                // 1000 = 0 and is raised to 0.001.
                value = std::max(std::trunc(value * 1000.0 + 0.5) / 1000.0, MinSenFactor);
                if (differs(value, gas->senFactor)) {
                    gas->senFactor = value;
                    changed = true;
                }
            }
        }

        // This comes after the factor cell, so a pressure typed in the same pass scales the factor
        // just taken, and its result replaces that factor.
        QTableWidgetItem *pressureItem = m_table->item(row, 2);
        if (!pressureItem)
            continue;
        const bool fitted = m_manager->hasFitResult(name);
        // The typed number is compared with the text the cell would show, not with the stored
        // pressure. A stored 1.2345e-6 is shown with two decimals as about 1.23e-6, so comparing
        // with the stored value would take an untouched cell for an edit.
        const QString shownText
            = fitted ? NumberText::format(locale, gas->partialPressure, 'e', 2) : QString();
        const double shown = locale.toDouble(shownText);
        const double typed = locale.toDouble(pressureItem->text(), &ok);
        // A gas without a fit passes this test as soon as its cell holds a number, so that the
        // next branch can blank the cell again.
        if (!ok || (fitted && !differs(typed, shown)))
            continue;
        if (!fitted || !std::isfinite(typed) || typed <= 0.0 || gas->partialPressure == 0.0) {
            const QSignalBlocker blocker(m_table);
            pressureItem->setText(shownText);
            continue;
        }
        // The factor is scaled so that the same signal gives the typed pressure. With factor 1.0,
        // computed 2e-6 and typed 1e-6 the new factor is 1.0 * 2e-6 / 1e-6 = 2.0. A typed 1e-2
        // would give 0.0002, which is raised to 0.001.
        const double factor = std::max(gas->senFactor * gas->partialPressure / typed, MinSenFactor);
        // A tiny typed pressure can make the quotient overflow to infinity, and such a factor is
        // dropped. The gas keeps the factor unrounded, while the cell shows three decimals.
        if (std::isfinite(factor) && differs(factor, gas->senFactor)) {
            const QSignalBlocker blocker(m_table);
            if (QTableWidgetItem *senItem = m_table->item(row, 1))
                senItem->setText(locale.toString(factor, 'f', 3));
            gas->senFactor = factor;
            changed = true;
        }
    }

    // Emitted after the loop so that one calculation covers all edited rows. The request for it
    // goes out before the notice that factors changed.
    if (changed) {
        Q_EMIT calculationRequested();
        Q_EMIT sensitivityFactorsChanged();
    }
    m_applyButton->setEnabled(false);
}

void CompositionTable::selectColor()
{
    // With no current row the item is null and nothing happens. An invalid colour from the prompt,
    // or the stored one chosen again, also ends here without a signal.
    QTableWidgetItem *item = m_table->item(m_table->currentRow(), 0);
    if (!item)
        return;
    const QString stored = item->data(ColorRole).toString();
    const QColor color = Prompts::getColor(QColor(stored), this);
    if (!color.isValid() || color.name() == stored)
        return;
    // Item and label are updated before the signal goes out, so a listener that calls setGasColor
    // finds the new colour in place.
    item->setData(ColorRole, color.name());
    const QString name = item->data(NameRole).toString();
    m_table->setCellWidget(item->row(), 0, makeNameLabel(name, color));
    Q_EMIT colorChanged(name, color);
}

void CompositionTable::editGas()
{
    const QString name = rowGasName(m_table->currentRow());
    if (name.isEmpty())
        return;
    // Each call opens another editor, even for a gas that already has one. The list holds
    // QPointers and is not pruned here, so an entry turns null when its editor is deleted and
    // readers must test for that.
    auto *editor = new GasEditor(name, m_table);
    m_gasEditors.append(editor);
    editor->show();
}

void CompositionTable::onEditButtonClicked()
{
    if (m_table->currentRow() >= 0)
        editGas();
    else
        GasLibViews::critical(this, tr("Error"), tr("Please select a gas to edit"));
}

void CompositionTable::onReloadButtonClicked()
{
    // With an empty table the click has no effect, not even a message.
    if (m_table->rowCount() > 0)
        Q_EMIT reloadLibraryRequested();
}

void CompositionTable::onShowFragmentsActionTriggered()
{
    // Column 0 is passed whatever the current column is, because showFragmentsDialog ignores calls
    // for other columns.
    showFragmentsDialog(m_table->currentRow(), 0);
}

void CompositionTable::showFragmentsDialog(int row, int col)
{
    if (col != 0)
        return;
    const QString name = rowGasName(row);
    if (name.isEmpty())
        return;
    const MassData *gas = m_manager->gasAt(m_manager->indexOfGas(name));
    if (!gas)
        return;
    // An open dialog is kept when it accepts the new gas through setSpecies; if that returns
    // false, it is replaced below.
    if (m_fragmentsDialog && m_fragmentsDialog->setSpecies(gas))
        return;

    // The old dialog must go before the new one is stored: its destroyed signal sets
    // m_fragmentsDialog to null at once, which would otherwise wipe out the new pointer.
    delete m_fragmentsDialog;
    m_fragmentsDialog = new GasFragmentsDialog(gas, m_table);
    connect(m_manager, &AnalysisManager::massSpectraComputed, m_fragmentsDialog,
            &GasFragmentsDialog::refresh);
    connect(m_fragmentsDialog, &QObject::destroyed, this,
            &CompositionTable::onFragmentsDialogDestroyed);
    m_fragmentsDialog->show();
    // The dialog is moved after show because the frame width is known only once the window has its
    // frame. With a frame 16 pixels wider than the dialog, x is the pointer minus 26 and y the
    // pointer minus 20, so the pointer lies near the top left corner.
    const QPoint pointer = QCursor::pos();
    m_fragmentsDialog->move(
        pointer.x()
            - (m_fragmentsDialog->frameGeometry().width() - m_fragmentsDialog->width() + 10),
        pointer.y() - 20);
}

void CompositionTable::updateFragmentsDialog(int row, int col)
{
    if (col == 0 && m_fragmentsDialog)
        showFragmentsDialog(row, col);
}

void CompositionTable::onFragmentsDialogDestroyed()
{
    // A dialog can also be destroyed without this class asking for it; clearing the pointer keeps
    // later clicks from using a deleted object.
    m_fragmentsDialog = nullptr;
}

QMenu *CompositionTable::contextMenuAt(const QPoint &globalPos)
{
    // rowAt expects viewport coordinates, and the viewport leaves out the header, so a right click
    // on the header or the buttons gives null.
    QWidget *viewport = m_table->viewport();
    const QPoint inViewport = viewport->mapFromGlobal(globalPos);
    if (!viewport->rect().contains(inViewport))
        return nullptr;

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("contextMenu"));
    // Below the last row rowAt returns -1 and just the gas selection is offered. The row actions,
    // when offered, work on the table's current row and not on a row passed to them.
    if (m_table->rowAt(inViewport.y()) >= 0) {
        menu->addAction(m_fragmentsAction);
        menu->addAction(m_colorAction);
        menu->addAction(m_editAction);
        menu->addSeparator();
    }
    menu->addAction(m_selectGasesAction);
    return menu;
}

void CompositionTable::contextMenuEvent(QContextMenuEvent *event)
{
    // exec blocks until the menu closes, and the menu is deleted right after. The actions belong
    // to this widget, so they survive and serve the next menu.
    std::unique_ptr<QMenu> menu(contextMenuAt(event->globalPos()));
    if (menu)
        menu->exec(event->globalPos());
}
