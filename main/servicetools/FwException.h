#pragma once

#include <QException>
#include <QString>

// The one error of the firmware path. A QException, so that it can be
// rethrown across threads; the handlers show its text as it is.
class FwException : public QException
{
public:
    explicit FwException(const QString &message)
        : m_message(message)
        , m_utf8(message.toUtf8())
    {
    }

    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    void raise() const override { throw *this; }
    FwException *clone() const override { return new FwException(*this); }

private:
    QString m_message;
    QByteArray m_utf8;
};
