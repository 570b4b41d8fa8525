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
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>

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
    return libraryFilePath(prefs ? prefs->rgaData.gasLibFile : QString());
}

QString libraryFilePath(const QString &preferred)
{
    if (preferred.isEmpty())
        return GasLibrary::defaultFilePath();
    return QFileInfo(SuiteFiles::dataFile(preferred)).absoluteFilePath();
}

QString noGasesText(int loaded, const QString &path)
{
    if (loaded < 0)
        return QCoreApplication::translate("GasLibViews", "Failed to open file '%1'").arg(path);
    return QCoreApplication::translate("GasLibViews", "No gas could be read from file '%1'")
        .arg(path);
}

QString preferencesNameLibraryNote()
{
    return QCoreApplication::translate("GasLibViews",
                                       "Notes: To use the new Gas Library data file, you have to "
                                       "specify it in the Preferences > Data > Gas Library.");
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

namespace {

// The least height below which a bar plot no longer reads.
constexpr int kSmallestPlotHeight = 150;

// The height the desktop's frame adds to a window: that of the window the
// dialog belongs to, which is framed already, else a title bar's.
int frameHeightBeside(const QWidget *dialog)
{
    const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (owner && owner->isVisible()) {
        const int height = owner->frameGeometry().height() - owner->geometry().height();
        if (height > 0)
            return height;
    }
    return dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog);
}

// Sets the panel's least height from the screen as the dialog is polished,
// which is before it is shown and placed, and again whenever the rest of the
// dialog asks for another height (a summary shown after a file is read).
class PlotRoomOnScreen : public QObject
{
public:
    PlotRoomOnScreen(QWidget *dialog, QWidget *container)
        : QObject(dialog)
        , m_container(container)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Polish || event->type() == QEvent::LayoutRequest)
            && m_container)
            fit(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    void fit(QWidget *dialog)
    {
        const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : dialog;
        const QScreen *screen = owner->screen();
        if (!screen)
            return;
        if (m_wanted < 0)
            m_wanted = m_container->minimumHeight();
        const int others = dialog->minimumSizeHint().height() - m_container->minimumHeight();
        const int room = screen->availableGeometry().height() - frameHeightBeside(dialog) - others;
        const int height = std::clamp(room, std::min(kSmallestPlotHeight, m_wanted), m_wanted);
        // The same height again asks for no new layout, so this settles.
        if (height != m_container->minimumHeight())
            m_container->setMinimumHeight(height);
        if (dialog->isVisible())
            shrinkIntoScreenLater(dialog);
    }

    // A part shown in the dialog (its scan settings) lays it out at once at
    // the plot's least height of the moment, which can take it past the
    // screen's bottom: once the plot gave way it comes back within the
    // screen.
    void shrinkIntoScreenLater(QWidget *dialog)
    {
        QTimer::singleShot(0, dialog, [dialog] {
            const QScreen *screen = dialog->screen();
            if (!screen || dialog->isMaximized() || dialog->isFullScreen())
                return;
            const int room = screen->availableGeometry().height() - frameHeightBeside(dialog);
            if (dialog->height() > room && dialog->minimumSizeHint().height() <= room)
                dialog->resize(dialog->width(), room);
        });
    }

    QPointer<QWidget> m_container;
    int m_wanted = -1;
};

} // namespace

void keepPlotContainerOnScreen(QWidget *dialog, QWidget *container)
{
    dialog->installEventFilter(new PlotRoomOnScreen(dialog, container));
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
