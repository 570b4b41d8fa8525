#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>
#include <QtGlobal>

// Collects the messages written through Qt's message functions while alive.
class MessageCapture
{
public:
    MessageCapture()
        : m_previous(qInstallMessageHandler(&MessageCapture::handler))
    {
        const QMutexLocker lock(&s_mutex);
        s_messages.clear();
    }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }

    static QList<QPair<QtMsgType, QString>> messages()
    {
        const QMutexLocker lock(&s_mutex);
        return s_messages;
    }
    // Whether a message of that type holding the text was written.
    static bool contains(QtMsgType type, const QString &text)
    {
        const QMutexLocker lock(&s_mutex);
        for (const auto &message : s_messages) {
            if (message.first == type && message.second.contains(text))
                return true;
        }
        return false;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Simulator threads write too.
        const QMutexLocker lock(&s_mutex);
        s_messages.append({type, message});
    }

    QtMessageHandler m_previous;
    static inline QList<QPair<QtMsgType, QString>> s_messages;
    static inline QMutex s_mutex;
};

// Keeps the simulators' console banners out of the test output.
inline void quietSimulatorConsole()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (type != QtInfoMsg && previous)
                previous(type, context, message);
        });
}
