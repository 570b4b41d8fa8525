/*
 * Builds message boxes and puts them on screen without waiting for an answer. Each public helper
 * ends in createMessageBox, which takes the parent from Prompts::boxParent and makes the box
 * delete itself on closing, and those that also display it finish in showModeless. When the chosen
 * parent is not the one asked for, a ModalLoan travels with the box as its child and finds it a
 * new parent whenever the current one is hidden.
 */
#include "Alert.h"

#include "Prompts.h"

#include <QCheckBox>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

// A box that came above a modal dialog in place of its own parent does not
// go with the dialog: when the dialog closes, the box, still open where it
// stood, moves on above the next modal dialog or back to its parent.
class ModalLoan : public QObject
{
public:
    // The box owns its loan, so the filter ends with the box. The owner is the parent the caller
    // asked for, kept for the way back.
    ModalLoan(QMessageBox *box, QWidget *owner)
        : QObject(box)
        , m_box(box)
        , m_owner(owner)
    {
        box->parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A dialog the desktop minimises stays; one the program hides goes.
        if (event->type() == QEvent::Hide && !event->spontaneous()
            && watched == m_box->parentWidget()) {
            // The old host may be shown and hidden again later; it must no longer report to this
            // box.
            watched->removeEventFilter(this);
            moveOn();
        }
        // The event is only watched: returning true would keep the host from handling its own
        // events.
        return false;
    }

private:
    void moveOn()
    {
        // Asked anew, as the dialogs open now may differ from those when the box was made.
        QWidget *next = Prompts::boxParent(m_owner);
        // A widget cannot be its own parent, so when the answer is the box itself it goes to the
        // owner. If the owner has been destroyed, m_owner reads null and the box carries on
        // without a parent.
        if (next == m_box)
            next = m_owner;
        // setParent hides the box and may change its place, so both are read before it and
        // restored after it.
        const bool shown = m_box->isVisible();
        const QPoint at = m_box->pos();
        m_box->setParent(next, m_box->windowFlags());
        m_box->move(at);
        // Another dialog is only a further loan and is watched in turn; back at the owner the
        // chain ends.
        if (next && next != m_owner)
            next->installEventFilter(this);
        // A box that its caller has not shown yet stays hidden.
        if (shown)
            m_box->show();
    }

    QMessageBox *m_box;
    QPointer<QWidget> m_owner;
};

} // namespace

// The box comes back unshown, so callers can still set icon, name and buttons. One that is never
// shown is never closed either, and then lives until its parent is destroyed.
QMessageBox *Alert::createMessageBox(QWidget *parent, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(Prompts::boxParent(parent));
    if (box->parentWidget() != parent)
        new ModalLoan(box, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowTitle(title);
    box->setText(text);
    box->setModal(false);
    return box;
}

void Alert::showModeless(QMessageBox *box)
{
    // Set before show, because a change of modality on a visible window waits until it is hidden
    // and shown again.
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void Alert::messageBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                       const QString &text, const QString &objectName)
{
    QMessageBox *box = createMessageBox(parent, title, text);
    box->setIcon(icon);
    if (!objectName.isEmpty())
        box->setObjectName(objectName);
    showModeless(box);
}

void Alert::information(QWidget *parent, const QString &title, const QString &text,
                        const QString &objectName)
{
    messageBox(QMessageBox::Information, parent, title, text, objectName);
}

void Alert::warning(QWidget *parent, const QString &title, const QString &text,
                    const QString &objectName)
{
    messageBox(QMessageBox::Warning, parent, title, text, objectName);
}

void Alert::critical(QWidget *parent, const QString &title, const QString &text,
                     const QString &objectName)
{
    messageBox(QMessageBox::Critical, parent, title, text, objectName);
}

QMessageBox *Alert::createMessageBoxWithCheckBox(QMessageBox::Icon icon, QWidget *parent,
                                                 const QString &title, const QString &text,
                                                 const QString &objectName,
                                                 const QString &checkBoxText,
                                                 Qt::CheckState checkState,
                                                 CheckBoxCallback callback)
{
    QMessageBox *box = createMessageBox(parent, title, text);
    box->setIcon(icon);
    box->setObjectName(objectName);
    // Made without a parent; setCheckBox hands it over to the box.
    auto *checkBox = new QCheckBox(checkBoxText);
    checkBox->setCheckState(checkState);
    box->setCheckBox(checkBox);
    // Only acceptance runs the callback. The box is still alive during the call, since closing
    // merely schedules its deletion.
    if (callback)
        connect(box, &QMessageBox::accepted, box, [box, callback] { callback(box); });
    return box;
}

void Alert::messageBoxWithCheckBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                   const QString &text, const QString &objectName,
                                   const QString &checkBoxText, Qt::CheckState checkState,
                                   CheckBoxCallback callback)
{
    showModeless(createMessageBoxWithCheckBox(icon, parent, title, text, objectName, checkBoxText,
                                              checkState, callback));
}

void Alert::informationWithCheckBox(QWidget *parent, const QString &title, const QString &text,
                                    const QString &objectName, const QString &checkBoxText,
                                    Qt::CheckState checkState, CheckBoxCallback callback)
{
    messageBoxWithCheckBox(QMessageBox::Information, parent, title, text, objectName, checkBoxText,
                           checkState, callback);
}

void Alert::warningWithCheckBox(QWidget *parent, const QString &title, const QString &text,
                                const QString &objectName, const QString &checkBoxText,
                                Qt::CheckState checkState, CheckBoxCallback callback)
{
    messageBoxWithCheckBox(QMessageBox::Warning, parent, title, text, objectName, checkBoxText,
                           checkState, callback);
}

void Alert::criticalWithCheckBox(QWidget *parent, const QString &title, const QString &text,
                                 const QString &objectName, const QString &checkBoxText,
                                 Qt::CheckState checkState, CheckBoxCallback callback)
{
    messageBoxWithCheckBox(QMessageBox::Critical, parent, title, text, objectName, checkBoxText,
                           checkState, callback);
}

void Alert::selfClosingInformation(QWidget *parent, const QString &title, const QString &text,
                                   int seconds, const QString &objectName)
{
    QMessageBox *box = createMessageBox(parent, tr("(Self-Closed) ") + title, text);
    box->setIcon(QMessageBox::Information);
    if (!objectName.isEmpty())
        box->setObjectName(objectName);
    // As a child of the box the timer dies with it, so a box the user closes early leaves no
    // timeout behind. With seconds at 5 the interval is 5000 ms, counted from just before the box
    // is shown.
    auto *timer = new QTimer(box);
    timer->setSingleShot(true);
    timer->setInterval(seconds * 1000);
    connect(timer, &QTimer::timeout, box, &QWidget::close);
    timer->start();
    showModeless(box);
}
