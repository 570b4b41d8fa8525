/*
 * Starts a detector calibration as soon as the dialog is built and follows it with a one-second
 * timer. The constructor needs a connected RGA in mode 0; otherwise it starts nothing and puts off
 * an error message until the event loop runs. A started calibration ends in finish(), in the
 * time-out branch of tick(), in abort(), or by a lost connection or device error, which reject the
 * dialog. The button box begins with Abort and changes to OK when a message is left for the user
 * to read.
 */
#include "DetectorCalibrationDialog.h"

#include "foundation/HelpMapper.h"
#include "foundation/Prompts.h"
#include "scan/DeviceProxy.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int timeoutSeconds = 120;
constexpr int tickMs = 1000;
} // namespace

DetectorCalibrationDialog::DetectorCalibrationDialog(DeviceProxy *proxy, int standAlone,
                                                     QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_standAlone(standAlone)
{
    setupForm();
    m_buttonBox->setStandardButtons(QDialogButtonBox::Abort);
    m_progressBar->setRange(0, timeoutSeconds);
    m_progressBar->setValue(0);
    m_timeElapsedLabel->setText(tr("Dectector calibration starting..."));
    // The customised hints ask for a title bar without a close button, which leaves the button box
    // as the visible way out.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setMinimumWidth(350);

    // Only this branch creates the timer and makes the connections. In the other one m_timer stays
    // null, which is why setTimeScale() and keyPressEvent() test it first.
    if (m_proxy->isRgaConnected() && m_proxy->rgaMode() == 0) {
        m_proxy->calibrateDetector();
        m_elapsed = 0;
        m_timer = new QTimer(this);
        m_timer->setInterval(tickMs);
        m_timer->start();
        connect(m_proxy, &DeviceManager::electrometerCalFinished, this,
                &DetectorCalibrationDialog::finish);
        connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &QDialog::reject);
        connect(m_proxy, &DeviceManager::error, this, &QDialog::reject);
        connect(m_timer, &QTimer::timeout, this, &DetectorCalibrationDialog::tick);
        // Abort has the reject role and OK the accept role. Both connections are made on the box,
        // so they still hold after showOkOnly() has exchanged the buttons.
        connect(m_buttonBox, &QDialogButtonBox::rejected, this, &DetectorCalibrationDialog::abort);
        // A timed-out calibration is no calibration: its OK rejects.
        connect(m_buttonBox, &QDialogButtonBox::accepted, this,
                [this] { m_timedOut ? reject() : accept(); });
    } else {
        // Put off until the event loop runs: a reject() inside the constructor would come before
        // the dialog is shown and could not end a later exec().
        QTimer::singleShot(0, this, &DetectorCalibrationDialog::notAvailable);
    }
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::DetectorCalibration);
}

DetectorCalibrationDialog::~DetectorCalibrationDialog()
{
    HelpMapper::removeHelpId(this);
}

void DetectorCalibrationDialog::setupForm()
{
    setObjectName(QStringLiteral("DetectorCalibrationDialog"));
    resize(300, 200);
    setMinimumSize(300, 200);
    setWindowTitle(tr("Detector Calibration"));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    horizontalLayout->addWidget(m_progressBar);
    verticalLayout->addLayout(horizontalLayout);
    m_waitLabel = new QLabel(tr("Calibrating RGA detector... \n \n Please wait."), this);
    m_waitLabel->setObjectName(QStringLiteral("waitLabel"));
    m_waitLabel->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(m_waitLabel);
    m_timeElapsedLabel = new QLabel(tr("Time elapsed: 00 second(s)"), this);
    m_timeElapsedLabel->setObjectName(QStringLiteral("timeElapsedLabel"));
    m_timeElapsedLabel->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(m_timeElapsedLabel);
    m_buttonBox = new QDialogButtonBox(this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(m_buttonBox);
}

void DetectorCalibrationDialog::setTimeScale(double scale)
{
    if (m_timer)
        m_timer->setInterval(std::max(1, int(tickMs * scale)));
}

void DetectorCalibrationDialog::tick()
{
    // The bar doubles as the time-out counter. Ticks 1 to 120 raise it from 0 to 120, and the next
    // tick finds it full and goes on to the time-out below.
    if (m_progressBar->value() < timeoutSeconds) {
        ++m_elapsed;
        m_progressBar->setValue(m_elapsed);
        m_timeElapsedLabel->setText(tr("Time elapsed: %1 second(s)").arg(m_elapsed));
        return;
    }
    // The calibration is over: a late report, or the stray reply the stop
    // brings, must not take the message away.
    disconnect(m_proxy, &DeviceManager::electrometerCalFinished, this,
               &DetectorCalibrationDialog::finish);
    // The connection for a lost RGA is kept, so a disconnect still closes the dialog while the
    // message shows.
    disconnect(m_proxy, &DeviceManager::error, this, &QDialog::reject);
    m_timer->stop();
    // Read when OK is pressed: it makes that button reject, although OK normally accepts.
    m_timedOut = true;
    m_proxy->stopMeasurement();
    m_waitLabel->setPixmap(QPixmap(QStringLiteral(":images/warning.png")));
    m_timeElapsedLabel->setText(tr("Calibration is timed out. Please retry later."));
    showOkOnly();
}

void DetectorCalibrationDialog::showOkOnly()
{
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok);
}

// Ends a completed calibration. With m_standAlone 0 the dialog accepts at once and the caller can
// go on; otherwise it stays open until OK is pressed.
void DetectorCalibrationDialog::finish()
{
    m_timer->stop();
    if (m_standAlone == 0) {
        accept();
        return;
    }
    // Fills the bar whatever time was needed: a calibration done after 45 seconds jumps from 45 to
    // 120.
    m_progressBar->setValue(timeoutSeconds);
    m_waitLabel->clear();
    m_timeElapsedLabel->setText(tr("Calibration is finished."));
    showOkOnly();
}

void DetectorCalibrationDialog::abort()
{
    // Nothing is stopped before the question is answered, so declining lets the calibration and
    // its timer carry on undisturbed.
    if (!Prompts::messageBox(this, QMessageBox::Question, tr("Abort"),
                             tr("Do you want to abort the calibration?"), tr("Yes")))
        return;
    m_timer->stop();
    m_proxy->stopMeasurement();
    reject();
}

// Reached only through the constructor's zero timer, when no calibration was started. There is
// nothing to stop, so it hides the progress display, shows the error and rejects.
void DetectorCalibrationDialog::notAvailable()
{
    hide();
    Prompts::messageBox(this, QMessageBox::Critical, tr("Error"),
                        tr("RGA is not available for detector calibration."));
    reject();
}

// While the timer runs, Escape is swallowed, so that the user leaves through Abort and its
// question. Once the timer has stopped, Escape works as in any QDialog.
void DetectorCalibrationDialog::keyPressEvent(QKeyEvent *event)
{
    if (m_timer && m_timer->isActive() && event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void DetectorCalibrationDialog::closeEvent(QCloseEvent *event)
{
    // Message boxes that have this dialog as parent, such as the abort question, must not outlive
    // it on screen. The list is taken first, so closing a box does not disturb the loop.
    const auto boxes = findChildren<QMessageBox *>();
    for (QMessageBox *box : boxes)
        box->close();
    QDialog::closeEvent(event);
}
