/*
 * Runs a degas against a count-down that the dialog keeps itself. run() starts the instrument and
 * the timer together, and updateTime() moves the display once a tick. A run ends through the Stop
 * button or the elapsed time, both in finish(), or through the instrument's own report of
 * completion or failure. The active timer also serves as the sign that a degas is running:
 * keyPressEvent() and closeEvent() refuse to leave while it ticks. Those ends must therefore stop
 * the timer before they call close().
 */
#include "DegasDialog.h"

#include "SpinBoxes.h"
#include "core/LinkCodes.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "instrument/StatusEnums.h"
#include "scan/DeviceProxy.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int tickMs = 1000;
}

DegasDialog::DegasDialog(DeviceProxy *proxy, QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_ui(std::make_unique<Form>())
    , m_startText(tr("Start"))
    , m_stopText(tr("Stop"))
    , m_timer(new QTimer)
{
    setupForm();
    m_ui->degasTimeSpinBox->setRange(1, 20);
    m_ui->degasTimeSpinBox->setValue(3);
    m_ui->progressBar->hide();
    m_ui->timeremainingLabel->hide();
    m_ui->controlButton->setText(m_startText);

    setWindowTitle(tr("Degas"));
    setWindowIcon(QIcon(QStringLiteral(":images/degas.png")));
    setMinimumWidth(300);

    m_timer->setSingleShot(false);
    m_timer->setInterval(tickMs);

    if (isZ20())
        m_proxy->reqDegasRunning();

    connect(m_proxy, &DeviceManager::degasFinished, this, &DegasDialog::onDegasFinished);
    connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &QDialog::reject);
    connect(m_proxy, &DeviceManager::error, this, &DegasDialog::onDeviceError);
    connect(m_ui->controlButton, &QPushButton::clicked, this, &DegasDialog::run);
    connect(m_timer, &QTimer::timeout, this, &DegasDialog::updateTime);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::Degas);
}

DegasDialog::~DegasDialog()
{
    HelpMapper::removeHelpId(this);
    // The timer was created without a parent, so Qt does not delete it with the dialog.
    delete m_timer;
}

void DegasDialog::setupForm()
{
    setObjectName(QStringLiteral("DegasDialog"));
    setWindowTitle(tr("Degas control"));
    resize(238, 160);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setHorizontalSpacing(18);
    formLayout->setVerticalSpacing(6);
    m_ui->degasTimeLabel = new QLabel(tr("Degas Time"), this);
    m_ui->degasTimeLabel->setObjectName(QStringLiteral("degasTimeLabel"));
    m_ui->degasTimeLabel->setAlignment(Qt::AlignCenter);
    m_ui->degasTimeSpinBox = new SpinBox(this);
    m_ui->degasTimeSpinBox->setObjectName(QStringLiteral("degasTimeSpinBox"));
    m_ui->degasTimeSpinBox->setSuffix(tr(" Minute(s)"));
    m_ui->degasTimeSpinBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ui->degasTimeLabel->setBuddy(m_ui->degasTimeSpinBox);
    formLayout->addRow(m_ui->degasTimeLabel, m_ui->degasTimeSpinBox);
    verticalLayout->addLayout(formLayout);

    m_ui->progressBar = new QProgressBar(this);
    m_ui->progressBar->setObjectName(QStringLiteral("progressBar"));
    verticalLayout->addWidget(m_ui->progressBar);
    m_ui->timeremainingLabel = new QLabel(tr("Time remaining (mm:ss) 00:00"), this);
    m_ui->timeremainingLabel->setObjectName(QStringLiteral("timeremainingLabel"));
    m_ui->timeremainingLabel->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(m_ui->timeremainingLabel);
    verticalLayout->addStretch();

    auto *horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->addStretch();
    m_ui->controlButton = new QPushButton(tr("Start"), this);
    m_ui->controlButton->setObjectName(QStringLiteral("controlButton"));
    horizontalLayout_3->addWidget(m_ui->controlButton);
    horizontalLayout_3->addStretch();
    verticalLayout->addLayout(horizontalLayout_3);
}

