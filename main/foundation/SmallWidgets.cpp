/*
 * Holds a slider tied to a spin box, event filters for buttons and resizing, delegates for table
 * cells, and scroll areas sized by their content. Slider and spin box update each other through
 * signals, with the way back cut during each update. The filters act only on objects they are
 * installed on. In the delegates Qt calls createEditor, then setEditorData, then setModelData, and
 * the number delegates ask cellTextRefused before they touch the model. The scroll areas work
 * through the size hints that layouts read.
 */
#include "SmallWidgets.h"

#include "NumberFieldCheck.h"
#include "NumberFields.h"
#include "SpinBoxes.h"
#include "ToolTipText.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

// Connects the signals last, so that setting the range and the start value does not write to the
// spin box. The box's present value is not read: the slider follows from the box's next change on.
// The box is held by plain pointer, so it must live as long as the slider can move.
Slider::Slider(int buttonStyle, int minimum, int maximum, QDoubleSpinBox *spinBox,
               QWidget *parent)
    : QFrame(parent), m_spinBox(spinBox)
{
    // Creates the slider and both buttons, so it has to run before anything below uses them.
    buildForm();
    m_slider->setRange(minimum, maximum);
    m_slider->setValue(maximum / 2);
    m_slider->setSingleStep(1);
    // A range of 0 to 200 gives ticks 20 apart. A range shorter than 10 gives 0, which leaves the
    // choice of interval to QSlider.
    m_slider->setTickInterval((maximum - minimum) / 10);
    if (buttonStyle == 1) {
        m_leftButton->setText(tr("-"));
        m_rightButton->setText(tr("+"));
    } else {
        m_leftButton->setText(tr("L"));
        m_rightButton->setText(tr("R"));
    }
    // None of the three parts takes the keyboard focus, so it stays where it was while the user
    // clicks or drags.
    m_leftButton->setFocusPolicy(Qt::NoFocus);
    m_rightButton->setFocusPolicy(Qt::NoFocus);
    m_slider->setFocusPolicy(Qt::NoFocus);

    connect(m_leftButton, &QToolButton::clicked, this, &Slider::onLeftButtonClicked);
    connect(m_rightButton, &QToolButton::clicked, this, &Slider::onRightButtonClicked);
    connect(m_slider, &QSlider::valueChanged, this, &Slider::onSliderValueChanged);
    if (m_spinBox) {
        connect(this, &Slider::valueChanged, m_spinBox, &QDoubleSpinBox::setValue);
        connect(m_spinBox, &QDoubleSpinBox::valueChanged, this, &Slider::onSpinBoxValueChanged);
    }
}

// Builds the widgets and their layout. The range, value, tick interval and button texts set here
// are starting values that the constructor sets again from its arguments.
void Slider::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Slider"));
    resize(124, 29);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setWindowTitle(QStringLiteral("Frame"));

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_leftButton = new QToolButton(this);
    m_leftButton->setObjectName(QStringLiteral("leftButton"));
    m_leftButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_leftButton->setAutoRaise(false);
    m_leftButton->setArrowType(Qt::NoArrow);
    m_leftButton->setText(QStringLiteral("L"));
    layout->addWidget(m_leftButton);

    m_slider = new QSlider(this);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setRange(0, 200);
    m_slider->setValue(100);
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setTickPosition(QSlider::TicksAbove);
    m_slider->setTickInterval(20);
    layout->addWidget(m_slider);

    m_rightButton = new QToolButton(this);
    m_rightButton->setObjectName(QStringLiteral("rightButton"));
    m_rightButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_rightButton->setArrowType(Qt::NoArrow);
    m_rightButton->setText(QStringLiteral("R"));
    layout->addWidget(m_rightButton);
}

// Turns a position into a value and sends it to the spin box through valueChanged: with a box
// minimum of 1 and a step of 0.5, position 5 gives 3.5. Without a spin box there is no scale, and
// nothing is emitted.
void Slider::onSliderValueChanged(int value)
{
    if (!m_spinBox)
        return;
    // The spin box takes the value without echoing it back to the slider.
    disconnect(m_spinBox, &QDoubleSpinBox::valueChanged, this, &Slider::onSpinBoxValueChanged);
    Q_EMIT valueChanged(m_spinBox->minimum() + m_spinBox->singleStep() * value);
    connect(m_spinBox, &QDoubleSpinBox::valueChanged, this, &Slider::onSpinBoxValueChanged);
}

// The reverse way, cut down to a whole position: with minimum 1 and step 0.5, the value 3.7 gives
// 5.4 and so position 5. The slider's signal is disconnected meanwhile; otherwise position 5 would
// write 3.5 over the 3.7 just entered. The box's single step must not be 0.
void Slider::onSpinBoxValueChanged(double value)
{
    if (!m_spinBox)
        return;
    disconnect(m_slider, &QSlider::valueChanged, this, &Slider::onSliderValueChanged);
    m_slider->setValue(int((value - m_spinBox->minimum()) / m_spinBox->singleStep()));
    connect(m_slider, &QSlider::valueChanged, this, &Slider::onSliderValueChanged);
}

