/*
 * Adds a plot synchronization box and a full scale button to the base navigation bar, and feeds
 * the bar the sample count of the history. The button can be used only while synchronization is
 * on. Without a manager there is no history, and refreshing does nothing.
 */
#include "HyvNavPanel.h"

#include "HyvDataManager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

HyvNavPanel::HyvNavPanel(HyvDataManager *manager, QWidget *parent)
    : BaseNavPanel(parent)
    , hyvDataManager(manager)
    , measData(manager ? manager->measData() : nullptr)
{
    syncBox = new QCheckBox(tr("Sync Plots"), toolsWidget);
    syncBox->setToolTip(tr("Synchronize operations performed on plots"));
    fullScaleButton = new QToolButton(toolsWidget);
    fullScaleButton->setText(tr("Full Scale"));
    fullScaleButton->setToolTip(tr("Zoom to full scale"));
    fullScaleButton->setIcon(QIcon(QStringLiteral(":images/full-scale.png")));
    fullScaleButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    fullScaleButton->setAutoRaise(true);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(syncBox);
    row->addWidget(fullScaleButton);
    setToolsLayout(row);
    {
        const QSignalBlocker blocker(this);
        syncBox->setChecked(true);
    }
    // Connected after the box is preset, so onSyncToggled() does not run during construction; the
    // button starts enabled anyway.
    connect(syncBox, &QCheckBox::toggled, this, &HyvNavPanel::onSyncToggled);
    connect(fullScaleButton, &QToolButton::clicked, this, &HyvNavPanel::fullScaleRequested);
}

bool HyvNavPanel::isSyncPlots() const
{
    return syncBox->isChecked();
}

void HyvNavPanel::onSyncToggled(bool checked)
{
    fullScaleButton->setEnabled(checked);
}

void HyvNavPanel::reset()
{
    // Silences the panel's signals only; the check box still emits toggled.
    const QSignalBlocker blocker(this);
    syncBox->setChecked(true);
    // The box's own signal re-enables the button.
    fullScaleButton->setEnabled(true);
}

void HyvNavPanel::refreshNavigation()
{
    if (!hyvDataManager || !measData)
        return;
    const int n = measData->sampleCount();
    setCycleCount(n);
    // Moving through samples is blocked while a reading runs, and when there are none.
    setNavigationDisabled(n == 0 || hyvDataManager->isReadActive());
}
