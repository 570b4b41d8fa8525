#pragma once

#include <QList>
#include <QString>

class QWidget;

// Small pieces shared by the connect dialog, its tables and the connection
// editing dialogs.
namespace ConnectionUi {

// Link error codes the connect dialog reports in a box of its own.
const QList<int> &connectionErrorCodes();

// A non-modal critical box whose text is shown as typed: instrument and
// socket texts may hold markup characters.
void plainCritical(QWidget *parent, const QString &title, const QString &text);

// Asks whether to disconnect while a scan runs; true for Yes.
bool confirmDisconnectDuringRun(QWidget *parent);

// A tool tip that shows the text as it is.
QString plainToolTip(const QString &text);

// Whether every character is printable Latin-1, so that the text fits one
// login or command line and cannot end it early.
bool isPrintableLatin1(const QString &text);

// The message that refuses a user name or password that is not printable
// Latin-1 (the user name's first); empty when both may be sent.
QString loginTextsProblem(const QString &userName, const QString &password);

} // namespace ConnectionUi
