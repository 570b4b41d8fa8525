/*
 * Takes a box from Alert::createMessageBox, then sets its icon, its plain text format and, if one
 * is given, its object name.
 */
#include "PlainMessageBox.h"

#include "foundation/Alert.h"

QMessageBox *plainMessageBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                             const QString &text, const QString &objectName)
{
    QMessageBox *box = Alert::createMessageBox(parent, title, text);
    box->setIcon(icon);
    box->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        box->setObjectName(objectName);
    return box;
}
