/*
 * Edits the idle-mode switch-off times and what happens to the filament and CEM on disconnecting.
 * For each of the two, a shut-down box and a reminder box exclude each other: slots on the toggled
 * signals disable and clear the reminder while its shut-down box is ticked. A group box over these
 * four boxes clears them all when unticked. Loading blocks those signals and sets the same state
 * directly from the records.
 */
#include "PrefMaintenancePanel.h"

#include "foundation/Preferences.h"

#include "ui_PrefMaintenancePanel.h"

#include <QSignalBlocker>

namespace {

// A shut-down box that is set disables and clears its reminder.
void followShutdownBox(QCheckBox *shutdown, QCheckBox *reminder, bool checked)
{
    // The shut-down box is itself disabled when its group is unticked, and clearing it then must
    // not enable the reminder inside a disabled group.
    const bool remindable = shutdown->isEnabled() && !checked;
    reminder->setEnabled(remindable);
    if (checked)
        reminder->setChecked(false);
}

} // namespace

PrefMaintenancePanel::PrefMaintenancePanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefMaintenancePanel)
    , m_prefs(prefs)
{
    m_ui->setupUi(this);
    // The ranges come before loading, since setValue() would clamp stored minutes to the range in
    // force.
    m_ui->filamentOffSpinBox->setRange(1, 9999);
    m_ui->cemOffSpinBox->setRange(1, 9999);
    loadPreferences();
    connect(m_ui->rgaDisconnectGroupBox, &QGroupBox::toggled, this,
            &PrefMaintenancePanel::onRgaDisconnectGroupBoxToggled);
    connect(m_ui->filamentOffCheckBox, &QCheckBox::toggled, this,
            &PrefMaintenancePanel::onFilamentOffCheckBoxToggled);
    connect(m_ui->cemOffCheckBox, &QCheckBox::toggled, this,
            &PrefMaintenancePanel::onCemOffCheckBoxToggled);
}

PrefMaintenancePanel::~PrefMaintenancePanel()
{
    delete m_ui;
}

void PrefMaintenancePanel::loadPreferences()
{
    if (!m_prefs)
        return;
    // Loading sets every box itself; the interlock slots would undo part of it
    // (checking the group enables the reminders of set shut-down boxes).
    const QSignalBlocker groupBlocker(m_ui->rgaDisconnectGroupBox);
    const QSignalBlocker filamentBlocker(m_ui->filamentOffCheckBox);
    const QSignalBlocker cemBlocker(m_ui->cemOffCheckBox);

    const Pref::IdleModeSchedule &idle = m_prefs->idleModeSchedule;
    m_ui->idleModeGroupBox->setChecked(idle.enabled);
    m_ui->filamentOffSpinBox->setValue(idle.filamentOffAfterMinutes);
    m_ui->cemOffSpinBox->setValue(idle.cemOffAfterMinutes);

    const Pref::DisconnectHwControl &hw = m_prefs->disconnectHwControl;
    m_ui->filamentOffCheckBox->setChecked(hw.shutdownFilament);
    // With the slots silenced, the enabled state they would maintain has to be set here by hand.
    m_ui->filamentReminderCheckBox->setEnabled(!hw.shutdownFilament);
    m_ui->filamentReminderCheckBox->setChecked(hw.remindFilamentShutdown);
    m_ui->cemOffCheckBox->setChecked(hw.shutdownCem);
    m_ui->cemReminderCheckBox->setEnabled(!hw.shutdownCem);
    m_ui->cemReminderCheckBox->setChecked(hw.remindCemShutdown);
    // The group has no stored flag; it is ticked if at least one of the four is on, so
    // remindCemShutdown alone is enough. Blocking its signals stops the slot, but the group box
    // still enables or disables its children.
    m_ui->rgaDisconnectGroupBox->setChecked(hw.shutdownFilament || hw.shutdownCem
                                            || hw.remindFilamentShutdown || hw.remindCemShutdown);
}

void PrefMaintenancePanel::savePreferences()
{
    if (!m_prefs)
        return;
    Pref::IdleModeSchedule &idle = m_prefs->idleModeSchedule;
    idle.enabled = m_ui->idleModeGroupBox->isChecked();
    idle.filamentOffAfterMinutes = m_ui->filamentOffSpinBox->value();
    idle.cemOffAfterMinutes = m_ui->cemOffSpinBox->value();
    // The group's tick is not saved. Unticking it has already cleared the four boxes, so all are
    // stored as off; ticking it without choosing a box is forgotten at the next load.
    Pref::DisconnectHwControl &hw = m_prefs->disconnectHwControl;
    hw.shutdownFilament = m_ui->filamentOffCheckBox->isChecked();
    hw.shutdownCem = m_ui->cemOffCheckBox->isChecked();
    hw.remindFilamentShutdown = m_ui->filamentReminderCheckBox->isChecked();
    hw.remindCemShutdown = m_ui->cemReminderCheckBox->isChecked();
}

void PrefMaintenancePanel::restoreDefaults()
{
    if (!m_prefs)
        return;
    m_prefs->idleModeSchedule.reset();
    m_prefs->disconnectHwControl.reset();
    loadPreferences();
}

void PrefMaintenancePanel::onRgaDisconnectGroupBoxToggled(bool on)
{
    const QList<QCheckBox *> boxes = {m_ui->filamentOffCheckBox, m_ui->filamentReminderCheckBox,
                                      m_ui->cemOffCheckBox, m_ui->cemReminderCheckBox};
    for (QCheckBox *box : boxes) {
        // QGroupBox leaves children that were disabled explicitly as they are when it is ticked,
        // and followShutdownBox() disables reminders that way, so they are enabled here. This fits
        // the shut-down boxes, which unticking the group has cleared.
        if (on)
            box->setEnabled(true);
        else
            box->setChecked(false);
    }
}

// Unticking the shut-down box makes the reminder available again but does not bring back a tick it
// had before.
void PrefMaintenancePanel::onFilamentOffCheckBoxToggled(bool checked)
{
    followShutdownBox(m_ui->filamentOffCheckBox, m_ui->filamentReminderCheckBox, checked);
}

void PrefMaintenancePanel::onCemOffCheckBoxToggled(bool checked)
{
    followShutdownBox(m_ui->cemOffCheckBox, m_ui->cemReminderCheckBox, checked);
}
