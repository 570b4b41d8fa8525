/*
 * Lists the gases of one library file and reports which ones the user picks, inside a frame that
 * adds search, reload and edit. Each row has a hidden cell with the gas's position in the library;
 * sorting moves rows, so a gas is found through that cell and not by its row number. A pick is the
 * current row in single selection and a tick in the name cell in check selection. Filters hide
 * rows without removing them. A reload rebuilds the rows, so the frame remembers the picks by name
 * and restores them afterwards.
 */
#include "MassLibTable.h"

#include "GasEditor.h"
#include "GasLibViewSupport.h"
#include "GasLibrary.h"
#include "MassData.h"
#include "NumberText.h"
#include "foundation/SmallWidgets.h"
#include "foundation/TableWidths.h"

#include <QAction>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <climits>
#include <utility>

Q_LOGGING_CATEGORY(lcGasLibTable, "vapomon.gaslibrary.table")

namespace {

// The widths the name and formula columns start with.
constexpr int nameColumnWidth = 200;
// Also the most that the formula column takes after a load.
constexpr int formulaColumnWidth = 100;
// A library file may hold names as long as a data file does: the name column
// keeps to the room of a name of this many characters, so that no name
// widens the dock and its window; a longer one is cut short.
constexpr int shownNameCharacters = 20;

// Turns the text of a weight cell into its sort key. Text that is empty or no number reads as 0
// and becomes INT_MAX, so gases without a weight come last in ascending order; "28" simply gives
// 28.
double mwSortValue(const QString &text)
{
    const double value = QLocale().toDouble(text);
    return value == 0.0 ? double(INT_MAX) : value;
}

} // namespace

// The key is worked out here because the base constructor cannot reach the setData() override
// below.
TableWidgetMWItem::TableWidgetMWItem(const QString &text)
    : QTableWidgetItem(text)
    , m_sortValue(mwSortValue(text))
{
}

// Keeps the stored key in step with the text. The base call comes first, since text() has to
// return the new value.
void TableWidgetMWItem::setData(int role, const QVariant &value)
{
    QTableWidgetItem::setData(role, value);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        m_sortValue = mwSortValue(text());
}

// Compares numbers, so 4, 28 and 100 sort in that order where plain text would put "100" before
// "28". An item of another kind has its text converted on the spot.
bool TableWidgetMWItem::operator<(const QTableWidgetItem &other) const
{
    const auto *mw = dynamic_cast<const TableWidgetMWItem *>(&other);
    return m_sortValue < (mw ? mw->m_sortValue : mwSortValue(other.text()));
}

// ---------------------------------------------------------------- table

MassLibTable::MassLibTable(const QString &libFilePath, int selectionMode, QWidget *parent)
    : QTableWidget(parent)
    , m_library(std::make_unique<GasLibrary>(libFilePath))
    , m_selectionMode(selectionMode)
{
    setColumnCount(5);
    setHorizontalHeaderLabels({QStringLiteral("index"), tr("Name"), tr("M.W."), tr("Formula"),
                               tr("Sensitivity\nFactor")});
    // Hidden but needed: speciesAt() reads the gas's library position from this column.
    setColumnHidden(IndexColumn, true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(16);
    // A long name is cut short on its line, never broken over several.
    setWordWrap(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    setColumnWidth(NameColumn, nameColumnWidth);
    setColumnWidth(FormulaColumn, formulaColumnWidth);

    m_editAction
        = new QAction(QIcon(QStringLiteral(":/images/edit-dimgray.png")), tr("Edit Gas..."), this);
    connect(m_editAction, &QAction::triggered, this, &MassLibTable::editGas);

    // Loads before the signals below are connected, so filling and sorting the table for the first
    // time sets off none of these handlers.
    loadLibrary();

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &MassLibTable::onHeaderClicked);
    // The minimum width depends on the column widths, so the layout is told about each change.
    // Refitting the rows waits during a load, which changes several columns and fits the rows once
    // at the end.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        updateGeometry();
        if (!m_loading)
            fitRows();
    });
    connect(this, &QTableWidget::cellClicked, this, &MassLibTable::onCellClicked);
    connect(this, &QTableWidget::itemSelectionChanged, this, &MassLibTable::onItemSelectionChanged);
}

