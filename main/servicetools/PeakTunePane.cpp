/*
 * Hosts the manual or the automatic tuning controls, one at a time, and keeps a copy of the RGA's
 * four tuning values for Reset. The copy is filled by loadInitialTuning, which a timer repeats
 * until the values and the calibration state are known or the attempts run out. A factory reset
 * marks the copy as unknown, sends the request and lets the same loading loop detect the end.
 * Value reports from the proxy are compared with the copy to decide when Reset becomes available.
 * The configuration manager's signals bring in the check before a run and lock the controls while
 * it lasts.
 */
#include "PeakTunePane.h"

#include "AutoPeakTunePane.h"
#include "ManualPeakTunePane.h"
#include "NumberFields.h"

#include "foundation/Alert.h"
#include "foundation/HelpMapper.h"
#include "foundation/Prompts.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/PeakTuneCfg.h"

#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Marks a tuning value that has not been read. It matches the initial values of the members in the
// header, and the two must be changed together.
constexpr double Unknown = -1000.0;

// Equal to 12 significant digits; a value is never equal to 0 this way.
bool fuzzyEqual(double a, double b)
{
    // The tolerance scales with the smaller value: 1000 and 1000.0000000001 differ by 1e-10, which
    // gives about 100 <= 1000, so they are equal; a difference of 1e-8 gives about 10000 and they
    // are not.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

bool isKnown(double value)
{
    // A tuning value of 0 counts as known, since its distance from the marker is far outside the
    // tolerance.
    return !fuzzyEqual(value, Unknown);
}

} // namespace

int PeakTunePane::s_failedLoads = 0;

PeakTunePane::PeakTunePane(DeviceProxy *proxy, ConfigurationManager *configurations,
                           QWidget *parent)
    : QFrame(parent)
    , m_proxy(proxy)
    , m_configurations(configurations)
{
    setupForm();
    setWindowIcon(QIcon(QStringLiteral(":images/peak-tuning.png")));
    // The selector uses the object name set in setupForm, which keeps the background from being
    // applied to the child widgets.
    setStyleSheet(QStringLiteral("#PeakTunePane { background: %1; }")
                      .arg(QApplication::palette().color(QPalette::Window).name()));
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setTimerType(Qt::PreciseTimer);
    m_loadTimer->setInterval(LoadRetryMs);
    connect(m_loadTimer, &QTimer::timeout, this, &PeakTunePane::loadInitialTuning);

    if (!m_configurations || m_configurations->cfgs().isEmpty()) {
        qCritical() << "Peak Tuning: failed to find initial configurations";
        setEnabled(false);
    } else {
        const auto *first = qobject_cast<const PeakTuneCfg *>(m_configurations->cfgs().first());
        if (first && first->tuneMode() != 0)
            m_autoTuneRadioButton->setChecked(true);
        else
            m_manualTuneRadioButton->setChecked(true);
        m_autoTuneRadioButton->setEnabled(m_proxy && m_proxy->rgaSeries() == SW::RgaSeries_Z20);
        m_resetButton->setEnabled(false);
        // The first load waits for the event loop, so a message box it opens does not appear from
        // inside the constructor.
        QTimer::singleShot(0, this, &PeakTunePane::loadInitialTuning);
    }
    // Called directly because the toggled signal is not connected yet; this way the initial choice
    // of mode is not written back to the configurations. If neither button was checked above, the
    // automatic sub-pane is built.
    updateModePane();

    // The two buttons exclude each other, so listening to one of them reports each switch of mode
    // exactly once.
    connect(m_autoTuneRadioButton, &QRadioButton::toggled, this, &PeakTunePane::onTuneModeChanged);
    connect(m_resetButton, &QPushButton::clicked, this, &PeakTunePane::reset);
    connect(m_factoryResetButton, &QPushButton::clicked, this, &PeakTunePane::factoryReset);
    if (m_proxy) {
        connect(m_proxy, &DeviceManager::rfInterceptChanged, this, &PeakTunePane::onRIChanged);
        connect(m_proxy, &DeviceManager::rfSlopeChanged, this, &PeakTunePane::onRSChanged);
        connect(m_proxy, &DeviceManager::dcInterceptChanged, this, &PeakTunePane::onDIChanged);
        connect(m_proxy, &DeviceManager::dcSlopeChanged, this, &PeakTunePane::onDSChanged);
        connect(m_proxy, &DeviceProxy::rgaConnected, this, &PeakTunePane::onRgaConnected);
        connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &PeakTunePane::onRgaDisconnected);
    }
    if (m_configurations) {
        connect(m_configurations, &ConfigurationManager::preScanCheckRequested, this,
                &PeakTunePane::onPreScan);
        connect(m_configurations, &ConfigurationManager::runInitiated, this,
                &PeakTunePane::onRunInitiated);
        connect(m_configurations, &ConfigurationManager::runEnded, this, &PeakTunePane::onRunEnded);
    }
    connect(m_xButton, &QToolButton::clicked, this, &PeakTunePane::closeRequested);
    connect(m_closeButton, &QPushButton::clicked, this, &PeakTunePane::closeRequested);

    setFocusPolicy(Qt::StrongFocus);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::PeakTuning);
}

