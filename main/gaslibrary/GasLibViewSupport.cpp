#include "GasLibViewSupport.h"

#include "GasLibrary.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/SuiteFiles.h"
#include "scanplots/ScanPlotHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFrame>
#include <QGuiApplication>

namespace GasLibViews {

namespace {
LocationRecorder s_locationRecorder;

// The standard buttons of a set, in the order of their values.
QList<QMessageBox::StandardButton> standardButtons(QMessageBox::StandardButtons buttons)
{
    QList<QMessageBox::StandardButton> list;
    for (uint bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons.testAnyFlag(QMessageBox::StandardButton(bit)))
            list << QMessageBox::StandardButton(bit);
    }
    return list;
}

bool showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton yes)
{
    Prompts::Choice box;
    box.icon = icon;
    box.title = title;
    box.text = text;
    // The texts carry file paths and gas names, never markup.
    box.textFormat = Qt::PlainText;
    const QList<QMessageBox::StandardButton> standards = standardButtons(buttons);
    for (QMessageBox::StandardButton standard : standards)
        box.buttons.append({QString(), QMessageBox::ActionRole, standard});
    return standards.value(Prompts::choose(parent, box), QMessageBox::NoButton) == yes;
}

bool showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                    const QString &text, bool question)
{
    return showBox(parent, icon, title, text,
                   question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                   QMessageBox::Ok);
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
    return QFileInfo(SuiteFiles::dataFile(prefs->rgaData.gasLibFile)).absoluteFilePath();
}

QString lastDataFileLocation()
{
    ScanPlotHost *host = ScanPlotHost::instance();
    return host ? host->lastDataFileLocation() : QString();
}

void setLocationRecorder(LocationRecorder recorder)
{
    s_locationRecorder = std::move(recorder);
}

void setLastDataFileLocation(const QString &filePath)
{
    if (s_locationRecorder)
        s_locationRecorder(filePath);
}

QString titleWithPath(const QString &title, const QString &path)
{
    QString shown = path;
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return QStringLiteral("%1 (%2)").arg(title, shown);
}

QFrame *makePlotContainer(QWidget *parent)
{
    auto *container = new QFrame(parent);
    container->setObjectName(QStringLiteral("plotContainer"));
    container->setFrameShape(QFrame::StyledPanel);
    container->setFrameShadow(QFrame::Raised);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setVerticalStretch(1);
    container->setSizePolicy(policy);
    return container;
}

WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

void showAsNormalWindow(QDockWidget *dock)
{
    dock->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                         | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    dock->show();
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    showMessageBox(parent, QMessageBox::Critical, title, text, false);
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    showMessageBox(parent, QMessageBox::Warning, title, text, false);
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    showMessageBox(parent, QMessageBox::Information, title, text, false);
}

bool confirm(QWidget *parent, const QString &title, const QString &text)
{
    return showMessageBox(parent, QMessageBox::Warning, title, text, true);
}

bool ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton yes)
{
    return showBox(parent, icon, title, text, buttons, yes);
}

} // namespace GasLibViews