MassLibTable::~MassLibTable() = default;

// Finds the gas through the hidden index cell, as rows and library positions differ once sorted:
// if row 0 holds "7", the result is species 7. A row without items, such as -1 when there is no
// current row, gives null, so callers have to test the result.
MassData *MassLibTable::speciesAt(int row) const
{
    const QTableWidgetItem *indexItem = item(row, IndexColumn);
    if (!indexItem)
        return nullptr;
    bool ok = false;
    const int index = indexItem->text().toInt(&ok);
    return ok ? m_library->speciesAt(index) : nullptr;
}

// The rows are not rebuilt here; that takes a call to loadLibrary().
void MassLibTable::setLibraryFile(const QString &path)
{
    m_library->setFilePath(path);
}

// Asks for room for the full columns, so that the layout does not squeeze the table into scrolling
// sideways.
QSize MassLibTable::minimumSizeHint() const
{
    const QSize base = QTableWidget::minimumSizeHint();
    return QSize(std::max(base.width(), fullColumnsWidth(this)), base.height());
}

void MassLibTable::fitRows()
{
    resizeRowsToContents();
}

// Writes all cells of one row. The index passed in has to be the position of the gas in the
// library, because later lookups rely on it alone.
void MassLibTable::fillRow(int row, int index, const MassData &species)
{
    const QLocale locale;
    auto *indexItem = new QTableWidgetItem(QString::number(index));
    indexItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setItem(row, IndexColumn, indexItem);

    auto *nameItem = new ShortenedTextItem(species.name);
    if (m_selectionMode == CheckSelection) {
        // The table ticks and unticks, never the user directly.
        nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Giving the item a check state is what makes the box appear. With no user-checkable flag,
        // Qt does not toggle it on a click, which would otherwise cancel out the toggle in
        // onCellClicked().
        nameItem->setCheckState(Qt::Unchecked);
    }
    setItem(row, NameColumn, nameItem);

    // A weight of zero or less counts as unknown: the cell stays empty and sorts last.
    auto *mwItem = new TableWidgetMWItem(
        species.mw > 0.0 ? NumberText::format(locale, species.mw, 'g', 6) : QString());
    mwItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setItem(row, MwColumn, mwItem);

    auto *formulaItem = new QTableWidgetItem(species.formula);
    formulaItem->setTextAlignment(Qt::AlignCenter);
    setItem(row, FormulaColumn, formulaItem);

    auto *sensItem = new QTableWidgetItem(locale.toString(species.senFactor, 'f', 3));
    sensItem->setTextAlignment(Qt::AlignCenter);
    setItem(row, SensFactorColumn, sensItem);
}

