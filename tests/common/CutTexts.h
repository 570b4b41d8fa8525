#pragma once

// What a person cannot read in a widget as it is shown: texts wider than
// their label, field, button or cell, header texts wider than their
// section, fields pushed past the visible edge of what holds them, and
// horizontal scroll bars. Each finding names the widget and the text.
// A cell shortened in its middle whose tool tip holds the whole text counts
// as read. Texts are measured in the widget's own font against the room its
// style gives them, so the findings hold whatever fonts the machine has.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionToolButton>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace CutTexts {

inline QString nameOf(const QWidget *widget)
{
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className())
        + (name.isEmpty() ? QString() : QLatin1Char(' ') + name);
}

// The part of the widget its ancestors up to the window leave in view, in
// the widget's own coordinates moved by its place in each ancestor.
inline QRect shownPart(const QWidget *widget)
{
    QRect shown = widget->rect();
    const QWidget *child = widget;
    for (const QWidget *parent = widget->parentWidget(); parent && !child->isWindow();
         child = parent, parent = parent->parentWidget()) {
        shown.translate(child->pos());
        shown &= parent->rect();
    }
    return shown;
}

// Notes a text that needs more room than its widget gives it.
inline void noteIfCut(QStringList &found, const QString &where, const QString &text, int needed,
                      int room)
{
    if (needed > room)
        found << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                     .arg(where, text)
                     .arg(needed)
                     .arg(room);
}

inline void checkLabel(const QLabel *label, QStringList &found)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull())
        return;
    const int room
        = label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
    if (label->wordWrap()) {
        if (label->heightForWidth(label->width()) > label->height() + 1)
            found << QStringLiteral("%1: \"%2\" wraps below its height").arg(nameOf(label), text);
        return;
    }
    int needed = 0;
    if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setHtml(text);
        document.setDocumentMargin(0);
        needed = int(document.idealWidth());
    } else {
        for (const QString &line : text.split(QLatin1Char('\n')))
            needed = std::max(needed, label->fontMetrics().horizontalAdvance(line));
    }
    noteIfCut(found, nameOf(label) + QLatin1Char(':'), text, needed, room);
}

inline void checkLineEdit(const QLineEdit *edit, QStringList &found)
{
    const QString text = edit->displayText();
    if (text.isEmpty())
        return;
    // A path the user types or picks is as long as the machine's folders
    // make it (a test's sandbox makes it long); its field scrolls.
    if (!edit->isReadOnly() && text.startsWith(QLatin1Char('/')))
        return;
    const QMargins margins = edit->textMargins();
    // The frame and the style's own margin take a few pixels on each side.
    const int room = edit->contentsRect().width() - margins.left() - margins.right() - 4;
    const int needed = edit->fontMetrics().horizontalAdvance(text);
    noteIfCut(found, nameOf(edit) + QLatin1Char(':'), text, needed, room);
}

inline void checkComboBox(const QComboBox *box, QStringList &found)
{
    const QString text = box->currentText();
    if (text.isEmpty() || box->isEditable())
        return;
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    option.currentText = text;
    option.currentIcon = box->itemIcon(box->currentIndex());
    option.iconSize = box->iconSize();
    QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                               QStyle::SC_ComboBoxEditField, box);
    int room = field.width() - 4;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    const int needed = box->fontMetrics().horizontalAdvance(text);
    noteIfCut(found, nameOf(box) + QLatin1Char(':'), text, needed, room);
}

// A button's text as drawn: a single '&' marks the shortcut and takes no room.
inline QString drawnText(const QString &text)
{
    QString drawn;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        drawn += text.at(i);
    }
    return drawn;
}

// A button's style option as it paints itself (initStyleOption is
// protected; a pointer to the member taken through a subclass reaches it).
template<typename Button, typename Option> struct StyleOptionOf : Button
{
    static Option of(const Button *button)
    {
        Option option;
        (button->*(&StyleOptionOf<Button, Option>::initStyleOption))(&option);
        return option;
    }
};

