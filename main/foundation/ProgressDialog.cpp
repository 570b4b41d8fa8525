/*
 * Shows a modal bar that a repeating timer fills step by step. start() sizes the bar to its text
 * and sets the timer going, and onTimer() adds one step per tick. Both ways out, stop() and a full
 * bar, pass through finish(), but only the full bar reports a time-out.
 */
#include "ProgressDialog.h"

#include "Alert.h"

#include <QDebug>
#include <QFontMetrics>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

ProgressDialog::ProgressDialog(QWidget *parent)
    : QDialog(parent)
    , m_defaultTimeoutMessage(tr("The request is timed out."))
    , m_progressBar(new QProgressBar)
    , m_timer(std::make_unique<QTimer>())
{
    timeoutMessage = m_defaultTimeoutMessage;
    m_progressBar->setMinimum(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_progressBar);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    connect(m_timer.get(), &QTimer::timeout, this, &ProgressDialog::onTimer);
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::start(const QString &request, int seconds)
{
    m_progressBar->reset();
    // One step per 250 ms tick: 10 seconds make 40 steps, and the 41st tick, at about 10.25
    // seconds, is the time-out.
    m_progressBar->setMaximum(4 * seconds);
    m_request = request;
    const QString format = QStringLiteral("%1 - %p%").arg(m_request);
    const int width
        = QFontMetrics(m_progressBar->font()).size(Qt::TextSingleLine, format).width() + 20;
    m_progressBar->resize(width, m_progressBar->height());
    resize(width, height());
    m_progressBar->setFormat(format);
    m_progressBar->setValue(m_progressBar->minimum());
    show();
    m_timer->start(250);
}

void ProgressDialog::stop()
{
    finish();
}

bool ProgressDialog::isRunning() const
{
    return m_timer->isActive();
}

void ProgressDialog::onTimer()
{
    const int value = m_progressBar->value() + 1;
    if (value <= m_progressBar->maximum()) {
        m_progressBar->setValue(value);
        return;
    }
    // The timer stops before the report, so no further tick can raise a second one while a warning
    // is open.
    finish();
    if (showTimeoutMessage)
        Alert::warning(this, tr("Timeout"), timeoutMessage, QString());
    else
        qWarning().noquote() << "Progress dialog box:" << timeoutMessage;
}

void ProgressDialog::reject()
{
}

void ProgressDialog::finish()
{
    hide();
    m_timer->stop();
    m_request.clear();
}
