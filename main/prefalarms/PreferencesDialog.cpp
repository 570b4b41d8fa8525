#include "PreferencesDialog.h"

#include "PrefAlarmPanel.h"
#include "PrefDataPanel.h"
#include "PrefGeneralPanel.h"
#include "PrefMaintenancePanel.h"
#include "PrefPlotPanel.h"
#include "PreferenceChoices.h"
#include "foundation/ArgvParser.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "foundation/ScreenFit.h"
#include "foundation/SettingsFile.h"
#include "foundation/SmallWidgets.h"

#include "NumberFields.h"
#include "ui_PreferencesDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kGeometryKey = QStringLiteral("Preferences/Geometry");

} // namespace

PreferencesDialog::PreferencesDialog(RegistryManager *registry, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::PreferencesDialog)
    , m_registry(registry)
    , m_prefs(registry->preferences())
{
    m_ui->setupUi(this);
    // The pages scroll where the screen is too short for them, so that the
    // buttons stay within reach.
    auto *pageScroll = new WholeContentScrollArea(m_ui->pageContainer);
    pageScroll->setObjectName(QStringLiteral("pageScroll"));
    m_ui->pageContainerLayout->replaceWidget(m_ui->stackedWidget, pageScroll);
    pageScroll->setWidget(m_ui->stackedWidget);

    // Only the size is restored; the window system places the dialog.
    if (m_registry->contains(kGeometryKey)) {
        const QRect geometry = m_registry->value(kGeometryKey, QVariant()).toRect();
        if (geometry.isValid())
            resize(geometry.size());
    }

    setupPages();

    m_ui->pageList->setSpacing(5);
    m_ui->pageList->setMinimumWidth(m_ui->pageList->sizeHintForColumn(0) + 20);
    // Enter in a line edit must not apply by accident.
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setDefault(true);

    connect(m_ui->pageList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PreferencesDialog::onPageChanged);
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this,
            &PreferencesDialog::onButtonBoxClicked);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_ui->pageList->setCurrentRow(0, QItemSelectionModel::SelectCurrent);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::Preferences);
    // Every page whole where the screen has room; where it has not, the
    // dialog stays within the screen and the pages scroll.
    keepLeastSizeOnScreen(this);
}

PreferencesDialog::~PreferencesDialog()
{
    delete m_ui;
}

void PreferencesDialog::setupPages()
{
    m_pageTitles = {
        {0, tr("General")}, {1, tr("Plots")},       {2, tr("Alarms")},
        {3, tr("Data")},    {4, tr("Maintenance")},
    };
    m_workingPrefs = new Preferences(*m_prefs, this);

    m_generalPanel = new PrefGeneralPanel(m_workingPrefs, this);
    m_plotPanel = new PrefPlotPanel(m_workingPrefs, this);
    m_alarmPanel = new PrefAlarmPanel(m_workingPrefs, this);
    m_dataPanel = new PrefDataPanel(m_workingPrefs, this);
    m_maintenancePanel = new PrefMaintenancePanel(m_workingPrefs, this);
    for (QWidget *page : std::initializer_list<QWidget *> {
             m_generalPanel, m_plotPanel, m_alarmPanel, m_dataPanel, m_maintenancePanel})
        m_ui->stackedWidget->addWidget(page);

    const char *const icons[] = {
        ":/images/categorize-black.png", ":/images/plot-black.png",  ":/images/alarm-black.png",
        ":/images/binary-black.png",     ":/images/tools-black.png",
    };
    for (int row = 0; row < 5; ++row) {
        m_ui->pageList->addItem(
            new QListWidgetItem(QIcon(QLatin1String(icons[row])), m_pageTitles.value(row)));
    }
    m_choices = new PreferenceChoices(m_workingPrefs, [this] { readPages(); }, m_ui->stackedWidget);
}

// What the pages show goes into the working copy.
void PreferencesDialog::readPages()
{
    m_generalPanel->savePreferences();
    m_plotPanel->savePreferences();
    m_alarmPanel->savePreferences();
    m_dataPanel->savePreferences();
    m_maintenancePanel->savePreferences();
}