// Moves the slider itself, so a click reaches the spin box by the same path as a drag.
void Slider::onLeftButtonClicked()
{
    if (m_slider->value() > m_slider->minimum())
        m_slider->setValue(m_slider->value() - m_slider->singleStep());
}

void Slider::onRightButtonClicked()
{
    if (m_slider->value() < m_slider->maximum())
        m_slider->setValue(m_slider->value() + m_slider->singleStep());
}

MenuButtonHoverWatcher::MenuButtonHoverWatcher(QObject *parent) : QObject(parent) {}

bool MenuButtonHoverWatcher::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QPushButton *>(watched);
    if (!button)
        return false;
    if (event->type() == QEvent::Enter) {
        button->setIcon(QIcon(QStringLiteral(":/images/menu-darkgray.png")));
        // Returning true ends the event here: the button does not get its own Enter, nor Leave
        // below.
        return true;
    }
    if (event->type() == QEvent::Leave) {
        button->setIcon(QIcon(QStringLiteral(":/images/menu-dimgray.png")));
        return true;
    }
    return false;
}

ResizeWatcher::ResizeWatcher(QObject *parent) : QObject(parent) {}

// The filter runs before the widget handles its own resize event, so receivers of resized() are
// called first. Returning false lets the event go on to the widget.
bool ResizeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        Q_EMIT resized();
    return false;
}

IconButtonWatcher::IconButtonWatcher(QObject *parent)
    : QObject(parent),
      m_swallowedEvents{QEvent::MouseButtonDblClick, QEvent::MouseButtonPress,
                        QEvent::MouseButtonRelease, QEvent::KeyPress, QEvent::KeyRelease}
{
}

// Since the press and the key events never reach the button, it does not go down or emit clicked()
// from them. Events outside the list, such as painting, pass through.
bool IconButtonWatcher::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QPushButton *>(watched);
    if (!button)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        if (!button->toolTip().isEmpty())
            QToolTip::showText(button->mapToGlobal(QPoint(15, 15)), button->toolTip(), button);
        return true;
    }
    return m_swallowedEvents.contains(event->type());
}

ImageViewer::ImageViewer(const QString &imagePath, QWidget *parent) : QDialog(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *label = new QLabel(this);
    // An image that cannot be loaded gives a null pixmap, and the dialog opens with an empty
    // label.
    label->setPixmap(QPixmap(imagePath));
    layout->addWidget(label);
}

DoubleSpinBoxDelegate::DoubleSpinBoxDelegate(double minimum, double maximum, double singleStep,
                                             QObject *parent)
    : QStyledItemDelegate(parent), m_minimum(minimum), m_maximum(maximum),
      m_singleStep(singleStep)
{
}

namespace {

// A cell's spin box: every key typed stands, and Return leaves a text the
// box does not take as it is, for the cell to refuse with its reason, where
// the box would drop the key (a number past its range, one decimal too many,
// a letter) or put its last value back: a dropped 0 of 150 read 15.
class CellSpinBox : public DoubleSpinBox
{
public:
    using DoubleSpinBox::DoubleSpinBox;

protected:
    // Softening Invalid to Intermediate makes the line edit keep the key. The text still counts as
    // not acceptable, and that is what the Return handling below tests: with a maximum of 100, a
    // typed 150 stays visible and is held back there.
    QValidator::State validate(QString &input, int &pos) const override
    {
        const QValidator::State state = DoubleSpinBox::validate(input, pos);
        return state == QValidator::Invalid ? QValidator::Intermediate : state;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !hasAcceptableInput()) {
            event->ignore(); // the view hands the text over all the same
            return;
        }
        DoubleSpinBox::keyPressEvent(event);
    }
};

} // namespace

QWidget *DoubleSpinBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                             const QModelIndex &) const
{
    auto *editor = new CellSpinBox(parent);
    editor->setMinimum(m_minimum);
    editor->setMaximum(m_maximum);
    editor->setSingleStep(m_singleStep);
    return editor;
}

void DoubleSpinBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *spinBox = static_cast<QDoubleSpinBox *>(editor);
    // A cell value that is no number is read as 0, and setValue() moves one outside the limits to
    // the nearest limit.
    spinBox->setValue(index.model()->data(index, Qt::EditRole).toDouble());
}

void DoubleSpinBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    auto *spinBox = static_cast<QDoubleSpinBox *>(editor);
    // A text the box does not take: the cell keeps its own and the user is told.
    if (cellTextRefused(spinBox, index))
        return;
    // Must follow the refusal check, because interpreting a text the box does not take would
    // replace it with a valid value. Here it brings value() up to date with what was typed.
    spinBox->interpretText();
    model->setData(index, spinBox->value(), Qt::EditRole);
}

