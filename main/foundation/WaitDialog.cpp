/*
 * Keeps one dialog usable across hides and shows: hiding stops the animation and stores the
 * geometry, showing starts the one again and restores the other.
 */
#include "WaitDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

WaitDialog::WaitDialog(QWidget *parent, const QString &message)
    : QDialog(parent)
    , m_messageLabel(new QLabel(message.isEmpty() ? tr("Waiting...") : message))
    , m_movie(new QMovie(QStringLiteral(":/images/ani-hourglass.gif"), "GIF", this))
{
    setObjectName(QStringLiteral("waitDialog"));
    setModal(false);
    setWindowTitle(QStringLiteral(" "));
    // A title bar with a close button only. A dialog of its parent's window,
    // so that the desktop keeps it above that window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setMinimumSize(200, 50);

    auto *animation = new QLabel;
    animation->setMovie(m_movie);
    m_movie->start();

    auto *layout = new QHBoxLayout(this);
    // Both labels are made without a parent; the layout, already set on the dialog, hands them to
    // it, so they are deleted with it.
    layout->addWidget(animation);
    layout->addWidget(m_messageLabel);
    layout->setSpacing(20);
}

void WaitDialog::setText(const QString &message)
{
    m_messageLabel->setText(message);
}

void WaitDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    m_movie->stop();
    m_geometry = geometry();
}

void WaitDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_movie->start();
    // Before the first hide the stored rectangle is empty and so not valid, and the dialog keeps
    // the place it was given.
    if (m_geometry.isValid())
        setGeometry(m_geometry);
}