void MassLibTable::loadLibrary()
{
    // Holds back the row fitting in the sectionResized handler until the columns have their final
    // widths.
    m_loading = true;
    clearContents();
    // A file that gives no gas keeps the gases shown, and says why.
    const int loaded = m_library->load();
    if (loaded <= 0) {
        const QString text = GasLibViews::noGasesText(loaded, m_library->filePath());
        qCCritical(lcGasLibTable).noquote() << text;
        GasLibViews::critical(this, tr("Error"), text);
    }
    const QList<MassData *> &species = m_library->species();
    // The row count is set before filling, since setItem() needs an existing row.
    setRowCount(int(species.size()));
    for (int i = 0; i < species.size(); ++i) {
        // The hidden state belongs to the row and not to its items, so a row hidden by an earlier
        // filter would hide whichever gas lands there now. A load therefore shows every gas again.
        if (isRowHidden(i))
            setRowHidden(i, false);
        // Row and library position are the same only here, until the sort below moves the rows.
        fillRow(i, i, *species.at(i));
    }
    resizeColumnToContents(MwColumn);
    // The stretched last column never gets narrower than the width it was
    // last given: that is its contents', so a short table scrolls only
    // downwards.
    resizeColumnToContents(SensFactorColumn);
    // Names and formulas take the width they need, at most what they start
    // with, names at most the room of a usual one.
    int nameRoom = shownNameCharacters * fontMetrics().averageCharWidth()
        + ShortenedTextItem::cellMargin;
    // The tick box takes its room from the same cell, so its width and a small gap are added.
    if (m_selectionMode == CheckSelection)
        nameRoom += style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 4;
    nameRoom = std::min(nameRoom, nameColumnWidth);
    for (const auto &[column, most] : {std::pair {int(NameColumn), nameRoom},
                                      std::pair {int(FormulaColumn), formulaColumnWidth}}) {
        resizeColumnToContents(column);
        // With a room of 150 pixels, contents of 260 are cut to 150 while contents of 90 keep
        // their 90.
        setColumnWidth(column, std::min(columnWidth(column), most));
    }
    m_loading = false;
    fitRows();
    // Sorted before the signal goes out, so listeners find the rows in their final order.
    sortItems(MwColumn, Qt::AscendingOrder);
    Q_EMIT libraryLoaded();
}

// Sorting, clicks and keys

void MassLibTable::onHeaderClicked(int column)
{
    // The order is ascending on every click; a second click on the same header does not reverse
    // it.
    sortItems(column, Qt::AscendingOrder);
    // Makes the first row current without selecting it.
    setCurrentCell(0, column, QItemSelectionModel::Clear);
}

// Toggles the tick of a gas in check selection, for a click anywhere in the name cell and not just
// on the box. The tick changes before the signal is sent, so a receiver that looks at the table
// sees the new state.
void MassLibTable::onCellClicked(int row, int column)
{
    if (m_selectionMode != CheckSelection || column != NameColumn)
        return;
    MassData *species = speciesAt(row);
    QTableWidgetItem *nameItem = item(row, NameColumn);
    if (!species || !nameItem)
        return;
    if (nameItem->checkState() == Qt::Checked) {
        nameItem->setCheckState(Qt::Unchecked);
        Q_EMIT massDataDeselected(species);
    } else {
        nameItem->setCheckState(Qt::Checked);
        Q_EMIT massDataSelected(species);
    }
}

// A plain Space acts like a click on the name cell of the current row, whichever column is
// current. The key is consumed in single selection too, where the toggle does nothing, so the base
// class does not act on it.
void MassLibTable::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (currentRow() >= 0)
            onCellClicked(currentRow(), NameColumn);
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// In check selection a highlighted row is not a pick, so only ticks are reported there.
void MassLibTable::onItemSelectionChanged()
{
    if (m_selectionMode != SingleSelection || currentRow() < 0)
        return;
    if (MassData *species = speciesAt(currentRow()))
        Q_EMIT massDataSelected(species);
}

