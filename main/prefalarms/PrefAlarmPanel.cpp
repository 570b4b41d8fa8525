/*
 * Edits the alarm preferences in the page's own controls: loading copies the record into them, the
 * font, colour and file choosers work on the controls alone, and saving copies them back. The four
 * alarm levels go through one table that ties an edit and a colour button to a member of the
 * record, so loading and saving use the same pairs. Restoring defaults changes the record at once,
 * without a save. With a null Preferences pointer, loading, saving and restoring do nothing.
 */
#include "PrefAlarmPanel.h"

#include "foundation/ColorFontButtons.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/SuiteFiles.h"

#include "ui_PrefAlarmPanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>

PrefAlarmPanel::PrefAlarmPanel(Preferences *prefs, QWidget *parent)
    : QFrame(parent)
    , m_ui(new Ui::PrefAlarmPanel)
    , m_prefs(prefs)
{
    m_ui->setupUi(this);
    m_ui->fontNoteLabel->installEventFilter(this);
    loadPreferences();
    connect(m_ui->fontButton, &QAbstractButton::clicked, this,
            &PrefAlarmPanel::onFontButtonClicked);
    connect(m_ui->hhColorToolButton, &QAbstractButton::clicked, this,
            &PrefAlarmPanel::onHHColorButtonClicked);
    connect(m_ui->hColorToolButton, &QAbstractButton::clicked, this,
            &PrefAlarmPanel::onHColorButtonClicked);
    connect(m_ui->lColorToolButton, &QAbstractButton::clicked, this,
            &PrefAlarmPanel::onLColorButtonClicked);
    connect(m_ui->llColorToolButton, &QAbstractButton::clicked, this,
            &PrefAlarmPanel::onLLColorButtonClicked);
    connect(m_ui->waveSelectToolButton, &QAbstractButton::clicked, this,
            &PrefAlarmPanel::onWaveSelectClicked);
}

PrefAlarmPanel::~PrefAlarmPanel()
{
    // Frees only the Ui struct, which is not a QObject; the widgets it points to are children of
    // the panel and go with it.
    delete m_ui;
}

bool PrefAlarmPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The dialog is sized by the note's one-line hint; once the note has its
    // width, it asks for the lines it wraps to, and the dialog grows.
    if (watched == m_ui->fontNoteLabel && event->type() == QEvent::Resize) {
        QLabel *note = m_ui->fontNoteLabel;
        // Changing the height can cause another resize, but the same width gives the same height,
        // so this settles.
        note->setMinimumHeight(note->heightForWidth(note->width()));
    }
    // The resize is only observed; the label still has to handle it.
    return QFrame::eventFilter(watched, event);
}

// Pairs each level's controls with a pointer to its member in Pref::Alarms rather than with a
// record, so loading can read through a const record and saving can write through a mutable one. A
// further level needs only a row here to be both loaded and saved.
QList<PrefAlarmPanel::LevelControls> PrefAlarmPanel::levels() const
{
    return {
        {m_ui->hhMessageLineEdit, m_ui->hhColorToolButton, &Pref::Alarms::highHigh},
        {m_ui->hMessageLineEdit, m_ui->hColorToolButton, &Pref::Alarms::high},
        {m_ui->lMessageLineEdit, m_ui->lColorToolButton, &Pref::Alarms::low},
        {m_ui->llMessageLineEdit, m_ui->llColorToolButton, &Pref::Alarms::lowLow},
    };
}

void PrefAlarmPanel::loadPreferences()
{
    if (!m_prefs)
        return;
    const Pref::Alarms &alarms = m_prefs->alarms;
    setButtonFont(m_ui->fontButton, alarms.font, m_showFontSize);
    for (const LevelControls &controls : levels()) {
        const Pref::AlarmLevel &level = alarms.*controls.level;
        controls.message->setText(level.message);
        setButtonColor(controls.color, level.color);
    }
    m_ui->audibleGroupBox->setChecked(alarms.enableAudible);
    m_ui->waveFileLineEdit->setText(alarms.waveFile);
}

void PrefAlarmPanel::savePreferences()
{
    if (!m_prefs)
        return;
    Pref::Alarms &alarms = m_prefs->alarms;
    alarms.font = buttonFont(m_ui->fontButton);
    for (const LevelControls &controls : levels()) {
        Pref::AlarmLevel &level = alarms.*controls.level;
        level.message = controls.message->text();
        level.color = buttonColor(controls.color);
    }
    alarms.enableAudible = m_ui->audibleGroupBox->isChecked();
    alarms.waveFile = m_ui->waveFileLineEdit->text();
}

void PrefAlarmPanel::restoreDefaults()
{
    if (!m_prefs)
        return;
    // The reset must come first, since the reload takes its values from the record; edits not yet
    // saved are lost.
    m_prefs->alarms.reset();
    loadPreferences();
}

void PrefAlarmPanel::onFontButtonClicked()
{
    chooseButtonFont(m_ui->fontButton, m_showFontSize);
}

void PrefAlarmPanel::onHHColorButtonClicked()
{
    chooseButtonColor(m_ui->hhColorToolButton);
}

void PrefAlarmPanel::onHColorButtonClicked()
{
    chooseButtonColor(m_ui->hColorToolButton);
}

void PrefAlarmPanel::onLColorButtonClicked()
{
    chooseButtonColor(m_ui->lColorToolButton);
}

void PrefAlarmPanel::onLLColorButtonClicked()
{
    chooseButtonColor(m_ui->llColorToolButton);
}

void PrefAlarmPanel::onWaveSelectClicked()
{
    // A relative file is one the suite ships, as the alarm player finds it.
    const QString start = SuiteFiles::dataFile(m_ui->waveFileLineEdit->text());
    // The extension is filled in after translation, so a translated filter text cannot alter it.
    // Cancelling gives an empty name and keeps the current one.
    const QString file = Prompts::getOpenFileName(this, tr("Select File"), start,
                                                  tr("Audio (*.%1)").arg(QStringLiteral("wav")));
    if (!file.isEmpty())
        m_ui->waveFileLineEdit->setText(file);
}
