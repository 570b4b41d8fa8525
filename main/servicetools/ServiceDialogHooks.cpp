/*
 * Routes the service tools' file dialog, message box and serial ports through file-wide hooks:
 * each call uses the installed replacement if there is one and otherwise falls back to Qt's
 * dialogs or the system ports.
 */
#include "ServiceDialogHooks.h"

#include <QFileDialog>
#include <QPushButton>

namespace ServiceDialogHooks {

namespace {
OpenFileDialog s_openFileDialog;
MessageBox s_messageBox;
FwPortProvider s_portProvider;
bool s_portProviderSet = false;
} // namespace

void setOpenFileDialog(OpenFileDialog dialog)
{
    s_openFileDialog = std::move(dialog);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (s_openFileDialog)
        return s_openFileDialog(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

void setMessageBox(MessageBox box)
{
    s_messageBox = std::move(box);
}

bool messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                const QString &acceptText)
{
    if (s_messageBox)
        return s_messageBox(parent, icon, title, text, acceptText);
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    if (acceptText.isEmpty()) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return true;
    }
    QPushButton *accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    // Cancel is the default, so pressing Enter at once does not accept; Escape counts as Cancel
    // too, and the comparison below then gives false.
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == accept;
}

void setPortProvider(FwPortProvider provider)
{
    // Worked out before the move, which may leave the provider's functions empty. One of the two
    // functions is enough to replace the system ports.
    s_portProviderSet = provider.list || provider.open;
    s_portProvider = std::move(provider);
}

FwPortProvider portProvider()
{
    return s_portProviderSet ? s_portProvider : systemSerialPorts();
}

} // namespace ServiceDialogHooks
