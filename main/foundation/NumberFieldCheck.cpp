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
#include <QPointer>
#include <QSpinBox>
#include <QTimer>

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
    if (value < cell.numbers.bottom || value > cell.numbers.top)
        return tr("%1: \"%2\" lies outside %3 to %4.")
            .arg(invalid, cell.text, NumberText::format(shown, cell.numbers.bottom),
                 NumberText::format(shown, cell.numbers.top));
    return tr("%1: \"%2\" has more than %3 decimals.")
        .arg(invalid, cell.text)
        .arg(cell.numbers.decimals);
}

} // namespace

bool CellNumbers::takes(const QString &text) const
{
    QDoubleValidator validator(bottom, top, decimals);
    validator.setLocale(NumberText::fieldLocale());
    QString input = text.trimmed();
    int position = 0;
    return !NumberFields::holdsGroupSeparator(input, validator.locale())
        && validator.validate(input, position) == QValidator::Acceptable;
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
    QPointer<QAbstractItemView> view = viewOf(editor);
    QTimer::singleShot(0, view ? static_cast<QObject *>(view) : qApp, [view, text] {
        Prompts::messageBox(view, QMessageBox::Critical, errorTitle(), text);
    });
    return true;
}
