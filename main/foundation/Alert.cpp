#include "Alert.h"

#include <QCheckBox>
#include <QTimer>

QMessageBox *Alert::createMessageBox(QWidget *parent, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowTitle(title);
    box->setText(text);
    box->setModal(false);
    return box;
}

void Alert::showModeless(QMessageBox *box)
{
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
    auto *checkBox = new QCheckBox(checkBoxText);
    checkBox->setCheckState(checkState);
    box->setCheckBox(checkBox);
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
    auto *timer = new QTimer(box);
    timer->setSingleShot(true);
    timer->setInterval(seconds * 1000);
    connect(timer, &QTimer::timeout, box, &QWidget::close);
    timer->start();
    showModeless(box);
}
