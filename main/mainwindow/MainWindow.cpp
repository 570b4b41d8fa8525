#include "MainWindow.h"

#include "foundation/AdvancedIni.h"
#include "foundation/ArgvParser.h"
#include "foundation/SharedHelpers.h"
#include "foundation/ValueTexts.h"
#include "gaslibrary/GasLibrary.h"
#include "instrument/RgaZ20.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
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
    applyCommandLineGeometry();
}

MainWindow::~MainWindow()
{
    ArgvParser::destroyInstance();
    if (s_mainWindow == this)
        s_mainWindow = nullptr;
    qDebug() << "MainWindow being deleted on thread" << QThread::currentThread();
}

MainWindow *MainWindow::instance()
{
    return s_mainWindow;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    return QMainWindow::eventFilter(watched, event);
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
