#include "NumberFieldCheck.h"

#include "NumberFields.h"
#include "NumberText.h"
#include "Prompts.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QModelIndex>
#include <QSpinBox>
#include <QTimer>

#include <cmath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("NumberFields", text);
}

QString errorTitle()
{
    return tr("Error");
}

// The view whose cell the editor edits: the editor lies in its viewport.
QAbstractItemView *viewOf(QWidget *editor)
{
    for (QWidget *widget = editor->parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            return view;
    }
    return nullptr;
}

// What a cell's editor holds, as the cell would take it.
struct CellText
{
    QString text;   // without a spin box's prefix and suffix, spaces around it aside
    QLocale locale; // the one it is read in
    CellNumbers numbers;
    bool taken = false;
};

CellText spinBoxText(const QAbstractSpinBox *box)
{
    CellText cell;
    cell.locale = box->locale();
    cell.taken = box->hasAcceptableInput();
    QString text = box->text();
    const auto strip = [&text](const QString &prefix, const QString &suffix) {
        if (text.startsWith(prefix))
            text.remove(0, prefix.size());
        if (text.endsWith(suffix))
            text.chop(suffix.size());
    };
    if (const auto *doubles = qobject_cast<const QDoubleSpinBox *>(box)) {
        strip(doubles->prefix(), doubles->suffix());
        cell.numbers = {doubles->minimum(), doubles->maximum(), doubles->decimals()};
    } else if (const auto *whole = qobject_cast<const QSpinBox *>(box)) {
        strip(whole->prefix(), whole->suffix());
        cell.numbers = {double(whole->minimum()), double(whole->maximum()), 0};
    }
    cell.text = text.trimmed();
    return cell;
}

// Why the cell does not take its editor's text; empty when it takes it.
QString refusal(QWidget *editor, const CellText &cell, const QString &name)
{
    if (cell.taken)
        return QString();
    const QString invalid = name.isEmpty() ? tr("Invalid value") : tr("Invalid %1 value").arg(name);
    const QString decimal = cell.locale.decimalPoint();
    if (cell.text.isEmpty())
        return tr("%1: the cell needs a number, typed with \"%2\" as the decimal separator.")
            .arg(invalid, decimal);
    if (NumberFields::holdsGroupSeparator(cell.text, cell.locale))
        return NumberFields::refusalText(editor, name);
    bool number = false;
    const double value = cell.locale.toDouble(cell.text, &number);
    if (!number)
        return tr("%1: \"%2\" is no number. Type numbers with \"%3\" as the decimal separator, "
                  "without a digit group separator.")
            .arg(invalid, cell.text, decimal);
    const QLocale shown = NumberText::fieldLocale(cell.locale);
    const CellNumbers &numbers = cell.numbers;
    const QString bottom = NumberText::format(shown, numbers.bottom);
    if (numbers.bottomExcluded && value <= numbers.bottom)
        return tr("%1: \"%2\" is not greater than %3.").arg(invalid, cell.text, bottom);
    if (value < numbers.bottom || value > numbers.top) {
        if (numbers.top == std::numeric_limits<double>::max())
            return tr("%1: \"%2\" is less than %3.").arg(invalid, cell.text, bottom);
        return tr("%1: \"%2\" lies outside %3 to %4.")
            .arg(invalid, cell.text, bottom, NumberText::format(shown, numbers.top));
    }
    if (numbers.decimals == 0)
        return tr("%1: \"%2\" is no whole number.").arg(invalid, cell.text);
    return tr("%1: \"%2\" has more than %3 decimals.")
        .arg(invalid, cell.text)
        .arg(numbers.decimals);
}

// A refusal waits on its view until it is told or dropped.
const char *const pendingRefusal = "pendingCellRefusal";

QString takePendingRefusal(QAbstractItemView *view)
{
    const QString text = view->property(pendingRefusal).toString();
    view->setProperty(pendingRefusal, QVariant());
    return text;
}

// The box of a refusal no window asked for: over the view's window while
// that stands, else over the program's, so that a window gone meanwhile
// takes no box with it and the text is still told.
void tellPendingRefusal(QAbstractItemView *view)
{
    const QString text = takePendingRefusal(view);
    if (text.isEmpty())
        return;
    QWidget *window = view->window();
    Prompts::messageBox(window->isVisible() ? window : Prompts::window(), QMessageBox::Critical,
                        errorTitle(), text);
}

