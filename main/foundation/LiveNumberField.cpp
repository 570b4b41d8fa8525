#include "LiveNumberField.h"

#include "NumberFields.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <cmath>

void LiveNumberField::attach(QAbstractSpinBox *box)
{
    if (!box || box->findChild<LiveNumberField *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    if (!qobject_cast<QSpinBox *>(box) && !qobject_cast<QDoubleSpinBox *>(box))
        return;
    // The box's own editor, which its text goes through.
    auto *edit = box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    if (edit)
        new LiveNumberField(box, edit);
}

void LiveNumberField::attachAll(QWidget *root)
{
    const QList<QAbstractSpinBox *> boxes = root->findChildren<QAbstractSpinBox *>();
    for (QAbstractSpinBox *box : boxes)
        attach(box);
}

LiveNumberField::LiveNumberField(QAbstractSpinBox *box, QLineEdit *edit)
    : QObject(box)
    , m_box(box)
    , m_edit(edit)
    , m_settled(value())
{
    // After the box's own handling of each text, which takes the numbers
    // it can read (the box connected itself first).
    connect(edit, &QLineEdit::textEdited, this, [this] { m_typing = true; });
    connect(edit, &QLineEdit::textChanged, this, &LiveNumberField::onTextChanged);
    if (auto *spin = qobject_cast<QSpinBox *>(box))
        connect(spin, &QSpinBox::valueChanged, this, &LiveNumberField::onValueChanged);
    else if (auto *spin = qobject_cast<QDoubleSpinBox *>(box))
        connect(spin, &QDoubleSpinBox::valueChanged, this, &LiveNumberField::onValueChanged);
    connect(box, &QAbstractSpinBox::editingFinished, this, &LiveNumberField::settle);
    box->installEventFilter(this);
}

bool LiveNumberField::eventFilter(QObject *watched, QEvent *event)
{
    // A value set while the box was not looked at (the step changed
    // elsewhere, quietly) is where the next edit begins.
    if (watched == m_box && event->type() == QEvent::FocusIn)
        settle();
    return QObject::eventFilter(watched, event);
}

double LiveNumberField::value() const
{
    if (const auto *spin = qobject_cast<const QSpinBox *>(m_box))
        return spin->value();
    return static_cast<const QDoubleSpinBox *>(m_box)->value();
}

void LiveNumberField::setValue(double value)
{
    if (auto *spin = qobject_cast<QSpinBox *>(m_box))
        spin->setValue(int(std::lround(value)));
    else
        static_cast<QDoubleSpinBox *>(m_box)->setValue(value);
}

bool LiveNumberField::showsRefusedText() const
{
    return NumberFields::holdsRefusedText(m_box);
}

void LiveNumberField::settle()
{
    // A refused text holds no number: the edit goes on from the one before.
    if (!showsRefusedText())
        m_settled = value();
}

void LiveNumberField::onValueChanged()
{
    // Arrows, wheel and values set by the program are whole edits; a value
    // read from typed text is one only once the edit finishes.
    if (!m_typing)
        m_settled = value();
}

void LiveNumberField::onTextChanged()
{
    if (showsRefusedText() && value() != m_settled) {
        // The box's value goes back, announced as any change of it, so that
        // its window writes it; the box then shows its number, so the typed
        // text and the cursor in it are put back.
        const QString typed = m_edit->text();
        const int cursor = m_edit->cursorPosition();
        setValue(m_settled);
        if (m_edit->text() != typed) {
            m_edit->setText(typed);
            m_edit->setCursorPosition(cursor);
        }
    }
    m_typing = false;
}
