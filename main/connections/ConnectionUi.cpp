/*
 * Helpers for connection dialogs: message boxes and tool tips that show foreign text literally,
 * and checks on text that is to be sent to an instrument. loginTextsProblem() builds on
 * isPrintableLatin1() and returns a message instead of showing it, so the caller decides how to
 * report it.
 */
#include "ConnectionUi.h"

#include "foundation/Alert.h"
#include "foundation/Prompts.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ConnectionUi {

const QList<int> &connectionErrorCodes()
{
    static const QList<int> codes {100, 101, 102, 103, 104, 105, 107, 108, 109, 110, 112, 114};
    return codes;
}

void plainCritical(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox *box = Alert::createMessageBox(parent, title, text);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Critical);
    Alert::showModeless(box);
}

bool confirmDisconnectDuringRun(QWidget *parent)
{
    Prompts::Choice box;
    box.title = QCoreApplication::translate("ConnectDialog", "Disconnect");
    box.text = QCoreApplication::translate("ConnectDialog",
                                           "Scan is in progress. Do you want to disconnect?");
    box.buttons = {{QString(), QMessageBox::YesRole, QMessageBox::Yes},
                   {QString(), QMessageBox::NoRole, QMessageBox::No}};
    // Index 1 is No, so a careless Enter keeps the link. choose() returns the index of the button,
    // and only 0, Yes, counts as consent.
    box.defaultButton = 1;
    return Prompts::choose(parent, box) == 0;
}

QString plainToolTip(const QString &text)
{
    // Wrapped in markup, an empty text would no longer be empty and would bring up a blank tip.
    if (text.isEmpty())
        return text;
    // Rich text that holds the escaped text is shown literally.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

bool isPrintableLatin1(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Accepts 0x20 to 0x7e and 0xa0 to 0xff: é (0xe9) passes, a tab (0x09) and € (0x20ac) do
        // not. An empty text passes.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u > 0xff)
            return false;
    }
    return true;
}

QString loginTextsProblem(const QString &userName, const QString &password)
{
    if (!isPrintableLatin1(userName))
        return QCoreApplication::translate("ConnectionUi",
                                           "The user name may hold printable Latin-1 characters only.");
    if (!isPrintableLatin1(password))
        return QCoreApplication::translate("ConnectionUi",
                                           "The password may hold printable Latin-1 characters only.");
    return QString();
}

} // namespace ConnectionUi
