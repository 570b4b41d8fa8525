/*
 * Runs the editor for one user-defined signal, with the variable table itself as the working copy.
 * setVarRow packs a variable into the item data of a row's first cell, and readRow unpacks it
 * again, so the visible texts are for display only and are not parsed back. Buttons, double clicks
 * and keys lead to the add, edit, duplicate and remove slots, which change the table at once.
 * accept tests the name and the expression against the current rows and closes the dialog only
 * when nothing is wrong. Initial values are put in with the setters before the dialog is shown,
 * and results are read with the getters afterwards.
 */
#include "UdsConfigDialog.h"

#include "NumberText.h"
#include "UdsCfg.h"
#include "UdsExprForm.h"
#include "UdsVarDialog.h"
#include "foundation/HelpMapper.h"
#include "foundation/Prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The parent owns the button. The object name is taken as Latin-1, so it has to stay plain ASCII
// text to read the same everywhere.
QToolButton *toolButton(QWidget *parent, const char *objectName, const QString &icon,
                        const QString &toolTip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAutoRaise(true);
    button->setIcon(QIcon(icon));
    button->setToolTip(toolTip);
    return button;
}

// These ids all lie above the 1 to 320 range that setVarRow shows as masses, so a signal number
// falls into one group or the other, not both.
bool isAuxSignal(int signal)
{
    return signal == 1000 || signal == 1100 || signal == 1200 || signal == 1300 || signal == 1400
        || signal == 1500;
}

} // namespace

