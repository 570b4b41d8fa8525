#include "ToolStandIns.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>

MassLibDock::MassLibDock(QWidget *parent)
    : QDockWidget(tr("Gas Library"), parent)
{
    setObjectName(QStringLiteral("massLibDock"));
    setAttribute(Qt::WA_DeleteOnClose);
}

MassLibEditor::MassLibEditor(const QString &gasLibraryPath, QWidget *parent)
    : QDockWidget(tr("Gas Library Editor"), parent)
    , m_path(gasLibraryPath)
{
    setObjectName(QStringLiteral("massLibEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
}

UdsDock::UdsDock(int groupId, ConfigurationManager *, UdsDataManager *, Preferences *, QWidget *parent)
    : QDockWidget(tr("User-Defined Signals"), parent)
    , m_groupId(groupId)
{
    setObjectName(QStringLiteral("udsDock"));
    m_menu = new QMenu(tr("User-Defined Signals"), this);
}

void UdsDock::resetContent(bool deleteSignals)
{
    if (deleteSignals)
        m_view = QJsonObject();
    m_modified = false;
}

int UdsDock::loadView(const QJsonObject &view)
{
    m_view = view;
    m_modified = false;
    return 0;
}

void UdsDock::saveView(QJsonObject &view) const
{
    for (auto it = m_view.constBegin(); it != m_view.constEnd(); ++it)
        view.insert(it.key(), it.value());
}

void UdsDock::showEvent(QShowEvent *event)
{
    QDockWidget::showEvent(event);
    Q_EMIT showed(true);
}

void UdsDock::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    Q_EMIT closed();
}

PeakTunePane::PeakTunePane(DeviceProxy *, ConfigurationManager *, QWidget *parent)
    : QWidget(parent)
{
    auto *label = new QLabel(tr("Peak Tuning"), this);
    label->setEnabled(false);
}