void DoubleSpinBoxDelegate::updateEditorGeometry(QWidget *editor,
                                                 const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

// Affects only what is shown: 3.14159 appears as 3.14 in an English locale, while the model keeps
// the full number.
QString DoubleSpinBoxDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    return locale.toString(value.toDouble(), m_format, m_decimals);
}

NumberTextDelegate::NumberTextDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

NumberTextDelegate::NumberTextDelegate(Numbers numbers, Qt::Orientation namedBy, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_numbers(std::move(numbers))
    , m_namedBy(namedBy)
{
}

QWidget *NumberTextDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The base class picks the editor by the type of the cell's value. Only a line edit is marked
    // as a number field; other editors stay as they are and are also stored by the base class in
    // setModelData.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        NumberFields::markAsNumberField(line);
    return editor;
}

void NumberTextDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The numbers allowed are asked for at each hand-over, so they may differ from cell to cell.
    // Without a function, a default CellNumbers applies.
    if (cellTextRefused(line, index, m_numbers ? m_numbers(index) : CellNumbers(), m_namedBy))
        return;
    // An unchanged text is not written back, so merely opening and closing an editor does not
    // report a change of the model.
    if (line->text() != index.data(Qt::EditRole).toString())
        model->setData(index, CellNumbers::cellText(line->text()), Qt::EditRole);
}

TextLengthDelegate::TextLengthDelegate(int maxLength, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_maxLength(maxLength)
{
}

QWidget *TextLengthDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(m_maxLength);
    return editor;
}

// Raises the limit before the base class fills in the text: with a limit of 10, a cell holding 14
// characters gets an editor that takes 14. The limit is worked out from the cell's text each time,
// so shorter texts get the normal one.
void TextLengthDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A line edit cuts a text longer than its limit.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(std::max(m_maxLength, int(index.data(Qt::EditRole).toString().size())));
    QStyledItemDelegate::setEditorData(editor, index);
}

// Works out the tool tip when asked, so it follows the present column width. A tip set on the item
// wins, and an item outside a table or without text gets no other. The text() call asks for a
// different role and so does not come back into this branch.
QVariant ShortenedTextItem::data(int role) const
{
    if (role != Qt::ToolTipRole)
        return QTableWidgetItem::data(role);
    const QVariant own = QTableWidgetItem::data(role);
    const QTableWidget *table = tableWidget();
    const QString shown = text();
    if (own.isValid() || !table || shown.isEmpty())
        return own;
    // A column 100 wide leaves 88 for the text; a check box 16 wide takes another 20 and leaves
    // 68. A text exactly as wide as the room gets no tip.
    int room = table->columnWidth(column()) - cellMargin;
    if (QTableWidgetItem::data(Qt::CheckStateRole).isValid())
        room -= table->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, table) + 4;
    if (table->fontMetrics().horizontalAdvance(shown) <= room)
        return QVariant();
    return ToolTipText::readable(shown);
}

VerticalScrollArea::VerticalScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // With no horizontal bar, content wider than the view could not be reached, which is why
    // minimumSizeHint() asks for its full least width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
}

QSize VerticalScrollArea::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    if (!widget())
        return base;
    // The bar may come at any height: its room is kept.
    const int width = widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width()
        + 2 * frameWidth();
    return QSize(std::max(base.width(), width), base.height());
}

WholeContentScrollArea::WholeContentScrollArea(QWidget *parent)
    : VerticalScrollArea(parent)
{
    // Scroll areas expand by default; Preferred makes the layout go by the size hint instead of
    // handing over spare room first.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize WholeContentScrollArea::sizeHint() const
{
    if (!widget())
        return VerticalScrollArea::sizeHint();
    // QScrollArea limits its own size hint, so the content is asked directly. The larger of its
    // preferred and least sizes counts, separately for width and height.
    const QSize content = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
    const int frame = 2 * frameWidth();
    return {content.width() + verticalScrollBar()->sizeHint().width() + frame,
            content.height() + frame};
}

// Keeps the width worked out by the base class and replaces only the height, with the content's
// least height plus the frame.
QSize WholeContentScrollArea::minimumSizeHint() const
{
    const QSize least = VerticalScrollArea::minimumSizeHint();
    if (!widget())
        return least;
    return {least.width(), widget()->minimumSizeHint().height() + 2 * frameWidth()};
}

// QScrollArea installs itself as a filter on its content widget, which is how the content's events
// arrive here. updateGeometry() makes the surrounding layout read the size hints again; the base
// class must still see the event to adjust the content.
bool WholeContentScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // Controls shown or hidden inside change what the content asks for.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return VerticalScrollArea::eventFilter(watched, event);
}