// Builds the widgets, then the layouts, then the connections. The signal map and the names are
// copied, so later changes in the caller's lists do not reach an open dialog.
UdsConfigDialog::UdsConfigDialog(const QMap<int, QString> &signalMap,
                                 const QStringList &otherNames, QWidget *parent)
    : QDialog(parent)
    , m_signals(signalMap)
    , m_otherNames(otherNames)
{
    setObjectName(QStringLiteral("UserDefSignalSetup"));
    setWindowTitle(tr("User-Defined Signal Editor"));
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::Uds);

    m_attributesGroupBox = new QGroupBox(tr("Signal Attributes"), this);
    m_attributesGroupBox->setObjectName(QStringLiteral("attributesGroupBox"));
    m_sigNameLabel = new QLabel(tr("Signal Name"), m_attributesGroupBox);
    m_sigNameLabel->setObjectName(QStringLiteral("sigNameLabel"));
    m_sigNameEdit = new QLineEdit(m_attributesGroupBox);
    m_sigNameEdit->setObjectName(QStringLiteral("sigNameEdit"));
    m_sigNameEdit->setPlaceholderText(tr("(Name must be unique)"));
    // The limit holds for typed names; setName raises it when a stored name is longer.
    m_sigNameEdit->setMaxLength(UdsCfg::maxNameLength);
    m_sigUnitLabel = new QLabel(tr("Unit"), m_attributesGroupBox);
    m_sigUnitLabel->setObjectName(QStringLiteral("sigUnitLabel"));
    m_sigUnitEdit = new QLineEdit(m_attributesGroupBox);
    m_sigUnitEdit->setObjectName(QStringLiteral("sigUnitEdit"));
    m_sigUnitEdit->setPlaceholderText(tr("(Optional)"));
    m_sigUnitEdit->setMaxLength(UdsCfg::maxUnitLength);
    auto *attributes = new QFormLayout(m_attributesGroupBox);
    attributes->addRow(m_sigNameLabel, m_sigNameEdit);
    attributes->addRow(m_sigUnitLabel, m_sigUnitEdit);

    m_definitionGroupBox = new QGroupBox(tr("Signal Definition"), this);
    m_definitionGroupBox->setObjectName(QStringLiteral("definitionGroupBox"));
    m_defDescriptionLabel = new QLabel(
        tr("Define your signal with a math expression using variables, constants and functions. "
           "A variable must be associated with an existing signal."),
        m_definitionGroupBox);
    m_defDescriptionLabel->setObjectName(QStringLiteral("defDescriptionLabel"));
    m_defDescriptionLabel->setEnabled(false);
    m_defDescriptionLabel->setWordWrap(true);
    // Three blank rows to start with. A blank row has no items at all, which is what isRowFilled
    // looks for.
    m_variableTable = new QTableWidget(3, 3, m_definitionGroupBox);
    m_variableTable->setObjectName(QStringLiteral("variableTable"));
    m_variableTable->setHorizontalHeaderLabels(
        {tr("Variable Name"), tr("Assigned Value"), tr("Notes")});
    // Cells cannot be typed into: a typed text would change only what is displayed and leave the
    // item data behind it as it was. Changes go through UdsVarDialog and setVarRow instead.
    m_variableTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_variableTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_variableTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_variableTable->horizontalHeader()->setStretchLastSection(true);
    m_variableTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Tab moves on to the next widget instead of walking through the cells, so the keyboard can
    // leave the table.
    m_variableTable->setTabKeyNavigation(false);
    m_addVarButton = toolButton(m_definitionGroupBox, "addVarButton",
                                QStringLiteral(":/images/add-dimgray.png"), tr("Add a new variable"));
    m_duplicateVarButton
        = toolButton(m_definitionGroupBox, "duplicateVarButton",
                     QStringLiteral(":/images/duplicate-dimgray.png"), tr("Duplicate selected variable"));
    m_editVarButton = toolButton(m_definitionGroupBox, "editVarButton",
                                 QStringLiteral(":/images/edit-dimgray.png"), tr("Edit selected variable"));
    m_removeVarButton
        = toolButton(m_definitionGroupBox, "removeVarButton",
                     QStringLiteral(":/images/minus-dimgray.png"), tr("Remove selected variable"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_addVarButton);
    buttons->addWidget(m_duplicateVarButton);
    buttons->addWidget(m_editVarButton);
    buttons->addWidget(m_removeVarButton);
    m_label = new QLabel(tr("Math Expression:"), m_definitionGroupBox);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setEnabled(false);
    m_sigValueLabel = new QLabel(tr("Signal value ="), m_definitionGroupBox);
    m_sigValueLabel->setObjectName(QStringLiteral("sigValueLabel"));
    m_mathExprEdit = new QLineEdit(m_definitionGroupBox);
    m_mathExprEdit->setObjectName(QStringLiteral("mathExprEdit"));
    // The sample is written in the C form and converted, so that its separators match what the
    // user has to type under the current locale.
    m_mathExprEdit->setPlaceholderText(udsConvertExpr(tr("constant_A * max(var_X, var_Y) "),
                                                      UdsExprForm::c(),
                                                      UdsExprForm::ofLocale(QLocale())));
    auto *expression = new QHBoxLayout;
    expression->addWidget(m_sigValueLabel);
    expression->addWidget(m_mathExprEdit);
    auto *definition = new QVBoxLayout(m_definitionGroupBox);
    definition->addWidget(m_defDescriptionLabel);
    definition->addWidget(m_variableTable);
    definition->addLayout(buttons);
    definition->addWidget(m_label);
    definition->addLayout(expression);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_attributesGroupBox);
    layout->addWidget(m_definitionGroupBox, 1);
    layout->addWidget(m_buttonBox);
    resize(550, 400);

    // Goes to the accept of this class, so OK runs the checks before the dialog can close.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &UdsConfigDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_addVarButton, &QToolButton::clicked, this, &UdsConfigDialog::addVar);
    connect(m_duplicateVarButton, &QToolButton::clicked, this, &UdsConfigDialog::duplicateVar);
    connect(m_editVarButton, &QToolButton::clicked, this, &UdsConfigDialog::editVar);
    connect(m_removeVarButton, &QToolButton::clicked, this, &UdsConfigDialog::removeVar);
    connect(m_variableTable, &QTableWidget::cellDoubleClicked, this,
            &UdsConfigDialog::onVarTableDoubleClicked);
    // The table receives key presses before the dialog does, so Return and Delete have to be
    // caught on the table itself; see eventFilter.
    m_variableTable->installEventFilter(this);
}

QString UdsConfigDialog::name() const
{
    return m_sigNameEdit->text();
}

QString UdsConfigDialog::unit() const
{
    return m_sigUnitEdit->text();
}

QString UdsConfigDialog::mathExpr() const
{
    return m_mathExprEdit->text();
}