PeakTunePane::~PeakTunePane()
{
    // The override cursor belongs to the whole application. If the pane goes away during a factory
    // reset, its wait cursor has to be taken back here or it would stay.
    HelpMapper::removeHelpId(this);
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

void PeakTunePane::setupForm()
{
    setObjectName(QStringLiteral("PeakTunePane"));
    resize(324, 225);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    auto *horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_peakTuningLabel = new QLabel(tr("Peak Tuning"), this);
    m_peakTuningLabel->setObjectName(QStringLiteral("peakTuningLabel"));
    QFont bold = m_peakTuningLabel->font();
    bold.setWeight(QFont::Bold);
    m_peakTuningLabel->setFont(bold);
    horizontalLayout_2->addWidget(m_peakTuningLabel);
    horizontalLayout_2->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_xButton = new QToolButton(this);
    m_xButton->setObjectName(QStringLiteral("xButton"));
    m_xButton->setText(QStringLiteral("X"));
    m_xButton->setIcon(QIcon(QStringLiteral(":/images/x-red.png")));
    m_xButton->setAutoRaise(true);
    m_xButton->setFocusPolicy(Qt::NoFocus);
    m_xButton->setToolTip(tr("Close"));
    m_xButton->setStatusTip(tr("Close"));
    horizontalLayout_2->addWidget(m_xButton);
    verticalLayout->addLayout(horizontalLayout_2);

    m_tuneModeGroupBox = new QGroupBox(tr("Tuning Mode"), this);
    m_tuneModeGroupBox->setObjectName(QStringLiteral("tuneModeGroupBox"));
    auto *horizontalLayout_3 = new QHBoxLayout(m_tuneModeGroupBox);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_manualTuneRadioButton = new QRadioButton(tr("Manual"), m_tuneModeGroupBox);
    m_manualTuneRadioButton->setObjectName(QStringLiteral("manualTuneRadioButton"));
    m_autoTuneRadioButton = new QRadioButton(tr("Auto"), m_tuneModeGroupBox);
    m_autoTuneRadioButton->setObjectName(QStringLiteral("autoTuneRadioButton"));
    horizontalLayout_3->addWidget(m_manualTuneRadioButton);
    horizontalLayout_3->addWidget(m_autoTuneRadioButton);
    verticalLayout->addWidget(m_tuneModeGroupBox);
    verticalLayout->addItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));

    // Stays empty here; updateModePane puts the sub-pane of the current mode into it.
    m_tuneSettingsLayout = new QVBoxLayout;
    m_tuneSettingsLayout->setObjectName(QStringLiteral("tuneSettingsLayout"));
    verticalLayout->addLayout(m_tuneSettingsLayout);
    verticalLayout->addItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));

    m_resetButtonContainer = new QWidget(this);
    m_resetButtonContainer->setObjectName(QStringLiteral("resetButtonContainer"));
    auto *gridLayout = new QGridLayout(m_resetButtonContainer);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_resetButton = new QPushButton(tr("Reset"), m_resetButtonContainer);
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_closeButton = new QPushButton(tr("Close"), m_resetButtonContainer);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_factoryResetButton = new QPushButton(tr("Factory Reset"), m_resetButtonContainer);
    m_factoryResetButton->setObjectName(QStringLiteral("factoryResetButton"));
    gridLayout->addWidget(m_resetButton, 0, 1);
    gridLayout->addItem(new QSpacerItem(134, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0,
                        2);
    gridLayout->addWidget(m_closeButton, 0, 3);
    gridLayout->addWidget(m_factoryResetButton, 1, 1);
    verticalLayout->addWidget(m_resetButtonContainer);
    verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // The sub-pane does not exist yet; updateModePane inserts it into this chain after the Auto
    // button.
    setTabOrder(m_manualTuneRadioButton, m_autoTuneRadioButton);
    setTabOrder(m_autoTuneRadioButton, m_resetButton);
    setTabOrder(m_resetButton, m_factoryResetButton);
    setTabOrder(m_factoryResetButton, m_closeButton);
    setTabOrder(m_closeButton, m_xButton);
}

