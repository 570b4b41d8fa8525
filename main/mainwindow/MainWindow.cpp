#include "MainWindow.h"

#include "foundation/AdvancedIni.h"
#include "foundation/ArgvParser.h"
#include "foundation/HelpMapper.h"
#include "foundation/KeychainSecretStore.h"
#include "foundation/ProgressDialog.h"
#include "foundation/RegistryManager.h"
#include "foundation/SharedHelpers.h"
#include "foundation/ValueTexts.h"
#include "gaslibrary/GasLibrary.h"
#include "instrument/RgaZ20.h"
#include "scan/DeviceProxy.h"
#include "scan/RunHooks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
#include <QMessageBox>
#include <QRect>
#include <QThread>
#include <QWidget>

namespace {
MainWindow *s_mainWindow = nullptr;
}

MainWindow::MainWindow(int &argc, char **argv, QWidget *parent)
    : QMainWindow(parent)
{
    s_mainWindow = this;
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmora.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.4.2"));
    ArgvParser::instance()->parse(argc, argv);

    setCentralWidget(new QWidget(this));
    resize(1280, 800);
    setWindowIcon(QIcon(ArgvParser::isHyv() ? QStringLiteral(":/images/hyvmon.png")
                                            : QStringLiteral(":/images/vapomon.png")));
    setWindowTitle(applicationTitle());
    ensureAdvancedIni();
    loadAdvancedIni(&RgaZ20::isNumericQuery);
    GasLibrary::installDefaultFile();
    m_contextHelp = new ContextHelp(this);
    m_helpMapper = new HelpMapper(this, QApplication::instance());
    m_progressDialog = new ProgressDialog(this);
    setupHelp();
    m_registry = new RegistryManager(
        std::make_unique<KeychainSecretStore>(QCoreApplication::applicationName()), this);
    m_preferences = m_registry->preferences();
    applyCommandLineGeometry();
    RunHooks::setWindow(this);
    RunHooks::setFilamentSwitch([this](bool on) { setFilamentOn(on); });
}

MainWindow::~MainWindow()
{
    ArgvParser::destroyInstance();
    if (s_mainWindow == this) {
        s_mainWindow = nullptr;
        RunHooks::setWindow(nullptr);
        RunHooks::setFilamentSwitch({});
    }
    qDebug() << "MainWindow being deleted on thread" << QThread::currentThread();
}

MainWindow *MainWindow::instance()
{
    return s_mainWindow;
}

void MainWindow::setFilamentOn(bool on)
{
    if (!m_deviceProxy || !m_deviceProxy->isRgaConnected())
        return;
    const bool isOn
        = m_deviceProxy->electronEmissionCurrent() >= m_deviceProxy->activeMinEmissionCurrent();
    if (isOn != on)
        m_deviceProxy->setFilamentOn(on);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    return QMainWindow::eventFilter(watched, event);
}

namespace {
bool acceptedTicked(QObject *object)
{
    auto *box = qobject_cast<QMessageBox *>(object);
    return box && box->checkBox() && box->checkBox()->isChecked();
}
} // namespace

void MainWindow::rememberCheckBoxChoice(QObject *box)
{
    MainWindow *window = instance();
    if (!window || !acceptedTicked(box))
        return;
    window->m_registry->setValue(box->objectName(), true);
}

void MainWindow::rememberSuppressedCode(QObject *box)
{
    if (!acceptedTicked(box))
        return;
    bool ok = false;
    const unsigned int code = box->objectName().toUInt(&ok);
    if (ok && !suppressedNotificationCodes.contains(code))
        suppressedNotificationCodes.append(code);
}

void MainWindow::setupHelp()
{
    m_helpContentsAction = new QAction(tr("Help Contents"), this);
    m_helpContentsAction->setObjectName(QStringLiteral("actionHelpContents"));
    m_helpContentsAction->setShortcut(QKeySequence::HelpContents);
    addAction(m_helpContentsAction);
    connect(m_helpContentsAction, &QAction::triggered, this, &HelpMapper::showContextHelp);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    m_registry->setValue(QStringLiteral("MainWindow/Maximized"), isMaximized());
    if (!isMaximized())
        m_registry->setValue(QStringLiteral("MainWindow/Geometry"), geometry());
    m_registry->saveAll();
}

void MainWindow::applyCommandLineGeometry()
{
    const QString text = ArgvParser::geometry();
    if (text.isEmpty())
        return;
    const QVariant value = variantFromGeometryText(text);
    if (value.typeId() != QMetaType::QRect)
        return;
    const QRect rect = value.toRect();
    if (!rect.isValid())
        return;
    setWindowState(windowState() & ~Qt::WindowMaximized);
    setGeometry(rect);
}