// A longer text read from a file is kept whole; it cannot grow.
void UdsConfigDialog::setName(const QString &name)
{
    // The limit is raised before the text is set, because QLineEdit cuts a text to the limit in
    // force. A name of 20 characters gives a limit of 20, one of 5 characters leaves it at 16.
    m_sigNameEdit->setMaxLength(std::max(UdsCfg::maxNameLength, int(name.size())));
    m_sigNameEdit->setText(name);
}

void UdsConfigDialog::setUnit(const QString &unit)
{
    // Same order as in setName: limit first, then text. A unit of 11 characters sets the limit to
    // 11, a shorter one than 8 keeps it at 8.
    m_sigUnitEdit->setMaxLength(std::max(UdsCfg::maxUnitLength, int(unit.size())));
    m_sigUnitEdit->setText(unit);
}

void UdsConfigDialog::setMathExpr(const QString &expr)
{
    m_mathExprEdit->setText(expr);
}

// A row counts as filled when its first cell carries a variable name. A row outside the table,
// such as the -1 of currentRow without a selection, has no item and so counts as blank.
bool UdsConfigDialog::isRowFilled(int row) const
{
    const QTableWidgetItem *item = m_variableTable->item(row, 0);
    return item && !item->data(VarNameRole).toString().isEmpty();
}

// Takes the variable from the data of column 0, the counterpart of setVarRow; a role added there
// has to be read here too. The record's value field is not stored in the table and keeps what var
// came with. Returns false and leaves var untouched when the cell has no item.
bool UdsConfigDialog::readRow(int row, UdsExprVar &var) const
{
    const QTableWidgetItem *item = m_variableTable->item(row, 0);
    if (!item)
        return false;
    var.varName = item->data(VarNameRole).toString();
    var.varType = item->data(VarTypeRole).toInt();
    var.linkedId = item->data(LinkedIdRole).toInt();
    var.linkedName = item->data(LinkedNameRole).toString();
    var.constValue = item->data(ConstValueRole).toDouble();
    return true;
}

// Collects the filled rows from top to bottom and skips blank ones, wherever they stand.
QList<UdsExprVar *> UdsConfigDialog::exprVars() const
{
    QList<UdsExprVar *> vars;
    for (int row = 0; row < m_variableTable->rowCount(); ++row) {
        UdsExprVar var;
        if (isRowFilled(row) && readRow(row, var))
            vars.append(new UdsExprVar(var));
    }
    return vars;
}

// Leaves one row more than there are variables, so two variables give three rows and an empty list
// gives one. The records are only read; the table keeps copies of their fields.
void UdsConfigDialog::setExprVars(const QList<UdsExprVar *> &vars)
{
    m_variableTable->setRowCount(int(vars.size()) + 1);
    for (qsizetype i = 0; i < vars.size(); ++i)
        setVarRow(int(i), *vars.at(i));
    m_variableTable->resizeColumnsToContents();
    m_variableTable->resizeRowsToContents();
}

