/*
 * Edits the list of common gases as rows of a table, with a small second dialog that asks for a
 * new one. The map given by the caller is copied, shown in order of mass and then left alone:
 * additions, removals and typed changes live in the table until OK rebuilds the map from its rows.
 * Filling and adding rows block the table's signals, so that only a user's edit is checked as one.
 * The text of the current cell is remembered on the way, as what a refused mass falls back to.
 */
#include "CommonGasesEditor.h"

#include "NumberText.h"
#include "SpinBoxes.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Prompts.h"
#include "foundation/SmallWidgets.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A mass a cell takes; the cell keeps its whole part.
const CellNumbers cellMasses {1.0, 999.0, 5};

QString massText(double mass)
{
    // The cast cuts the fraction instead of rounding: 28.9 is shown as 28.
    return QLocale().toString(qint64(mass));
}

} // namespace

// ---------------------------------------------------------------- input

GasInputDialog::GasInputDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("gasInputDialog"));
    setWindowTitle(tr("New Common Gas"));
    m_massSpinBox = new SpinBox(this);
    m_massSpinBox->setObjectName(QStringLiteral("massSpinBox"));
    // The same limits as a mass cell of the table, so that an added row holds nothing an edit
    // would refuse.
    m_massSpinBox->setRange(1, 999);
    m_massSpinBox->setValue(2);
    m_nameLineEdit = new QLineEdit(this);
    m_nameLineEdit->setObjectName(QStringLiteral("nameLineEdit"));

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Mass Value"), this));
    row->addWidget(m_massSpinBox);
    row->addSpacing(20);
    row->addWidget(new QLabel(tr("Gas Name"), this));
    row->addWidget(m_nameLineEdit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // QDialog::accept is virtual, so the click reaches the override of this class and its number
    // check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

int GasInputDialog::mass() const
{
    return m_massSpinBox->value();
}

QString GasInputDialog::name() const
{
    // The text as typed. The caller trims it, and a row whose name is empty is left out when the
    // editor is accepted.
    return m_nameLineEdit->text();
}

// ---------------------------------------------------------------- editor

const QMap<double, QString> &CommonGasesEditor::defaultGases()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QMap<double, QString> gases {
        {2, QStringLiteral("H2")},  {4, QStringLiteral("He")},   {14, QStringLiteral("N+")},
        {16, QStringLiteral("O+")}, {18, QStringLiteral("H2O")}, {28, QStringLiteral("N2 or CO")},
        {32, QStringLiteral("O2")}, {40, QStringLiteral("Ar")},  {44, QStringLiteral("CO2")}};
    return gases;
}

CommonGasesEditor::CommonGasesEditor(const QMap<double, QString> &gases, QWidget *parent)
    : QDialog(parent)
    , m_gases(gases)
{
    setObjectName(QStringLiteral("CommonGasesEditor"));
    setWindowTitle(tr("Common Gases Editor"));
    setMinimumSize(350, 300);

    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({tr("Mass"), tr("Gas Name")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the next control instead of walking through the cells.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->setVisible(false);
    // A mass that is no number of 1 to 999 is refused in a box that names the
    // column when its editor closes, the cell keeping its mass.
    m_table->setItemDelegateForColumn(
        MassColumn, new NumberTextDelegate([](const QModelIndex &) { return cellMasses; },
                                           Qt::Horizontal, m_table));

    const auto toolButton = [this](const char *name, const char *icon, const QString &tip) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setIcon(QIcon(QLatin1String(icon)));
        button->setToolTip(tip);
        return button;
    };
    m_addButton = toolButton("addButton", ":/images/add-dimgray.png", tr("Add a new gas"));
    m_removeButton
        = toolButton("removeButton", ":/images/minus-dimgray.png", tr("Remove selected gas"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_addButton);
    buttonRow->addWidget(m_removeButton);

    m_buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttonRow);
    layout->addWidget(m_buttons);

    connect(m_addButton, &QToolButton::clicked, this, &CommonGasesEditor::addGas);
    connect(m_removeButton, &QToolButton::clicked, this, &CommonGasesEditor::removeGases);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CommonGasesEditor::applyAndAccept);
    // Runs the override below, as reject is virtual; an open cell edit is dropped first.
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &CommonGasesEditor::restoreDefaults);
    connect(m_table, &QTableWidget::itemActivated, this, &CommonGasesEditor::rememberText);
    connect(m_table, &QTableWidget::itemDoubleClicked, this, &CommonGasesEditor::rememberText);
    // Typing into a cell starts an edit without activating it first.
    connect(m_table, &QTableWidget::currentItemChanged, this,
            [this](QTableWidgetItem *current) { rememberText(current); });
    connect(m_table, &QTableWidget::itemChanged, this, &CommonGasesEditor::onItemChanged);

    // Filled after the connections, so that selecting the first row also remembers its text.
    fillTable(m_gases);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::CommonGasesEditor);
}

