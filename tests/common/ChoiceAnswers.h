#pragma once

#include "foundation/Prompts.h"

#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <functional>

// Answers the prompts' choice boxes while in scope: a box whose object name
// has an action gets the button index the action returns, any other the
// fallback, as the end-to-end fixtures answer every box. Afterwards the
// fallback alone answers again.
class ChoiceAnswers
{
public:
    using Action = std::function<int(Prompts::Choice &box)>;

    explicit ChoiceAnswers(int fallback)
        : m_fallback(fallback)
    {
        Prompts::setChoiceBox([this](QWidget *, Prompts::Choice &box) {
            ++m_asked[box.objectName];
            const Action action = m_actions.value(box.objectName);
            return action ? action(box) : m_fallback;
        });
    }
    ~ChoiceAnswers()
    {
        const int fallback = m_fallback;
        Prompts::setChoiceBox([fallback](QWidget *, Prompts::Choice &) { return fallback; });
    }
    ChoiceAnswers(const ChoiceAnswers &) = delete;
    ChoiceAnswers &operator=(const ChoiceAnswers &) = delete;

    void on(const QString &objectName, Action action)
    {
        m_actions.insert(objectName, std::move(action));
    }
    // How many boxes of that name were asked.
    int asked(const QString &objectName) const { return m_asked.value(objectName); }

private:
    int m_fallback;
    QHash<QString, Action> m_actions;
    QHash<QString, int> m_asked;
};

// The index of the box's button that reads the text, a standard button
// without a text of its own reading as the platform shows it; -1 when none
// does.
inline int buttonReading(const Prompts::Choice &box, const QString &text)
{
    for (int i = 0; i < box.buttons.size(); ++i) {
        const Prompts::Choice::Button &button = box.buttons.at(i);
        QString shown = button.text;
        if (shown.isEmpty() && button.standard != QMessageBox::NoButton) {
            QMessageBox probe;
            shown = probe.addButton(button.standard)->text();
        }
        if (shown == text)
            return i;
    }
    return -1;
}

// The index of the box's standard button; -1 when it has none.
inline int standardButton(const Prompts::Choice &box, QMessageBox::StandardButton standard)
{
    for (int i = 0; i < box.buttons.size(); ++i) {
        if (box.buttons.at(i).standard == standard)
            return i;
    }
    return -1;
}
