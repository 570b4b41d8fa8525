#include "SpineStandIns.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {
void addTitle(QWidget *page, const QString &text)
{
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(text, page);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    layout->addWidget(label);
}
} // namespace

HyvStatusPane::HyvStatusPane(DeviceProxy *, ConfigurationManager *, QWidget *parent)
    : QWidget(parent)
{
    addTitle(this, tr("HYV"));
}

HyvPlotDock::HyvPlotDock(HyvDataManager *, ConnectionManager *, QWidget *parent)
    : QDockWidget(tr("HYV"), parent)
{
    setObjectName(QStringLiteral("hyvPlotDock"));
    m_menu = new QMenu(tr("HYV Trend"), this);
    m_dataQuery = m_menu->addAction(tr("Read HYV Measurements"));
    m_dataQuery->setCheckable(true);
}

bool HyvPlotDock::isDataQueryChecked() const
{
    return m_dataQuery && m_dataQuery->isChecked();
}

void HyvPlotDock::setDataQueryChecked(bool checked)
{
    if (m_dataQuery)
        m_dataQuery->setChecked(checked);
}
