#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Answers modal dialogs for a test: a timer, which also runs inside a
// dialog's own event loop, looks for visible top-level widgets with the
// object name and hands each to the action (once per widget unless told to
// repeat). Stops when it goes out of scope.
class DialogAnswerer : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    DialogAnswerer(const QString &objectName, Action action, bool everyTime = false)
        : m_objectName(objectName)
        , m_action(std::move(action))
        , m_everyTime(everyTime)
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::look);
        m_timer.start(50);
    }

    int answered() const { return m_answered; }

private:
    void look()
    {
        // An action may run an event loop in which other windows go.
        QList<QPointer<QWidget>> widgets;
        for (QWidget *widget : QApplication::topLevelWidgets())
            widgets << widget;
        for (const QPointer<QWidget> &widget : widgets) {
            if (!widget || widget->objectName() != m_objectName || !widget->isVisible())
                continue;
            if (!m_everyTime && m_seen.contains(widget))
                continue;
            m_seen.append(widget);
            ++m_answered;
            m_action(widget);
        }
    }

    QString m_objectName;
    Action m_action;
    bool m_everyTime;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_seen;
    int m_answered = 0;
};

// Closes the connect dialog that a main window opens by itself at start-up.
inline std::unique_ptr<DialogAnswerer> closeStartUpConnectDialog()
{
    return std::make_unique<DialogAnswerer>(QStringLiteral("ConnectDialog"),
                                            [](QWidget *dialog) { dialog->close(); }, true);
}