// The menu needs a cell under the pointer; in a table that is not editable it would be empty and
// is not opened.
void MassLibTable::contextMenuEvent(QContextMenuEvent *event)
{
    if (!itemAt(event->pos()))
        return;
    QMenu menu(this);
    if (m_editable)
        menu.addAction(m_editAction);
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

// Does nothing without a current gas; the frame's onEdit() is what tells the user to select one.
// The editor is shown without waiting for it to close, and as a child of the table it is destroyed
// with it.
void MassLibTable::editGas()
{
    if (currentRow() < 0)
        return;
    const MassData *species = speciesAt(currentRow());
    if (!species)
        return;
    // The editor reads the gas from the library file itself.
    auto *editor = new GasEditor(species->name, this);
    m_editors.append(editor);
    editor->show();
}

// Filters and selection

void MassLibTable::filterByName(const QString &text)
{
    // A row stays when any of its cells contains the text, whatever the case: "ar" finds both
    // "Argon" and "Carbon dioxide". An empty text shows every row.
    for (int row = 0; row < rowCount(); ++row) {
        bool shown = text.isEmpty();
        for (int column = 0; !shown && column < columnCount(); ++column) {
            const QTableWidgetItem *cell = item(row, column);
            shown = cell && cell->text().contains(text, Qt::CaseInsensitive);
        }
        setRowHidden(row, !shown);
    }
    // The current row may just have been hidden. Without a current index, an edit cannot act on a
    // gas that is out of sight.
    if (!text.isEmpty())
        selectionModel()->clearCurrentIndex();
}

void MassLibTable::filterByMasses(const QList<int> &masses, bool principalOnly)
{
    // A gas has to match all the masses: for 28 and 44, one that has only 28 is hidden. An empty
    // list shows every row. Each row is decided afresh, so this replaces a name filter and does
    // not add to it.
    for (int row = 0; row < rowCount(); ++row) {
        const MassData *species = speciesAt(row);
        bool shown = masses.isEmpty() || (species && !species->masses.isEmpty());
        // The test of shown also guards the pointer: with masses given, it starts out true only
        // when there is a species.
        for (int i = 0; shown && !masses.isEmpty() && i < masses.size(); ++i) {
            const int mass = masses.at(i);
            shown
                = principalOnly ? species->hasPeakAt(mass, 6, 0.8) : species->masses.contains(mass);
        }
        setRowHidden(row, !shown);
    }
    if (!masses.isEmpty())
        selectionModel()->clearCurrentIndex();
}

// Sends no massDataDeselected, so a caller that keeps its own list of picked gases has to clear it
// itself.
void MassLibTable::uncheckAll()
{
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem *nameItem = item(row, NameColumn);
        if (nameItem && nameItem->checkState() == Qt::Checked)
            nameItem->setCheckState(Qt::Unchecked);
    }
}

// Removes the highlight but leaves currentRow() valid, so commands on the current row still work.
void MassLibTable::clearSelectionKeepCurrent()
{
    selectionModel()->clearSelection();
}