// The cell editors open in the tables within root, each with its view.
QList<QPair<QAbstractItemView *, QWidget *>> openCellEditors(QWidget *root)
{
    QList<QPair<QAbstractItemView *, QWidget *>> editors;
    const QList<QAbstractItemView *> views = root->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *view : views) {
        // The editor an edit opened, at the current cell (the number tables
        // keep no widget in a cell for good).
        if (QWidget *editor = view->indexWidget(view->currentIndex()))
            editors.append({view, editor});
    }
    return editors;
}

bool isNegativeZero(const QString &text, const QLocale &locale)
{
    bool number = false;
    const double value = locale.toDouble(text, &number);
    return number && value == 0.0 && std::signbit(value);
}

} // namespace

bool CellNumbers::takes(const QString &text) const
{
    QDoubleValidator validator(bottom, top, decimals);
    validator.setLocale(NumberText::fieldLocale());
    QString input = cellText(text);
    int position = 0;
    if (NumberFields::holdsGroupSeparator(input, validator.locale())
        || validator.validate(input, position) != QValidator::Acceptable)
        return false;
    return !bottomExcluded || validator.locale().toDouble(input) > bottom;
}

QString CellNumbers::cellText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A validator of no negative numbers refuses "-0", which is 0 all the same.
    if (isNegativeZero(trimmed, NumberText::fieldLocale()))
        return trimmed.mid(1);
    return trimmed;
}

bool numberFieldsAccepted(QWidget *root)
{
    QWidget *field = NumberFields::firstRefusedField(root);
    if (!field)
        return true;
    NumberFields::reveal(field);
    Prompts::messageBox(root, QMessageBox::Critical, errorTitle(),
                        NumberFields::refusalText(field));
    // The box took the focus and the selection with it: the text is ready to retype.
    NumberFields::reveal(field);
    return false;
}

bool cellTextRefused(QWidget *editor, const QModelIndex &index, const CellNumbers &numbers,
                     Qt::Orientation namedBy)
{
    CellText cell;
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(editor)) {
        cell = spinBoxText(box);
    } else if (const auto *line = qobject_cast<const QLineEdit *>(editor)) {
        cell.text = line->text().trimmed();
        cell.locale = NumberText::fieldLocale();
        cell.numbers = numbers;
        // A text that is still the cell's own was not typed: nothing to refuse.
        cell.taken = line->text() == index.data(Qt::EditRole).toString()
            || numbers.takes(cell.text);
    } else {
        return false;
    }
    const int section = namedBy == Qt::Horizontal ? index.column() : index.row();
    const QString name
        = index.model()->headerData(section, namedBy, Qt::DisplayRole).toString().simplified();
    const QString text = refusal(editor, cell, name);
    if (text.isEmpty())
        return false;
    // Told once the view has closed the editor: a box while it hands its
    // text over would take the focus from it, which hands the text over again.
    // A window that is being closed or accepted meanwhile tells it or drops it
    // itself, while it still stands (cellEditsAccepted, cellEditsDiscarded).
    QAbstractItemView *view = viewOf(editor);
    if (!view) {
        QTimer::singleShot(0, qApp, [text] {
            Prompts::messageBox(Prompts::window(), QMessageBox::Critical, errorTitle(), text);
        });
        return true;
    }
    view->setProperty(pendingRefusal, text);
    QTimer::singleShot(0, view, [view] { tellPendingRefusal(view); });
    return true;
}

bool cellEditsAccepted(QWidget *root)
{
    // The text of an editor still open goes to its cell as Return hands it
    // over, and a text the cell refuses waits on its view.
    for (const auto &[view, editor] : openCellEditors(root)) {
        QAbstractItemDelegate *delegate = view->itemDelegateForIndex(view->currentIndex());
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const QList<QAbstractItemView *> views = root->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *view : views) {
        const QString text = takePendingRefusal(view);
        if (text.isEmpty())
            continue;
        view->setFocus(Qt::OtherFocusReason);
        Prompts::messageBox(root, QMessageBox::Critical, errorTitle(), text);
        return false;
    }
    return true;
}

void cellEditsDiscarded(QWidget *root)
{
    for (const auto &[view, editor] : openCellEditors(root)) {
        Q_EMIT view->itemDelegateForIndex(view->currentIndex())
            ->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const QList<QAbstractItemView *> views = root->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *view : views)
        takePendingRefusal(view);
}
