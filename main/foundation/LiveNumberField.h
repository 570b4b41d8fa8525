#pragma once

#include <QObject>

class QAbstractSpinBox;
class QLineEdit;
class QWidget;

// A spin box whose every change its window writes at once, as the run
// editor writes into its step and the schedule pane into the schedule. Such
// a box takes a number key by key, so the first digits of a text it then
// refuses (NumberFields: the "1" of a German "1.000" or "1.5") would stay
// written while the box shows the text. Attached, the box gives back the
// number it held when the edit began as soon as its text turns to one it
// refuses: its value, and with it what its window wrote, is that number
// until the text is one it takes again. The text stays as typed, for the
// checks that refuse it (OK, Apply, a run's start, a save).
//
// An edit begins where the box took its value as a whole: when it was
// loaded, gained the focus or finished an edit (Return, leaving it), and
// with each step of its arrows or wheel.
class LiveNumberField : public QObject
{
    Q_OBJECT

public:
    // Attaches to a QSpinBox or QDoubleSpinBox, as its child; a box attached
    // already, or of another kind, is left as it is.
    static void attach(QAbstractSpinBox *box);
    // Every spin box within root.
    static void attachAll(QWidget *root);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LiveNumberField(QAbstractSpinBox *box, QLineEdit *edit);

    double value() const;
    void setValue(double value);
    bool showsRefusedText() const;
    void settle();
    void onValueChanged();
    void onTextChanged();

    QAbstractSpinBox *m_box;
    QLineEdit *m_edit;
    // The number the edit began with.
    double m_settled = 0.0;
    // Between a key's text and the end of its handling: a value taken
    // from typed text is no whole edit.
    bool m_typing = false;
};
