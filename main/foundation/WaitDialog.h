#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

class QLabel;
class QMovie;

// A small non-modal window with an animated hourglass and a message. It
// reappears where the user last left it.
class WaitDialog : public QDialog
{
    Q_OBJECT

public:
    explicit WaitDialog(QWidget *parent = nullptr, const QString &message = QString());

    void setText(const QString &message);

    QLabel *messageLabel() const { return m_messageLabel; }
    QMovie *movie() const { return m_movie; }

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_messageLabel = nullptr;
    QMovie *m_movie = nullptr;
    QRect m_geometry;
};
