/*
 * Builds the data page from an RGA panel and, in HYV mode, a second panel on its own tab. Each
 * panel copies its own preference record into its controls on loading and back on saving, and the
 * outer page passes saves on to the panels that exist. Restoring defaults resets the records first
 * and then reloads the panels from them. The file and folder choosers change only the line edits,
 * so a choice reaches the preferences with the next save.
 */
#include "PrefDataPanel.h"

#include "PrefControls.h"
#include "foundation/ArgvParser.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/SmallWidgets.h"

#include "ui_PrefDataPanel.h"
#include "ui_PrefHyvDataPanel.h"
#include "ui_PrefRgaDataPanel.h"

namespace {

// The table is built on the first call, not at program start, so tr() uses the translator
// installed by then; later language changes do not alter it. The keys are the codes stored in the
// preferences, so they must keep their meaning when texts change.
const QMap<int, QString> &fileNameOptionNames()
{
    static const QMap<int, QString> names = {
        {0, QObject::tr("ScanMode+Timestamp")},
        {1, QObject::tr("SerialNumber+Timestamp")},
        {2, QObject::tr("UserDefined+Timestamp")},
    };
    return names;
}

// Used where a stored unit code has no text. It takes effect only if the combo lists exactly this
// text; otherwise the selection stays as it was.
QString unitFallbackText()
{
    return QObject::tr("Torr");
}

void watchInfoButton(QPushButton *button, const QString &toolTip)
{
    button->installEventFilter(new IconButtonWatcher(button));
    button->setToolTip(toolTip);
}

// A chosen folder replaces the edit's text; cancelling leaves it.
void chooseFolderInto(QWidget *parent, QLineEdit *edit)
{
    const QString folder = Prompts::getExistingDirectory(parent, QString(), edit->text());
    if (!folder.isEmpty())
        edit->setText(folder);
}

} // namespace

