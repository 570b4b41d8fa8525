#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A box of Alert::createMessageBox (non-modal, deleted when closed, not yet
// shown) whose text is shown as it is, never as markup: for texts that carry
// what an instrument or a socket said.
QMessageBox *plainMessageBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                             const QString &text, const QString &objectName = QString());