// The row must exist already. The table takes ownership of both items and deletes those they
// replace. Callers block the table's signals, since placing an item is reported as a change.
void CommonGasesEditor::setRow(int row, const QString &mass, const QString &name)
{
    auto *massItem = new QTableWidgetItem(mass);
    massItem->setTextAlignment(Qt::AlignCenter);
    auto *nameItem = new QTableWidgetItem(name);
    nameItem->setTextAlignment(Qt::AlignCenter);
    m_table->setItem(row, MassColumn, massItem);
    m_table->setItem(row, NameColumn, nameItem);
}

void CommonGasesEditor::fillTable(const QMap<double, QString> &gases)
{
    {
        // Without this each mass placed would run through onItemChanged like a user's edit. The
        // block ends before a row is selected, as that signal is wanted.
        const QSignalBlocker blocker(m_table);
        m_table->clearContents();
        m_table->setRowCount(int(gases.size()));
        int row = 0;
        for (auto it = gases.cbegin(); it != gases.cend(); ++it)
            setRow(row++, massText(it.key()), it.value());
    }
    m_table->resizeColumnsToContents();
    m_table->resizeRowsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);
}

void CommonGasesEditor::restoreDefaults()
{
    fillTable(defaultGases());
}

void CommonGasesEditor::addGas()
{
    GasInputDialog input(this);
    if (Prompts::execDialog(&input) != QDialog::Accepted)
        return;
    // A new gas goes to the end whatever its mass; the order by mass returns when the editor is
    // next filled from the map.
    const int row = m_table->rowCount();
    {
        const QSignalBlocker blocker(m_table);
        m_table->insertRow(row);
        setRow(row, massText(input.mass()), input.name().trimmed());
    }
    m_table->resizeRowsToContents();
    // Done after the signals are free again, so that the text of the new row is remembered.
    m_table->selectRow(row);
    m_table->setFocus();
}

void CommonGasesEditor::removeGases()
{
    QList<int> rows;
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    for (const QTableWidgetItem *item : selected) {
        // A selected row reports an item for each column; counting just the mass cells gives each
        // row once.
        if (item->column() == MassColumn && !rows.contains(item->row()))
            rows << item->row();
    }
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    // From the bottom up, because a removal shifts the rows below it: with rows 2 and 5, removing
    // 2 first would turn 5 into 4.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        m_table->removeRow(*it);
    if (m_table->rowCount() > 0) {
        // The row that moved up into the gap is selected, or the last one: after removing row 8 of
        // 0 to 8, min(8, 7) selects row 7.
        m_table->selectRow(std::min(rows.first(), m_table->rowCount() - 1));
        m_table->setFocus();
    }
}

void CommonGasesEditor::keyPressEvent(QKeyEvent *event)
{
    // While a cell is edited its line edit consumes Delete to erase text, so the key removes a gas
    // only when no edit took it.
    QDialog::keyPressEvent(event);
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier)
        removeGases();
}

void CommonGasesEditor::rememberText(QTableWidgetItem *item)
{
    // No current cell, as in an emptied table, leaves the earlier text.
    if (item)
        m_rememberedText = item->text();
}

void CommonGasesEditor::onItemChanged(QTableWidgetItem *item)
{
    if (!item || item->column() != MassColumn)
        return;
    const QString text = item->text();
    // The setText calls below would otherwise report a change and enter this method again.
    const QSignalBlocker blocker(m_table);
    // A typed 28.7 is taken and rewritten as 28; a refused text gives way to the remembered one.
    if (cellMasses.takes(text))
        item->setText(massText(NumberText::toDouble(text)));
    else
        item->setText(m_rememberedText);
    // A second edit of the same cell may come without a change of the current cell, so the text is
    // renewed here.
    m_rememberedText = item->text();
}

void CommonGasesEditor::applyAndAccept()
{
    // A mass still being typed is taken or refused while the editor stands.
    if (!cellEditsAccepted(this))
        return;
    // Emptied only once open edits are settled, so a refusal above leaves the earlier map whole.
    m_gases.clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *massItem = m_table->item(row, MassColumn);
        const QTableWidgetItem *nameItem = m_table->item(row, NameColumn);
        bool ok = false;
        const double mass = massItem ? NumberText::toDouble(massItem->text(), &ok) : 0.0;
        // Rows without a readable mass or without a name are passed over silently.
        if (!ok || !nameItem || nameItem->text().isEmpty())
            continue;
        // Inserting replaces an equal mass, so the lower row wins: 28 "CO" added beneath 28 "N2 or
        // CO" leaves "CO" alone.
        m_gases.insert(mass, nameItem->text());
    }
    accept();
}

void CommonGasesEditor::reject()
{
    cellEditsDiscarded(this);
    QDialog::reject();
}

void GasInputDialog::accept()
{
    if (numberFieldsAccepted(this))
        QDialog::accept();
}