// Writes all three cells of a row from one variable and replaces what was there. A row outside the
// table is ignored, so the row must exist first; firstFreeRow sees to that for new variables.
void UdsConfigDialog::setVarRow(int row, const UdsExprVar &var)
{
    if (row < 0 || row >= m_variableTable->rowCount())
        return;
    auto *nameItem = new QTableWidgetItem(var.varName);
    nameItem->setTextAlignment(Qt::AlignCenter);
    // The data behind the name cell is the record that readRow gives back; the texts of the row
    // are derived from it.
    nameItem->setData(VarNameRole, var.varName);
    nameItem->setData(VarTypeRole, var.varType);
    nameItem->setData(LinkedIdRole, var.linkedId);
    nameItem->setData(LinkedNameRole, var.linkedName);
    nameItem->setData(ConstValueRole, var.constValue);
    // The table takes the item over and deletes the one it replaces.
    m_variableTable->setItem(row, 0, nameItem);

    // The clone brings the centred alignment along, and the data roles too, though readRow looks
    // only at column 0.
    QTableWidgetItem *valueItem = nameItem->clone();
    // Six significant digits are for display only: 0.123456789 shows as 0.123457, while
    // ConstValueRole keeps the full number for editing and evaluation.
    if (var.varType == UdsExprVar::Constant)
        valueItem->setText(NumberText::format(var.constValue, 'g', 6));
    else
        valueItem->setText(var.linkedName.isEmpty()
                               ? QStringLiteral("linkedId %1").arg(var.linkedId)
                               : var.linkedName);
    m_variableTable->setItem(row, 1, valueItem);
    m_variableTable->resizeColumnToContents(1);

    const QString notInScan = tr(" (Not in current scan)");
    // Only the low 16 bits matter for the kind of signal: linked id 131100 is 2 * 65536 + 28, so
    // step 2 and signal 28, noted as "28 AMU".
    const int signal = udsSignalOf(var.linkedId);
    QString note;
    bool missing = false;
    // The type is tested before the signal number, since a constant's linkedId means nothing here:
    // it may hold the marker from addVar or a link the variable had before it was edited.
    if (var.varType == UdsExprVar::Constant) {
        note = tr("Constant");
    } else if (var.varType == UdsExprVar::Linked && signal >= 1 && signal <= 320) {
        note = tr("%1 AMU").arg(signal);
        // Values are bound by id alone: a variable stored under an older
        // label (a renamed gas, a step of another mode) still computes.
        missing = !m_signals.contains(var.linkedId);
    } else if (var.varType == UdsExprVar::Linked && isAuxSignal(signal)) {
        note = tr("Auxiliary signal");
        // An auxiliary signal counts as present when any step in the map has it, whereas a mass
        // needs its exact id. Id 66536 (step 1, signal 1000) is thus found if the map only holds
        // key 1000 (step 0, signal 1000). The loop ends at the first match.
        missing = true;
        for (auto it = m_signals.cbegin(); it != m_signals.cend() && missing; ++it)
            missing = udsSignalOf(it.key()) != signal;
    } else {
        // Neither a constant, a mass nor a listed auxiliary signal: nothing to name, so the note
        // is the bare warning.
        note = tr("(Not in current scan)");
        missing = true;
    }
    QTableWidgetItem *noteItem = valueItem->clone();
    // The fallback note already says that the signal is not in the scan, so the suffix goes only
    // to notes that name a signal, as in "28 AMU (Not in current scan)".
    if (missing && note != tr("(Not in current scan)"))
        note += notInScan;
    noteItem->setText(note);
    // The warning does not block anything: the row stays usable, and accept does not look at it.
    if (missing)
        noteItem->setIcon(QIcon(QStringLiteral(":images/warning.png")));
    m_variableTable->setItem(row, 2, noteItem);
}

// Returns the row for a new variable and may enlarge the table to provide it, so call it only when
// a row is really about to be written.
int UdsConfigDialog::firstFreeRow()
{
    const int rows = m_variableTable->rowCount();
    // With every row removed, the variable goes first and a blank row follows.
    if (rows == 0) {
        m_variableTable->setRowCount(2);
        return 0;
    }
    // Gaps ahead of the last row are used first. In a table of three rows with only row 1 filled,
    // the result is 0.
    for (int row = 0; row < rows - 1; ++row) {
        if (!isRowFilled(row))
            return row;
    }
    // No gap was found: the last row is handed out and a new one is added below it. With rows 0
    // and 1 of three filled, this returns 2 and the table grows to four rows.
    m_variableTable->setRowCount(rows + 1);
    return rows - 1;
}

// Checks in turn that the name is present, that no other signal has it and that there is an
// expression; only the first failure is reported. Names are compared with case, so "Flow" and
// "flow" are different names.
void UdsConfigDialog::accept()
{
    QString failure;
    if (name().isEmpty())
        failure = tr("Signal name must not be empty.");
    else if (m_otherNames.contains(name()))
        failure = tr("Signal name conflicts with an existing one. Please use a different name.");
    else if (mathExpr().isEmpty())
        failure = tr("Math expression must not be empty.");
    if (failure.isEmpty()) {
        // A bad expression would only give missing values at every cycle.
        const QList<UdsExprVar *> vars = exprVars();
        failure = udsCheckExpression(mathExpr(), vars);
        // exprVars made these records for the check alone, so they are freed here whether or not
        // it passed.
        qDeleteAll(vars);
    }
    if (!failure.isEmpty()) {
        udsMessage(this, QMessageBox::Critical, tr("Error"), failure);
        // Returning without the base call keeps the dialog open with all entries in place, so the
        // user can correct them.
        return;
    }
    QDialog::accept();
}

