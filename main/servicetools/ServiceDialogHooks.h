#pragma once

#include "FwComm.h"

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The blocking dialogs and the serial ports of the service tools, each
// replaceable so that tests and headless runs answer them and never reach a
// device. Installing an empty function restores the platform's own.
namespace ServiceDialogHooks {

// Arguments as QFileDialog::getOpenFileName; an empty answer means cancelled.
using OpenFileDialog = std::function<QString(QWidget *parent, const QString &caption,
                                             const QString &dir, const QString &filter)>;
void setOpenFileDialog(OpenFileDialog dialog);
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter);

// A blocking message box. Without an accept text it only has OK; with one it
// asks, offering that button and a default "Cancel", and tells whether the
// user accepted.
using MessageBox = std::function<bool(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                      const QString &text, const QString &acceptText)>;
void setMessageBox(MessageBox box);
bool messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                const QString &acceptText = QString());

// The serial ports the firmware update lists and opens.
void setPortProvider(FwPortProvider provider);
FwPortProvider portProvider();

} // namespace ServiceDialogHooks