void PreferencesDialog::onPageChanged(const QModelIndex &current, const QModelIndex &)
{
    const int row = current.row();
    if (!m_pageTitles.contains(row))
        return;
    m_ui->stackedWidget->setCurrentIndex(row);
    m_ui->pageTitle->setText(m_pageTitles.value(row));
}

void PreferencesDialog::onButtonBoxClicked(QAbstractButton *button)
{
    switch (m_ui->buttonBox->standardButton(button)) {
    case QDialogButtonBox::Ok:
    case QDialogButtonBox::Apply:
        if (!numberFieldsAccepted(this)) {
            // The refused field's page is on show; its entry in the list follows.
            m_ui->pageList->setCurrentRow(m_ui->stackedWidget->currentIndex());
            break;
        }
        readPages();
        // The user's choices replace what another window saved meanwhile.
        m_prefs->choose(m_choices->take());
        applyChanges();
        break;
    case QDialogButtonBox::RestoreDefaults:
        m_generalPanel->restoreDefaults();
        m_plotPanel->restoreDefaults();
        m_alarmPanel->restoreDefaults();
        m_dataPanel->restoreDefaults();
        m_maintenancePanel->restoreDefaults();
        m_choices->defaultsRestored();
        break;
    default:
        break;
    }
}

// Every group is signalled whether it changed or not; listeners are direct,
// so each has reacted before the next group is copied.
void PreferencesDialog::applyChanges()
{
    Preferences &live = *m_prefs;
    const Preferences &work = *m_workingPrefs;
    // The groups' saves wait for a held store at most once together.
    SettingsFile::Action saving;

    live.layout = work.layout;
    live.alert = work.alert;
    Q_EMIT live.layoutChanged(live.layout);
    Q_EMIT live.alertsChanged(live.alert);
    live.saveGeneral();

    live.plot = work.plot;
    Q_EMIT live.plotChanged(live.plot);
    live.savePlots();

    live.alarms = work.alarms;
    Q_EMIT live.audibleAlarmChanged(live.alarms.enableAudible);
    Q_EMIT live.alarmAudioFileChanged(live.alarms.waveFile);
    Q_EMIT live.alarmsChanged(live.alarms);
    live.saveAlarms();

    const PressureUnit oldUnit = live.rgaData.pressureUnit;
    live.rgaData = work.rgaData;
    Q_EMIT live.rgaPressureUnitChanged(oldUnit, live.rgaData.pressureUnit);
    Q_EMIT live.libFileChanged(live.rgaData.gasLibFile);
    Q_EMIT live.rgaDataChanged(live.rgaData);
    if (ArgvParser::isHyv()) {
        live.hyvData = work.hyvData;
        Q_EMIT live.hyvDataChanged(live.hyvData);
    }
    live.saveData();

    live.idleModeSchedule = work.idleModeSchedule;
    live.disconnectHwControl = work.disconnectHwControl;
    Q_EMIT live.idleModeScheduleChanged(live.idleModeSchedule);
    live.saveMaintenance();

    // What was not saved stays in the live preferences for the quit's save.
    if (saving.failure().isEmpty())
        return;
    const QString title = windowTitle();
    const QString text = tr("The preferences apply to this window but were not saved: the "
                            "settings file %1 was left as it was, because %2.")
                             .arg(QDir::toNativeSeparators(saving.file()),
                                  SettingsFile::causeText(saving.failure()));
    // Told once OK has closed the dialog, so that the box does not go with it.
    QWidget *window = parentWidget();
    QTimer::singleShot(0, window ? static_cast<QObject *>(window) : qApp, [window, title, text] {
        Prompts::critical(window, title, text);
    });
}

void PreferencesDialog::accept()
{
    if (!NumberFields::firstRefusedField(this))
        QDialog::accept();
}

void PreferencesDialog::closeEvent(QCloseEvent *event)
{
    m_registry->setValue(kGeometryKey, geometry());
    QDialog::closeEvent(event);
}