// The room the style leaves a button's text: its label area less the icon
// drawn beside the text (the styles put 4 px between them); -1 when the
// button shows no text.
inline int buttonTextRoom(const QAbstractButton *button)
{
    const QStyle *style = button->style();
    const auto besideIcon = [](const QIcon &icon, QSize iconSize) {
        return icon.isNull() ? 0 : icon.actualSize(iconSize).width() + 4;
    };
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        const auto option = StyleOptionOf<QPushButton, QStyleOptionButton>::of(push);
        int room = style->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        if (option.features & QStyleOptionButton::HasMenu)
            room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
        return room - besideIcon(option.icon, option.iconSize);
    }
    if (const auto *check = qobject_cast<const QCheckBox *>(button)) {
        const auto option = StyleOptionOf<QCheckBox, QStyleOptionButton>::of(check);
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width()
            - besideIcon(option.icon, option.iconSize);
    }
    if (const auto *radio = qobject_cast<const QRadioButton *>(button)) {
        const auto option = StyleOptionOf<QRadioButton, QStyleOptionButton>::of(radio);
        return style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width()
            - besideIcon(option.icon, option.iconSize);
    }
    if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        const auto option = StyleOptionOf<QToolButton, QStyleOptionToolButton>::of(tool);
        const bool hasIcon = !option.icon.isNull();
        if (option.toolButtonStyle == Qt::ToolButtonIconOnly && hasIcon)
            return -1;
        // The label is the button's part inside its frame.
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
        const int label
            = style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, tool)
                  .width()
            - 2 * frame;
        const bool beside = option.toolButtonStyle == Qt::ToolButtonTextBesideIcon && hasIcon;
        return label
            - (beside ? besideIcon(option.icon, option.iconSize.boundedTo(option.rect.size())) : 0);
    }
    return button->contentsRect().width();
}

inline void checkButton(const QAbstractButton *button, QStringList &found)
{
    const QString text = drawnText(button->text());
    if (text.isEmpty())
        return;
    const int room = buttonTextRoom(button);
    if (room < 0)
        return;
    int needed = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        needed = std::max(needed, button->fontMetrics().horizontalAdvance(line));
    noteIfCut(found, nameOf(button) + QLatin1Char(':'), button->text(), needed, room);
}

inline void checkView(const QAbstractItemView *view, QStringList &found)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const auto *tree = qobject_cast<const QTreeView *>(view);
    const QHeaderView *header = tree ? tree->header() : nullptr;
    if (const auto *table = qobject_cast<const QTableView *>(view))
        header = table->horizontalHeader();
    if (!header)
        return;
    if (!header->isHidden()) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            noteIfCut(found, nameOf(view) + QStringLiteral(": header"),
                      model->headerData(column, Qt::Horizontal).toString().simplified(),
                      header->sectionSizeHint(column), header->sectionSize(column));
        }
    }
    // Every row that is laid out in view, first level and expanded ones.
    const QRect viewport = view->viewport()->rect();
    for (QModelIndex index = view->indexAt(QPoint(1, 1)); index.isValid();) {
        const QModelIndex rowStart = index.siblingAtColumn(0);
        for (int column = 0; column < model->columnCount(rowStart.parent()); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QModelIndex cell = rowStart.siblingAtColumn(column);
            const QString text = cell.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            // A value of any length, such as a path, shortened in its middle
            // and shown whole in its tool tip, is read there.
            if (view->textElideMode() == Qt::ElideMiddle
                && cell.data(Qt::ToolTipRole).toString() == text)
                continue;
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.font = view->font();
            option.fontMetrics = view->fontMetrics();
            option.decorationSize = view->iconSize().isValid()
                ? view->iconSize()
                : QSize(view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view),
                        view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view));
            option.widget = view;
            noteIfCut(found, nameOf(view) + QStringLiteral(": cell"), text,
                      view->itemDelegateForIndex(cell)->sizeHint(option, cell).width(),
                      view->visualRect(cell).width());
        }
        const QRect rowRect = view->visualRect(rowStart);
        if (rowRect.bottom() >= viewport.bottom())
            break;
        index = view->indexAt(QPoint(1, rowRect.bottom() + 2));
        if (index.siblingAtColumn(0) == rowStart)
            break;
    }
}

// Every finding in the widget and its visible descendants.
inline QStringList find(QWidget *root)
{
    QStringList found;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || (widget->isWindow() && widget != root))
            continue;
        // Parts of a composite widget are checked as the whole.
        QWidget *parent = widget->parentWidget();
        if (parent
            && (qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent)
                || qobject_cast<QAbstractItemView *>(parent->parentWidget())))
            continue;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
            if (area->horizontalScrollBar()->isVisible())
                found << QStringLiteral("%1: horizontal scroll bar").arg(nameOf(widget));
        }
        const bool field = qobject_cast<QLabel *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)
            || qobject_cast<QAbstractButton *>(widget);
        const QRect shown = field && widget != root ? shownPart(widget) : QRect();
        // Scrolled out of view up or down is not cut; pushed past a side is.
        if (!shown.isEmpty() && shown.width() < widget->width())
            found << QStringLiteral("%1: %2 of %3 px in view")
                         .arg(nameOf(widget))
                         .arg(shown.width())
                         .arg(widget->width());
        if (auto *label = qobject_cast<QLabel *>(widget))
            checkLabel(label, found);
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            checkLineEdit(edit, found);
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget)) {
            if (const auto *edit = spin->findChild<QLineEdit *>())
                checkLineEdit(edit, found);
        } else if (auto *box = qobject_cast<QComboBox *>(widget))
            checkComboBox(box, found);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            checkButton(button, found);
        else if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            checkView(view, found);
    }
    return found;
}

} // namespace CutTexts
