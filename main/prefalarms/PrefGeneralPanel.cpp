/*
 * Copies the layout flags and the filament warning between the preferences and a page of check
 * boxes. Loading runs once on construction and again after a restore, while edits stay in the
 * boxes until a save. The HYV table box takes part only in HYV mode. With a null Preferences
 * pointer the boxes stay as the form set them.
 */
#include "PrefGeneralPanel.h"

#include "foundation/ArgvParser.h"
#include "foundation/Preferences.h"

#include "ui_PrefGeneralPanel.h"

PrefGeneralPanel::PrefGeneralPanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefGeneralPanel)
    , m_prefs(prefs)
{
    m_ui->setupUi(this);
    m_ui->verticalSpacer->changeSize(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    loadPreferences();
}

PrefGeneralPanel::~PrefGeneralPanel()
{
    delete m_ui;
}

void PrefGeneralPanel::loadPreferences()
{
    if (!m_prefs)
        return;
    const Pref::Layout &layout = m_prefs->layout;
    m_ui->showMassTableCheckBox->setChecked(layout.showMassTable);
    m_ui->showSsTableCheckBox->setChecked(layout.showSsTable);
    m_ui->showAnnunciatorCheckBox->setChecked(layout.showAnnunciator);
    const bool hyv = ArgvParser::isHyv();
    // Outside HYV mode the box is hidden and not loaded, so its tick means nothing and must not be
    // saved.
    m_ui->showHyvMeasTableCheckBox->setVisible(hyv);
    if (hyv)
        m_ui->showHyvMeasTableCheckBox->setChecked(layout.showHyvMeasTable);
    m_ui->showFilamentWarningCheckBox->setChecked(m_prefs->alert.warnIfFilamentOffWhenScan);
}

void PrefGeneralPanel::savePreferences()
{
    if (!m_prefs)
        return;
    Pref::Layout &layout = m_prefs->layout;
    layout.showMassTable = m_ui->showMassTableCheckBox->isChecked();
    layout.showSsTable = m_ui->showSsTableCheckBox->isChecked();
    layout.showAnnunciator = m_ui->showAnnunciatorCheckBox->isChecked();
    // Outside HYV mode the box is hidden and the stored flag passes through.
    if (ArgvParser::isHyv())
        layout.showHyvMeasTable = m_ui->showHyvMeasTableCheckBox->isChecked();
    m_prefs->alert.warnIfFilamentOffWhenScan = m_ui->showFilamentWarningCheckBox->isChecked();
}

void PrefGeneralPanel::restoreDefaults()
{
    if (!m_prefs)
        return;
    // Both records change at once, without a save, and the reload then replaces any unsaved ticks.
    m_prefs->layout.reset();
    m_prefs->alert.reset();
    loadPreferences();
}