void DegasDialog::setTimeScale(double scale)
{
    m_timer->setInterval(std::max(1, int(tickMs * scale)));
}

bool DegasDialog::isZ20() const
{
    return m_proxy->rgaSeries() == SW::RgaSeries_Z20;
}

// Minutes and seconds are padded to two digits: 125 seconds give 125 / 60 = 2 and 125 % 60 = 5,
// shown as 02:05.
QString DegasDialog::remainingText(int seconds) const
{
    return tr("Time remaining (mm:ss) %1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The one button both starts and stops, and its text tells which: anything but the start text
// means a degas is running and is to be stopped.
void DegasDialog::run()
{
    if (m_ui->controlButton->text() != m_startText) {
        finish();
        return;
    }
    // Checked before anything changes, so a refused entry leaves the dialog ready for another try.
    if (!numberFieldsAccepted(this))
        return;
    const int minutes = m_ui->degasTimeSpinBox->value();
    // Three minutes give 180, which is both the count-down's start and the full length of the
    // progress bar.
    m_totalSeconds = m_remainingSeconds = minutes * 60;
    m_ui->progressBar->setRange(0, m_totalSeconds);
    m_ui->progressBar->setValue(0);
    m_ui->timeremainingLabel->setText(remainingText(m_remainingSeconds));
    m_ui->degasTimeSpinBox->setEnabled(false);
    m_ui->progressBar->show();
    m_ui->timeremainingLabel->show();
    m_ui->controlButton->setText(m_stopText);
    m_proxy->startDegas(minutes);
    m_timer->start();
}

// The label counts down while the bar counts up: after the first tick of a three-minute degas 179
// seconds remain and the bar stands at 1.
void DegasDialog::updateTime()
{
    --m_remainingSeconds;
    m_ui->progressBar->setValue(m_totalSeconds - m_remainingSeconds);
    m_ui->timeremainingLabel->setText(remainingText(m_remainingSeconds));
    // A Z20 is polled on even seconds only, that is on every second tick, and a last time at 0
    // before finish() runs.
    if (isZ20() && m_remainingSeconds % 2 == 0) {
        m_proxy->reqDegasRunning();
        m_proxy->reqRgaStatus();
    }
    // The count-down ends the degas by itself and does not wait for a report from the instrument.
    if (m_remainingSeconds <= 0)
        finish();
}

// Stop pressed or the count-down ran out.
void DegasDialog::finish()
{
    // Must come before close(), because closeEvent() ignores a close while the timer is active.
    m_timer->stop();
    m_proxy->stopDegas();
    m_proxy->reqCemVoltage();
    close();
}

// The instrument reports the end itself, so unlike finish() this sends no stop command.
void DegasDialog::onDegasFinished()
{
    m_timer->stop();
    m_proxy->reqCemVoltage();
    close();
}

// Watches for a failed degas among the device errors. For the Z20 status code the text carries a
// number, which splitStatusCode() parts into a status bit and its value; other codes leave the
// dialog as it is.
void DegasDialog::onDeviceError(int code, QString text)
{
    if (code != LinkError::Z20Status)
        return;
    uint bit = 0;
    int value = 0;
    splitStatusCode(text.toUInt(), bit, value);
    // The value is tested as a mask, so the failure is recognised even if further flags are set
    // with it.
    if (bit == FW::RgaZ20::Filament && (value & FW::RgaZ20::Degas_Failure)) {
        m_proxy->reqDegasRunning();
        m_timer->stop();
        close();
    }
}

// QDialog would answer Escape with reject(), which would close the dialog in the middle of a
// degas. Other keys are passed on, and so is Escape when no degas runs.
void DegasDialog::keyPressEvent(QKeyEvent *event)
{
    if (m_timer->isActive() && event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void DegasDialog::closeEvent(QCloseEvent *event)
{
    if (m_timer->isActive()) {
        // An ignored close event keeps the window open; Stop remains as the user's way out.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