PrefRgaDataPanel::PrefRgaDataPanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefRgaDataPanel)
    , m_prefs(prefs)
{
    m_ui->setupUi(this);
    // Expanding vertically, the spacer takes the spare height, so the controls are not stretched
    // apart.
    m_ui->verticalSpacer->changeSize(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    // The combos need their entries before loadPreferences() runs, as it selects by searching for
    // a text.
    fillCombo(m_ui->fileNameOptionComboBox, fileNameOptionNames());
    fillCombo(m_ui->pressureUnitComboBox, pressureUnitNames);
    // Set before loading because setValue() clamps to the current range: under QSpinBox's default
    // maximum of 99, a stored 500 would show as 99 and be saved so.
    m_ui->saveEverySpinBox->setRange(1, 9999);
    watchInfoButton(m_ui->saveEveryInfoButton,
                    tr("For example, if running 10 cycles, and setting 'Save every 3 \n"
                       "scan cycles', the data of the 3rd, 6th and 9th cycle would be \n"
                       "saved. No implicit averaging is performed."));
    m_ui->autoSaveTextHelpLabel->setEnabled(false);
    loadPreferences();
    connect(m_ui->fileLocationToolButton, &QAbstractButton::clicked, this,
            &PrefRgaDataPanel::onSelectDataFileLocation);
    // clicked comes only from the user, unlike toggled. When a reload sets the group box because a
    // single flag is on, toggled would run the slot and tick all the boxes.
    connect(m_ui->autoSaveTextGroupBox, &QGroupBox::clicked, this,
            &PrefRgaDataPanel::onAutoSaveTextDataToggled);
    connect(m_ui->gasLibToolButton, &QAbstractButton::clicked, this,
            &PrefRgaDataPanel::onSelectGasLibFile);
}

PrefRgaDataPanel::~PrefRgaDataPanel()
{
    delete m_ui;
}

// loadPreferences() pairs this list with its flags by position, so both must keep the same order
// and length; a box added here without a flag there would read past the end of the flags.
QList<QCheckBox *> PrefRgaDataPanel::textDataBoxes() const
{
    return {m_ui->analogTextCheckBox, m_ui->histogramTextCheckBox, m_ui->derivedPvstTextCheckBox,
            m_ui->pvstTextCheckBox,   m_ui->leakTestTextCheckBox,  m_ui->udsTextCheckBox};
}

void PrefRgaDataPanel::loadPreferences()
{
    if (!m_prefs)
        return;
    const Pref::RgaData &data = m_prefs->rgaData;
    const Pref::DataAutoSave &autoSave = data.autoSave;
    m_ui->fileLocationLineEdit->setText(data.fileLocation);
    m_ui->autoSaveGroupBox->setChecked(autoSave.enabled);
    m_ui->saveEverySpinBox->setValue(autoSave.saveEveryNScan);
    m_ui->userTextLineEdit->setText(autoSave.userDefinedText);
    // No fallback is given, so an unknown code keeps the present entry, which on a freshly filled
    // combo is the first one.
    selectComboText(m_ui->fileNameOptionComboBox, fileNameOptionNames(), autoSave.fileNameOption);

    const QList<bool> flags = {autoSave.analogTextEnabled,      autoSave.histogramTextEnabled,
                               autoSave.derivedPvstTextEnabled, autoSave.pvstTextEnabled,
                               autoSave.leakTestTextEnabled,    autoSave.udsTextEnabled};
    const QList<QCheckBox *> boxes = textDataBoxes();
    for (int i = 0; i < boxes.size(); ++i)
        boxes.at(i)->setChecked(flags.at(i));
    // The group's tick is not stored but derived: it is set if at least one flag is on. With only
    // pvstTextEnabled stored, the group and that one box are ticked.
    m_ui->autoSaveTextGroupBox->setChecked(flags.contains(true));

    m_ui->gasLibLineEdit->setText(data.gasLibFile);
    selectComboText(m_ui->pressureUnitComboBox, pressureUnitNames, data.pressureUnit,
                    unitFallbackText());
}

void PrefRgaDataPanel::savePreferences()
{
    if (!m_prefs)
        return;
    Pref::RgaData &data = m_prefs->rgaData;
    Pref::DataAutoSave &autoSave = data.autoSave;
    data.fileLocation = m_ui->fileLocationLineEdit->text();
    autoSave.enabled = m_ui->autoSaveGroupBox->isChecked();
    autoSave.saveEveryNScan = m_ui->saveEverySpinBox->value();
    autoSave.fileNameOption = comboCode(m_ui->fileNameOptionComboBox, fileNameOptionNames(), 0);
    autoSave.userDefinedText = m_ui->userTextLineEdit->text();
    // The six boxes alone are saved. If the user clears them one by one, the group box stays
    // ticked until the next load finds no flag set.
    autoSave.analogTextEnabled = m_ui->analogTextCheckBox->isChecked();
    autoSave.histogramTextEnabled = m_ui->histogramTextCheckBox->isChecked();
    autoSave.derivedPvstTextEnabled = m_ui->derivedPvstTextCheckBox->isChecked();
    autoSave.pvstTextEnabled = m_ui->pvstTextCheckBox->isChecked();
    autoSave.leakTestTextEnabled = m_ui->leakTestTextCheckBox->isChecked();
    autoSave.udsTextEnabled = m_ui->udsTextCheckBox->isChecked();
    data.gasLibFile = m_ui->gasLibLineEdit->text();
    // Code 0 is stored when the combo's text is not in the table, for example when nothing is
    // selected.
    data.pressureUnit
        = static_cast<PressureUnit>(comboCode(m_ui->pressureUnitComboBox, pressureUnitNames, 0));
}

void PrefRgaDataPanel::onSelectDataFileLocation()
{
    chooseFolderInto(this, m_ui->fileLocationLineEdit);
}

// Clicking the group box sets all its boxes alike, so an earlier mix of ticks is not remembered
// when it is cleared and ticked again.
void PrefRgaDataPanel::onAutoSaveTextDataToggled(bool checked)
{
    for (QCheckBox *box : textDataBoxes())
        box->setChecked(checked);
}

void PrefRgaDataPanel::onSelectGasLibFile()
{
    const QString file = Prompts::getOpenFileName(
        this, tr("Select File"), m_ui->gasLibLineEdit->text(), tr("Gas Library (*.json)"));
    if (!file.isEmpty())
        m_ui->gasLibLineEdit->setText(file);
}

PrefHyvDataPanel::PrefHyvDataPanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefHyvDataPanel)
    , m_prefs(prefs)
{
    m_ui->setupUi(this);
    m_ui->verticalSpacer->changeSize(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_ui->intervalSpinBox->setRange(1, 9999);
    // Binary logs are not written yet; the box only carries the stored flag.
    m_ui->binaryAutoSaveCheckBox->hide();
    // HYV units have a table of their own; filling, loading and saving must all use this one,
    // since the codes need not match those of the RGA units.
    fillCombo(m_ui->pressureUnitComboBox, Pref::hyvPressureUnitNames);
    watchInfoButton(m_ui->readInfoButton,
                    tr("If enabled, measurements are read from HYV when connected. \n"
                       "Read option can also be toggled any time from the HYV menu."));
    loadPreferences();
    connect(m_ui->fileLocationToolButton, &QAbstractButton::clicked, this,
            &PrefHyvDataPanel::onSelectDataFileLocation);
}

PrefHyvDataPanel::~PrefHyvDataPanel()
{
    delete m_ui;
}

void PrefHyvDataPanel::loadPreferences()
{
    if (!m_prefs)
        return;
    const Pref::HyvData &data = m_prefs->hyvData;
    m_ui->fileLocationLineEdit->setText(data.fileLocation);
    m_ui->readCheckBox->setChecked(data.readEnabled);
    m_ui->intervalSpinBox->setValue(data.readInterval);
    m_ui->textAutoSaveCheckBox->setChecked(data.textDataAutoSave);
    m_ui->binaryAutoSaveCheckBox->setChecked(data.binaryDataAutoSave);
    selectComboText(m_ui->pressureUnitComboBox, Pref::hyvPressureUnitNames, data.pressureUnit,
                    unitFallbackText());
}

void PrefHyvDataPanel::savePreferences()
{
    if (!m_prefs)
        return;
    Pref::HyvData &data = m_prefs->hyvData;
    data.fileLocation = m_ui->fileLocationLineEdit->text();
    data.readEnabled = m_ui->readCheckBox->isChecked();
    data.readInterval = m_ui->intervalSpinBox->value();
    data.textDataAutoSave = m_ui->textAutoSaveCheckBox->isChecked();
    // The hidden box still holds the value that loading put there, so a save returns the stored
    // flag unchanged.
    data.binaryDataAutoSave = m_ui->binaryAutoSaveCheckBox->isChecked();
    data.pressureUnit = comboCode(m_ui->pressureUnitComboBox, Pref::hyvPressureUnitNames, 0);
}

void PrefHyvDataPanel::onSelectDataFileLocation()
{
    chooseFolderInto(this, m_ui->fileLocationLineEdit);
}

PrefDataPanel::PrefDataPanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefDataPanel)
    , m_prefs(prefs)
{
    m_ui->setupUi(this);
    // Clears out the pages that come with the form. The remaining pages move down after each
    // removal, so index 0 is always the next; removeTab() does not delete the page, hence the
    // explicit delete.
    while (m_ui->tabWidget->count() > 0) {
        QWidget *tab = m_ui->tabWidget->widget(0);
        m_ui->tabWidget->removeTab(0);
        delete tab;
    }
    m_rgaPanel = new PrefRgaDataPanel(prefs, this);
    if (ArgvParser::isHyv()) {
        m_rgaPanel->setFrameShape(QFrame::NoFrame);
        m_rgaPanel->setFrameShadow(QFrame::Plain);
        m_ui->tabWidget->addTab(m_rgaPanel, tr("RGA"));
        m_hyvPanel = new PrefHyvDataPanel(prefs, this);
        m_ui->tabWidget->addTab(m_hyvPanel, tr("HYV"));
    } else {
        // Without HYV a tab bar would hold a single tab, so the panel goes straight into the
        // layout. The panel's parent is the page, so deleting the tab widget does not take it
        // along, and the pointer is cleared because m_ui lives on.
        delete m_ui->tabWidget;
        m_ui->tabWidget = nullptr;
        m_ui->verticalLayout->addWidget(m_rgaPanel);
    }
}

PrefDataPanel::~PrefDataPanel()
{
    delete m_ui;
}

void PrefDataPanel::savePreferences()
{
    m_rgaPanel->savePreferences();
    // The HYV panel exists only in HYV mode; without it the stored HYV settings stay untouched.
    if (m_hyvPanel)
        m_hyvPanel->savePreferences();
}

void PrefDataPanel::restoreDefaults()
{
    if (!m_prefs)
        return;
    m_prefs->rgaData.reset();
    m_rgaPanel->loadPreferences();
    // Defaults are restored only for what the page shows, so HYV settings survive a restore made
    // outside HYV mode.
    if (m_hyvPanel) {
        m_prefs->hyvData.reset();
        m_hyvPanel->loadPreferences();
    }
}