QWidget *PeakTunePane::modePane() const
{
    if (m_manualPane)
        return m_manualPane;
    return m_autoPane;
}

void PeakTunePane::loadInitialTuning()
{
    // A direct call, as after a new connection, may come while a retry is still scheduled;
    // stopping the timer keeps a single chain of attempts.
    m_loadTimer->stop();
    int calibration = -1;
    if (m_proxy) {
        m_proxy->getRfDcTuning(m_initialRi, m_initialRs, m_initialDi, m_initialDs);
        calibration = m_proxy->calibrationEnabled();
    }
    // An attempt succeeds only if all four values are known and the calibration state is too, -1
    // meaning that it is not.
    if (isKnown(m_initialRi) && isKnown(m_initialRs) && isKnown(m_initialDi) && isKnown(m_initialDs)
        && calibration >= 0) {
        s_failedLoads = 0;
        qDebug() << "RI0 =" << m_initialRi << "RS0 =" << m_initialRs << "DI0 =" << m_initialDi
                 << "DS0 =" << m_initialDs;
        if (calibration == 0)
            Alert::warning(this, tr("Tuning Locked"),
                           tr("Peak tuning parameters are locked by the onboard jumper. You "
                              "wouldn't be able to change the parameters."));
        // Needs a state of exactly 1; with 0, the locked case, the button is disabled.
        m_factoryResetButton->setEnabled(calibration == 1);
        // Only a factory reset hands the values to the manual sub-pane from here. They are its new
        // base, and since the remembered values are now the factory ones, there is nothing to
        // reset.
        if (m_factoryResetPending) {
            if (m_manualPane)
                m_manualPane->setTuning(m_initialRi, m_initialRs, m_initialDi, m_initialDs);
            m_resetButton->setEnabled(false);
            m_factoryResetPending = false;
            // The cursor is given back before the message is shown, so the user does not answer it
            // under a wait cursor.
            if (m_waitCursor) {
                QApplication::restoreOverrideCursor();
                m_waitCursor = false;
            }
            Alert::information(
                this, tr("Factory Reset"),
                tr("Tuning parameters were successfully reset to factory settings."));
        }
    } else if (++s_failedLoads >= MaxLoadAttempts) {
        // The count starts again from 0, so that a later load gets its full number of attempts.
        // With 40 attempts at 250 ms, a load that began at once gives up after 39 waits, about
        // 9.75 seconds.
        s_failedLoads = 0;
        Alert::warning(this, tr("Error"),
                       tr("Failed to obtain the peak tuning parameters. Please try again later."));
        m_factoryResetButton->setEnabled(calibration == 1);
        // Giving up also ends a pending factory reset, without the success message, and the
        // remembered values may still be unknown.
        if (m_factoryResetPending) {
            m_factoryResetPending = false;
            if (m_waitCursor) {
                QApplication::restoreOverrideCursor();
                m_waitCursor = false;
            }
        }
    } else {
        // The timer is single-shot, so each failed attempt has to schedule the next.
        m_loadTimer->start();
    }
    // Keeps the factory-tuning check of the next factory reset current.
    if (m_proxy)
        m_proxy->reqCalValue(383);
}