// Picks gases again by name. The list is a copy that shrinks with each match, so the search stops
// once all are found; names no longer in the library are passed over silently. Two ticked gases
// that share a name give two entries, and each row uses up one of them.
void MassLibTable::restoreSelection(QStringList names)
{
    for (int row = 0; row < rowCount() && !names.isEmpty(); ++row) {
        MassData *species = speciesAt(row);
        if (!species)
            continue;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names.at(i) != species->name)
                continue;
            if (m_selectionMode == SingleSelection) {
                // Selecting the row reports the gas through onItemSelectionChanged(), so no signal
                // is sent here. Ticking a box selects nothing, which is why the other branch emits
                // its own.
                selectRow(row);
                names.removeAt(i);
                break;
            }
            QTableWidgetItem *nameItem = item(row, NameColumn);
            if (nameItem && nameItem->checkState() != Qt::Checked) {
                nameItem->setCheckState(Qt::Checked);
                Q_EMIT massDataSelected(species);
                names.removeAt(i);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- frame

MassLibTableExt::MassLibTableExt(const QString &libFilePath, int selectionMode, QWidget *parent)
    : QFrame(parent)
{
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setPlaceholderText(tr("Search Name"));
    m_searchBox->setClearButtonEnabled(true);
    m_searchButton = new QToolButton(this);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setIcon(QIcon(QStringLiteral(":/images/search-dimgray.png")));
    m_searchButton->setAutoRaise(true);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->addWidget(m_searchBox);
    searchRow->addWidget(m_searchButton);

    m_table = new MassLibTable(libFilePath, selectionMode, this);

    const auto iconButton
        = [this](const char *name, const QString &text, const QString &tip, const char *icon) {
              auto *button = new QToolButton(this);
              button->setObjectName(QLatin1String(name));
              button->setText(text);
              button->setToolTip(tip);
              button->setIcon(QIcon(QLatin1String(icon)));
              button->setToolButtonStyle(Qt::ToolButtonIconOnly);
              button->setAutoRaise(true);
              return button;
          };
    m_reloadButton
        = iconButton("reloadButton", tr("Reload"), tr("Reload gases from the Gas Library file"),
                     ":/images/refresh.png");
    m_editButton = iconButton("editButton", tr("Edit"), tr("Edit the highlighted gas"),
                              ":/images/edit-dimgray.png");
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_reloadButton);
    buttonRow->addWidget(m_editButton);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(searchRow);
    layout->addWidget(m_table);
    layout->addLayout(buttonRow);
    setFocusPolicy(Qt::StrongFocus);
    setTabOrder(m_searchButton, m_table);

    m_completer = new QCompleter(new QStringListModel(this), this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_searchBox->setCompleter(m_completer);
    // The table has already loaded in its constructor, before anything could listen for
    // libraryLoaded, so the first list is built by hand.
    rebuildCompleter();
    // Gases that a reload brings are offered too.
    connect(m_table, &MassLibTable::libraryLoaded, this, &MassLibTableExt::rebuildCompleter);

    connect(m_searchBox, &QLineEdit::returnPressed, this, &MassLibTableExt::search);
    connect(m_searchButton, &QToolButton::clicked, this, &MassLibTableExt::search);
    connect(m_reloadButton, &QToolButton::clicked, this, &MassLibTableExt::reloadLibrary);
    connect(m_editButton, &QToolButton::clicked, this, &MassLibTableExt::onEdit);
}

// Offers names before formulas, each word once. Names are put in front, so they end up in reverse
// library order: Argon (Ar) followed by Neon (Ne) gives Neon, Argon, Ar, Ne.
void MassLibTableExt::rebuildCompleter()
{
    QStringList words;
    for (const MassData *species : m_table->library()->species()) {
        if (!species->name.isEmpty() && !words.contains(species->name))
            words.prepend(species->name);
        if (!species->formula.isEmpty() && !words.contains(species->formula))
            words.append(species->formula);
    }
    // The cast relies on the constructor giving the completer a QStringListModel; another kind of
    // model there would break it.
    static_cast<QStringListModel *>(m_completer->model())->setStringList(words);
}

QStringList MassLibTableExt::completerWords() const
{
    return static_cast<QStringListModel *>(m_completer->model())->stringList();
}

// Runs on Return or the button and not while typing. Searching with an empty box brings all rows
// back.
void MassLibTableExt::search()
{
    m_table->filterByName(m_searchBox->text());
}

// Switches both ways to edit together, the button here and the table's context menu, so that they
// agree.
void MassLibTableExt::setEditable(bool on)
{
    m_editButton->setVisible(on);
    m_table->setEditable(on);
}

void MassLibTableExt::onEdit()
{
    if (m_table->currentRow() >= 0)
        m_table->editGas();
    else
        GasLibViews::critical(this, tr("Error"), tr("Please select a gas to edit"));
}

void MassLibTableExt::reloadLibrary()
{
    // The names are gathered before the load, because the rows, their ticks and their index cells
    // are all replaced by it.
    QStringList names;
    if (m_table->selectionMode() == MassLibTable::SingleSelection) {
        if (const MassData *species = m_table->speciesAt(m_table->currentRow()))
            names << species->name;
    } else {
        // Goes through hidden rows as well, so a ticked gas that a filter keeps out of sight is
        // still restored.
        for (int row = 0; row < m_table->rowCount(); ++row) {
            const QTableWidgetItem *nameItem = m_table->item(row, MassLibTable::NameColumn);
            const MassData *species = m_table->speciesAt(row);
            if (species && nameItem && nameItem->checkState() == Qt::Checked)
                names << species->name;
        }
    }
    // Sent before the load, so listeners can drop the gases they hold; restoreSelection() then
    // reports those still present as fresh picks. In the other order, the reset would wipe out the
    // restored picks.
    Q_EMIT reset();
    m_table->loadLibrary();
    m_table->restoreSelection(names);
    m_table->setFocus();
}
