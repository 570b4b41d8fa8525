#pragma once

#include "GraphoraGlobal.h"
#include "NumberFields.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <functional>

namespace NumberFields::Internal {

// Runs handle, in which Qt's spin box puts the text of its last value in the
// place of what the user typed, with the box's signals held (it announces
// editingFinished there), and gives the typed text back to the edit.
GRAPHORA_EXPORT void keepTypedText(QAbstractSpinBox *box, QLineEdit *edit,
                                   const std::function<void()> &handle);

} // namespace NumberFields::Internal

// Spin boxes that take numbers as number fields do (NumberText::fieldLocale):
// the locale's form without a group separator. Qt's own drop a typed
// separator and so read a German "1.5" as 15; refusing the key would run the
// digits together the same way. These keep such a text as typed, as no
// number (Intermediate): they neither fix it up nor put their last value in
// its place when they lose the focus, are hidden or shown again or their
// window goes inactive; the arrows leave it, and Enter leaves it to the
// dialog, whose OK or Apply refuses it (NumberFields). Meanwhile value() is
// the last number the box took.
template<typename Box> class FieldSpinBox : public Box
{
public:
    explicit FieldSpinBox(QWidget *parent = nullptr)
        : Box(parent)
    {
    }

protected:
    QValidator::State validate(QString &input, int &pos) const override
    {
        if (holdsSeparator(input))
            return QValidator::Intermediate;
        return Box::validate(input, pos);
    }

    void fixup(QString &input) const override
    {
        // Qt's own fixup drops the separator, which reads another number.
        if (!holdsSeparator(input))
            Box::fixup(input);
    }

    void stepBy(int steps) override
    {
        if (!holdsTypedText())
            Box::stepBy(steps);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && holdsTypedText()) {
            event->ignore(); // for the dialog's default button
            return;
        }
        Box::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        keep([&] { Box::focusOutEvent(event); });
    }
    void hideEvent(QHideEvent *event) override
    {
        keep([&] { Box::hideEvent(event); });
    }
    void showEvent(QShowEvent *event) override
    {
        keep([&] { Box::showEvent(event); });
    }
    void changeEvent(QEvent *event) override
    {
        keep([&] { Box::changeEvent(event); });
    }

private:
    bool holdsSeparator(QStringView text) const
    {
        return NumberFields::holdsGroupSeparator(text, this->locale(), this->prefix(),
                                                 this->suffix());
    }
    bool holdsTypedText() const { return holdsSeparator(this->lineEdit()->displayText()); }
    void keep(const std::function<void()> &handle)
    {
        if (holdsTypedText())
            NumberFields::Internal::keepTypedText(this, this->lineEdit(), handle);
        else
            handle();
    }
};

using SpinBox = FieldSpinBox<QSpinBox>;
using DoubleSpinBox = FieldSpinBox<QDoubleSpinBox>;
