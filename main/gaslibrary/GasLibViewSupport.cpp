#include "GasLibViewSupport.h"

#include "GasLibrary.h"
#include "foundation/Preferences.h"
#include "scanplots/ScanPlotHost.h"

#include <QCoreApplication>
#include <QDir>

namespace GasLibViews {

namespace {
MessageBox s_messageBox;

bool showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                    const QString &text, bool question)
{
    if (s_messageBox)
        return s_messageBox(parent, icon, title, text, question);
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // The texts carry file paths and gas names, never markup.
    box.setTextFormat(Qt::PlainText);
    if (question)
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}
} // namespace

Preferences *preferences()
{
    ScanPlotHost *host = ScanPlotHost::instance();
    return host ? host->preferences() : nullptr;
}

QString libraryFilePath()
{
    const Preferences *prefs = preferences();
    if (!prefs || prefs->rgaData.gasLibFile.isEmpty())
        return GasLibrary::defaultFilePath();
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(prefs->rgaData.gasLibFile);
}

void setMessageBox(MessageBox box)
{
    s_messageBox = std::move(box);
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    showMessageBox(parent, QMessageBox::Critical, title, text, false);
}

bool confirm(QWidget *parent, const QString &title, const QString &text)
{
    return showMessageBox(parent, QMessageBox::Warning, title, text, true);
}

} // namespace GasLibViews