// Builds the sub-pane of the checked mode and deletes the other, so that one exists afterwards. A
// call without a change of mode keeps the present sub-pane. Pointers obtained from manualPane or
// autoPane do not survive a switch.
void PeakTunePane::updateModePane()
{
    if (m_manualTuneRadioButton->isChecked()) {
        if (!m_manualPane) {
            m_manualPane = new ManualPeakTunePane(m_proxy, m_configurations, this);
            m_tuneSettingsLayout->addWidget(m_manualPane);
            connect(m_manualPane, &ManualPeakTunePane::modified, this,
                    &PeakTunePane::onSettingsModified);
        }
        if (m_autoPane) {
            m_tuneSettingsLayout->removeWidget(m_autoPane);
            delete m_autoPane;
            // The null pointer is what modePane, reset and onPreScan go by to tell which mode is
            // active.
            m_autoPane = nullptr;
        }
    } else {
        if (!m_autoPane) {
            m_autoPane = new AutoPeakTunePane(m_proxy, m_configurations, this);
            m_tuneSettingsLayout->addWidget(m_autoPane);
            connect(m_autoPane, &AutoPeakTunePane::modified, this,
                    &PeakTunePane::onSettingsModified);
        }
        if (m_manualPane) {
            m_tuneSettingsLayout->removeWidget(m_manualPane);
            delete m_manualPane;
            m_manualPane = nullptr;
        }
    }
    if (QWidget *pane = modePane())
        setTabOrder(m_autoTuneRadioButton, pane);
}

void PeakTunePane::onTuneModeChanged()
{
    // The mode is stored before the sub-pane is replaced, so the new one is created with the
    // configurations already switched; 0 is manual and 1 automatic.
    if (m_configurations)
        m_configurations->setPeakTuningMode(m_manualTuneRadioButton->isChecked() ? 0 : 1);
    updateModePane();
}

void PeakTunePane::reset()
{
    if (m_proxy)
        m_proxy->setRfDcTuning(m_initialRi, m_initialRs, m_initialDi, m_initialDs);
    if (m_manualPane) {
        // Unknown values would make the next computation start from the
        // marker; the sub-pane keeps the base it has.
        if (isKnown(m_initialRi) && isKnown(m_initialRs) && isKnown(m_initialDi)
            && isKnown(m_initialDs))
            m_manualPane->setTuning(m_initialRi, m_initialRs, m_initialDi, m_initialDs);
    } else if (m_autoPane) {
        m_autoPane->restoreInitial();
    }
    // Becomes available again when a sub-pane reports a change or the RGA reports a value that
    // differs from the remembered one.
    m_resetButton->setEnabled(false);
}

void PeakTunePane::factoryReset()
{
    if (!m_proxy)
        return;
    // A value of practically 0 means that there is no factory tuning to go back to. It was
    // requested at the end of an earlier loadInitialTuning, so the check itself does not wait for
    // the RGA.
    if (m_proxy->rgaSeries() == SW::RgaSeries_Z20 && std::abs(m_proxy->calValue()) <= 1e-12) {
        Alert::warning(this, tr("Attention!"),
                       tr("This RGA unit (%1) is missing factory default tuning parameters. "
                          "Please contact KVB Support to restore factory defaults.\n\nFactory "
                          "reset is aborted.")
                           .arg(m_proxy->rgaId()));
        return;
    }
    if (!Prompts::messageBox(this, QMessageBox::Warning, tr("Factory Reset"),
                             tr("Tuning parameters will be reset to factory settings. "
                                "This action cannot be undone. Do you want to "
                                "continue?"),
                             tr("OK")))
        return;
    m_factoryResetPending = true;
    // Forgetting the old values keeps Reset from being enabled by the reports that arrive during
    // the change, since onTuningReported ignores unknown values.
    m_initialRi = m_initialRs = m_initialDi = m_initialDs = Unknown;
    // The flag keeps the override to one level when a factory reset is requested again before the
    // first has ended, because each path that ends it restores only once.
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
    m_proxy->loadFactoryTuning();
    // The first look at the new values comes 250 ms later, and loadInitialTuning finishes the job,
    // whether it succeeds or gives up.
    m_loadTimer->start();
}