// Nothing is written to the table until the variable dialog is accepted, so cancelling leaves even
// the row count unchanged.
void UdsConfigDialog::addVar()
{
    UdsVarDialog dialog(&m_signals, this);
    if (Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    UdsExprVar var;
    var.varName = dialog.varName();
    var.linkedId = dialog.selectedId();
    var.linkedName = dialog.linkedName();
    // The dialog reports a constant through a special id instead of a link. The type recorded here
    // is what later code goes by, not that id.
    if (var.linkedId == UdsVarDialog::constantMarker) {
        var.varType = UdsExprVar::Constant;
        var.constValue = dialog.constValue();
    } else {
        var.varType = UdsExprVar::Linked;
    }
    setVarRow(firstFreeRow(), var);
}

// Works on the table's current row and writes the result back to the same row, so the order of the
// variables stays as it was.
void UdsConfigDialog::editVar()
{
    const int row = m_variableTable->currentRow();
    UdsExprVar var;
    // Covers no current row (-1) as well as a blank one; readRow fills var only when the first two
    // tests have passed.
    if (row < 0 || !isRowFilled(row) || !readRow(row, var)) {
        udsMessage(this, QMessageBox::Warning, tr("Edit Variable"),
                   tr("Please select a variable to edit."));
        return;
    }
    UdsVarDialog dialog(&m_signals, this);
    dialog.setVarName(var.varName);
    // The dialog has no type field of its own: a constant is shown by choosing the marker entry, a
    // link by choosing its id.
    if (var.varType == UdsExprVar::Constant) {
        dialog.setConstValue(var.constValue);
        dialog.selectLinkedId(UdsVarDialog::constantMarker);
    } else {
        dialog.selectLinkedId(var.linkedId);
    }
    if (Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    var.varName = dialog.varName();
    const int chosen = dialog.selectedId();
    // Only the field that belongs to the new type is replaced. A link turned into a constant keeps
    // its old linkedId in the record, which has no effect while the type is Constant.
    if (chosen == UdsVarDialog::constantMarker) {
        var.varType = UdsExprVar::Constant;
        var.constValue = dialog.constValue();
    } else {
        var.varType = UdsExprVar::Linked;
        var.linkedId = chosen;
    }
    var.linkedName = dialog.linkedName();
    setVarRow(row, var);
}

// Copies type, link and constant of the current row and changes only the name. No dialog is
// opened; the copy can be edited afterwards.
void UdsConfigDialog::duplicateVar()
{
    const int row = m_variableTable->currentRow();
    UdsExprVar var;
    if (row < 0 || !isRowFilled(row) || !readRow(row, var)) {
        udsMessage(this, QMessageBox::Warning, tr("Duplicate Variable"),
                   tr("Please select a variable to duplicate."));
        return;
    }
    // "flow" becomes "flow_copy", and copying that one gives "flow_copy_copy".
    var.varName = QStringLiteral("%1_copy").arg(var.varName);
    setVarRow(firstFreeRow(), var);
}

// Takes the whole row out, so the rows below move up by one. The last row can go as well;
// firstFreeRow copes with an empty table.
void UdsConfigDialog::removeVar()
{
    const int row = m_variableTable->currentRow();
    if (row >= 0)
        m_variableTable->removeRow(row);
}

void UdsConfigDialog::onVarTableDoubleClicked(int row, int)
{
    if (isRowFilled(row)) {
        // editVar takes its row from the current cell, not from an argument, so the clicked row is
        // made current first.
        m_variableTable->setCurrentCell(row, 0);
        editVar();
    } else {
        addVar();
    }
}

// Gives the table its keys: Return or Enter edits a filled row and adds a variable on a blank one
// or with no row current; Delete removes the current row.
bool UdsConfigDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The event type has to be tested before the cast below, which is valid for key events only.
    if (watched == m_variableTable && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (isRowFilled(m_variableTable->currentRow()))
                editVar();
            else
                addVar();
            // The table ignores the key, which would then press the
            // dialog's default OK button and close the editor.
            return true;
        }
        // Unlike Return, Delete is not consumed here, and the event carries on to the base class
        // and the table.
        if (key == Qt::Key_Delete)
            removeVar();
    }
    return QDialog::eventFilter(watched, event);
}
