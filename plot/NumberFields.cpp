#include "NumberFields.h"

#include "DialogHooks.h"
#include "NumberText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBox>

namespace {

const char *const numberFieldProperty = "numberField";
const char *const foldOpenerProperty = "foldOpener";

QString tr(const char *text)
{
    return QCoreApplication::translate("NumberFields", text);
}

// What a label shows, as one line: no mnemonic marks, no colon at the end.
QString cleaned(const QString &text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                plain += text.at(++i);
            continue;
        }
        plain += text.at(i);
    }
    plain = plain.simplified();
    while (plain.endsWith(QLatin1Char(':')))
        plain.chop(1);
    return plain.trimmed();
}

// The text of a label, as one line; empty for any other item.
QString labelText(const QLayoutItem *item)
{
    const auto *label = item ? qobject_cast<const QLabel *>(item->widget()) : nullptr;
    return label ? cleaned(label->text()) : QString();
}

// The text of a label or of a check box: a check box that stands before a
// field in a grid row switches the field's use and names it as a label
// would ("Stopped after [50] Cycle(s)").
QString captionText(const QLayoutItem *item)
{
    const auto *box = item ? qobject_cast<const QCheckBox *>(item->widget()) : nullptr;
    return box ? cleaned(box->text()) : labelText(item);
}

// The label that names the item at index of layout: the row's label of a
// form, the nearest label or check box left of it in a grid row (else the
// label above it), the nearest label before it in a box. Empty when none.
QString labelBefore(const QLayout *layout, int index)
{
    if (const auto *form = qobject_cast<const QFormLayout *>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        form->getItemPosition(index, &row, &role);
        return role == QFormLayout::FieldRole ? labelText(form->itemAt(row, QFormLayout::LabelRole))
                                              : QString();
    }
    if (const auto *grid = qobject_cast<const QGridLayout *>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        for (int left = column - 1; left >= 0; --left) {
            const QString caption = captionText(grid->itemAtPosition(row, left));
            if (!caption.isEmpty())
                return caption;
        }
        return row > 0 ? labelText(grid->itemAtPosition(row - 1, column)) : QString();
    }
    for (int before = index - 1; before >= 0; --before) {
        const QString label = labelText(layout->itemAt(before));
        if (!label.isEmpty())
            return label;
    }
    return QString();
}

// The items that lead from layout down to widget, outermost first.
bool pathTo(const QLayout *layout, const QWidget *widget,
            QList<std::pair<const QLayout *, int>> &path)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget
            || (item->layout() && pathTo(item->layout(), widget, path))) {
            path.prepend({layout, i});
            return true;
        }
    }
    return false;
}

QString labelInLayouts(const QWidget *field)
{
    // The field itself, then each widget around it, in the layout of its parent.
    for (const QWidget *holder = field; holder && !holder->isWindow();
         holder = holder->parentWidget()) {
        const QWidget *parent = holder->parentWidget();
        if (!parent || !parent->layout())
            continue;
        QList<std::pair<const QLayout *, int>> path;
        if (!pathTo(parent->layout(), holder, path))
            continue;
        for (auto step = path.crbegin(); step != path.crend(); ++step) {
            const QString label = labelBefore(step->first, step->second);
            if (!label.isEmpty())
                return label;
        }
    }
    return QString();
}

struct FieldText
{
    QString number; // the text without prefix and suffix
    QLocale locale;
};

// A spin box's text between its prefix and suffix, in the box's locale.
template <typename SpinBox>
FieldText spinBoxText(const SpinBox *box)
{
    FieldText text {box->text(), box->locale()};
    if (text.number.startsWith(box->prefix()))
        text.number.remove(0, box->prefix().size());
    if (text.number.endsWith(box->suffix()))
        text.number.chop(box->suffix().size());
    return text;
}

// The text of a number field and the locale it reads it in; false for a
// widget that is no number field.
bool fieldText(const QWidget *field, FieldText &text)
{
    if (const auto *box = qobject_cast<const QSpinBox *>(field)) {
        text = spinBoxText(box);
        return true;
    }
    if (const auto *box = qobject_cast<const QDoubleSpinBox *>(field)) {
        text = spinBoxText(box);
        return true;
    }
    const auto *edit = qobject_cast<const QLineEdit *>(field);
    if (!edit)
        return false;
    const QValidator *validator = edit->validator();
    if (qobject_cast<const QDoubleValidator *>(validator)
        || qobject_cast<const QIntValidator *>(validator)) {
        text = {edit->text(), validator->locale()};
        return true;
    }
    if (edit->property(numberFieldProperty).toBool()) {
        text = {edit->text(), NumberText::fieldLocale()};
        return true;
    }
    return false;
}

bool acceptsInput(const QWidget *field)
{
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(field))
        return box->hasAcceptableInput();
    const auto *edit = qobject_cast<const QLineEdit *>(field);
    // A marked edit has no validator: a separator makes its text no number.
    return edit && edit->validator() && edit->hasAcceptableInput();
}

// The button that opens widget again when it is a section the user folds
// away (markAsFoldable); null for any other widget.
QAbstractButton *foldOpener(const QWidget *widget)
{
    return widget->property(foldOpenerProperty).value<QPointer<QAbstractButton>>();
}