void PeakTunePane::onTuningReported(double remembered, double value)
{
    // Only ever enables the button: with 5.0 remembered, a report of 5.1 enables it, and a later
    // 5.0 does not disable it. Before the first successful load no report has an effect.
    if (isKnown(remembered) && !fuzzyEqual(value, remembered))
        m_resetButton->setEnabled(true);
}

void PeakTunePane::onRIChanged(double value)
{
    onTuningReported(m_initialRi, value);
}

void PeakTunePane::onRSChanged(double value)
{
    onTuningReported(m_initialRs, value);
}

void PeakTunePane::onDIChanged(double value)
{
    onTuningReported(m_initialDi, value);
}

void PeakTunePane::onDSChanged(double value)
{
    onTuningReported(m_initialDs, value);
}

void PeakTunePane::onSettingsModified()
{
    m_resetButton->setEnabled(true);
}

void PeakTunePane::onPreScan(QString &errMsg)
{
    // A field holding a text it took for no number tunes nothing.
    if (QWidget *refused = NumberFields::firstRefusedField(this)) {
        // The field is shown to the user in any case, but a message that another check has already
        // put into errMsg is kept.
        NumberFields::reveal(refused);
        if (errMsg.isEmpty())
            errMsg = NumberFields::refusalText(refused);
        // Leaving here means that no tuning is sent while a field holds a refused text.
        return;
    }
    // At most one of the two sub-panes exists, so only the check of the active mode takes part.
    if (m_manualPane)
        m_manualPane->applyTuning(errMsg);
    if (m_autoPane)
        m_autoPane->checkBeforeRun(errMsg);
}

// The button container includes the Close button, so that is locked as well. The X button is not
// touched here: it still closes the panel after a disconnection, and onRunInitiated disables it
// separately.
void PeakTunePane::setControlsEnabled(bool enabled)
{
    m_tuneModeGroupBox->setEnabled(enabled);
    if (QWidget *pane = modePane())
        pane->setEnabled(enabled);
    m_resetButtonContainer->setEnabled(enabled);
}

void PeakTunePane::onRgaConnected()
{
    // The values belong to the previous connection, and Reset must not write them to an RGA that
    // may be a different one.
    m_initialRi = m_initialRs = m_initialDi = m_initialDs = Unknown;
    setControlsEnabled(true);
    m_resetButton->setEnabled(false);
    const bool z20 = m_proxy && m_proxy->rgaSeries() == SW::RgaSeries_Z20;
    if (!m_autoTuneRadioButton->isChecked() || z20) {
        loadInitialTuning();
        // The sub-pane holds values of its own from the previous connection, so it has to read
        // them again as well.
        if (m_manualPane)
            m_manualPane->clearTuning();
        else if (m_autoPane)
            m_autoPane->requestDeviceSettings();
    } else {
        m_manualTuneRadioButton->setChecked(true);
    }
    // Automatic tuning can be chosen only on series Z20, and the series may have changed with the
    // connection.
    m_autoTuneRadioButton->setEnabled(z20);
}

void PeakTunePane::onRgaDisconnected()
{
    setControlsEnabled(false);
}

void PeakTunePane::onRunInitiated()
{
    // With the X and Close buttons both disabled, the panel offers no way to close it during a
    // run.
    m_xButton->setEnabled(false);
    setControlsEnabled(false);
}

void PeakTunePane::onRunEnded()
{
    m_xButton->setEnabled(true);
    setControlsEnabled(true);
}