// Whether the user can have typed into the field: every widget between it
// and root that is hidden is a page another one stands in front of (a
// stacked page, a tab, a tool-box item) or a section the user folded away,
// not a part its window put away because it does not apply.
bool withinReach(const QWidget *field, const QWidget *root)
{
    for (const QWidget *widget = field; widget && widget != root;
         widget = widget->parentWidget()) {
        if (!widget->isHidden())
            continue;
        const QWidget *parent = widget->parentWidget();
        const bool page = qobject_cast<const QStackedWidget *>(parent)
            || (qobject_cast<const QScrollArea *>(widget)
                && qobject_cast<const QToolBox *>(parent));
        if (!page && !foldOpener(widget))
            return false;
    }
    return true;
}

} // namespace

bool NumberFields::holdsGroupSeparator(QStringView text, const QLocale &locale,
                                       const QString &prefix, const QString &suffix)
{
    if (!prefix.isEmpty() && text.startsWith(prefix))
        text = text.mid(prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text.chop(suffix.size());
    const QString separator = locale.groupSeparator();
    return !separator.isEmpty() && text.contains(separator);
}

void NumberFields::markAsNumberField(QLineEdit *edit)
{
    edit->setProperty(numberFieldProperty, true);
}

void NumberFields::markAsFoldable(QWidget *section, QAbstractButton *opener)
{
    section->setProperty(foldOpenerProperty,
                         QVariant::fromValue(QPointer<QAbstractButton>(opener)));
}

bool NumberFields::holdsRefusedText(const QWidget *field)
{
    FieldText text;
    return fieldText(field, text) && holdsGroupSeparator(text.number, text.locale)
        && !acceptsInput(field);
}

QWidget *NumberFields::firstRefusedField(const QWidget *root)
{
    if (!root)
        return nullptr;
    if (root->isEnabled() && holdsRefusedText(root))
        return const_cast<QWidget *>(root);
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->isEnabled() && holdsRefusedText(widget) && withinReach(widget, root))
            return widget;
    }
    return nullptr;
}

QString NumberFields::fieldName(const QWidget *field)
{
    const QList<QLabel *> labels = field->window()->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->buddy() == field && !cleaned(label->text()).isEmpty())
            return cleaned(label->text());
    }
    if (!field->accessibleName().isEmpty())
        return cleaned(field->accessibleName());
    return labelInLayouts(field);
}

QString NumberFields::refusalText(const QWidget *field)
{
    return refusalText(field, fieldName(field));
}

QString NumberFields::refusalText(const QWidget *field, const QString &label)
{
    FieldText text;
    if (!fieldText(field, text))
        text = {QString(), QLocale()};
    const QString name = cleaned(label);
    const QString invalid = name.isEmpty() ? tr("Invalid value") : tr("Invalid %1 value").arg(name);
    return tr("%1: \"%2\" holds the digit group separator \"%3\". Type numbers without it, with "
              "\"%4\" as the decimal separator.")
        .arg(invalid, text.number.trimmed(), text.locale.groupSeparator(),
             text.locale.decimalPoint());
}

void NumberFields::reveal(QWidget *field)
{
    QList<QWidget *> chain;
    for (QWidget *widget = field; widget && !widget->isWindow(); widget = widget->parentWidget())
        chain << widget;
    // Outermost first, so that each page shows before the one inside it.
    bool unfolded = false;
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        QWidget *widget = *it;
        // Opened as the user opens it, so that its arrow follows.
        if (QAbstractButton *opener = widget->isHidden() ? foldOpener(widget) : nullptr) {
            opener->click();
            unfolded = true;
        }
        QWidget *parent = widget->parentWidget();
        if (auto *stack = qobject_cast<QStackedWidget *>(parent)) {
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                tabs->setCurrentWidget(widget);
            else
                stack->setCurrentWidget(widget);
        } else if (auto *box = qobject_cast<QToolBox *>(parent)) {
            // The tool box keeps each item in a scroll area of its own.
            for (QWidget *page : std::as_const(chain)) {
                if (box->indexOf(page) >= 0) {
                    box->setCurrentWidget(page);
                    break;
                }
            }
        }
    }
    // A section just opened has its place once its layouts have run.
    if (unfolded)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *widget : std::as_const(chain)) {
        if (auto *area = qobject_cast<QScrollArea *>(widget))
            area->ensureWidgetVisible(field);
    }
    field->setFocus(Qt::OtherFocusReason);
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        box->selectAll();
    else if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
}

bool NumberFields::acceptable(QWidget *root)
{
    QWidget *field = firstRefusedField(root);
    if (!field)
        return true;
    reveal(field);
    Graphora::critical(root, tr("Error"), refusalText(field));
    // The box took the focus and the selection with it: the text is ready to retype.
    reveal(field);
    return false;
}

FieldValidator::FieldValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    setLocale(NumberText::fieldLocale());
}

FieldValidator::FieldValidator(QObject *parent)
    : QDoubleValidator(parent)
{
    setLocale(NumberText::fieldLocale());
}

QValidator::State FieldValidator::validate(QString &input, int &pos) const
{
    if (NumberFields::holdsGroupSeparator(input, locale()))
        return Intermediate;
    return QDoubleValidator::validate(input, pos);
}

void FieldValidator::fixup(QString &input) const
{
    if (!NumberFields::holdsGroupSeparator(input, locale()))
        QDoubleValidator::fixup(input);
}
