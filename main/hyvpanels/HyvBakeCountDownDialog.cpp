/*
 * Shows how long a system bake will still run, in a frameless, non-modal window. The minutes come
 * from the proxy, by its change signal and by repeated requests, and reach the label through
 * updateRemainingTime. Two timers run beside that: a periodic one compares the analyzer's mode
 * with the bake mode and rejects the dialog once they differ, and a single-shot one re-arms itself
 * around each request for the time. Rejecting also destroys the window, because it deletes itself
 * on close, so it must be created on the heap.
 */
#include "HyvBakeCountDownDialog.h"

#include "scan/DeviceProxy.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int systemBakeMode = 12;
constexpr int modeCheckMs = 2000;
constexpr int knownTimeRequestMs = 20000;
constexpr int unknownTimeRequestMs = 2000;

QLabel *colouredLabel(const QString &text, int pointsOverDefault, const QColor &colour)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() + pointsOverDefault);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QPoint roundedGlobal(const QMouseEvent *event)
{
    const QPointF at = event->globalPosition();
    return QPoint(int(std::lround(at.x())), int(std::lround(at.y())));
}

} // namespace

// Splits whole minutes into hours and two-digit minutes: 125 gives "2:05 hours" and 5 gives "0:05
// hours". The singular is used for exactly 60 minutes, so 60 gives "1:00 hour" but 61 gives "1:01
// hours".
QString formatRemainingBakeTime(int minutes)
{
    if (minutes < 0)
        return QObject::tr("N/A");
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    const QString unit = hours == 1 && rest == 0 ? QObject::tr("hour") : QObject::tr("hours");
    return QStringLiteral("%1:%2 %3").arg(hours).arg(rest, 2, 10, QLatin1Char('0')).arg(unit);
}

HyvBakeCountDownDialog::HyvBakeCountDownDialog(DeviceProxy *proxy, QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
{
    setObjectName(QStringLiteral("HyvBakeCountDownDialog"));
    setWindowTitle(tr("System Bake"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("mainFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *inner = new QVBoxLayout(frame);
    inner->setSpacing(16);
    inner->addWidget(colouredLabel(tr("Remaining bake time"), 2, QColor(190, 190, 190)));
    // The zeros are a placeholder that stays until the first remaining time arrives.
    m_timeLabel = colouredLabel(QStringLiteral("00:00:00"), 10, QColor(255, 116, 36));
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    QFont bold = m_timeLabel->font();
    bold.setWeight(QFont::Bold);
    m_timeLabel->setFont(bold);
    inner->addWidget(m_timeLabel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    m_modeTimer = new QTimer(this);
    m_remainingTimer = new QTimer(this);
    // Single-shot, because reqRemainingTime chooses the next delay anew at each request; the mode
    // timer keeps repeating by itself.
    m_remainingTimer->setSingleShot(true);
    connect(m_modeTimer, &QTimer::timeout, this, &HyvBakeCountDownDialog::checkBakeMode);
    connect(m_remainingTimer, &QTimer::timeout, this, &HyvBakeCountDownDialog::reqRemainingTime);
    connect(m_proxy, &DeviceManager::hyvRemainingBakeTimeChanged, this,
            &HyvBakeCountDownDialog::updateRemainingTime);
    connect(m_proxy, &DeviceProxy::hyvDisconnected, this, &QDialog::reject);

    // The driver signals a change only: a window opened during the bake
    // would wait for the next minute to tick off.
    if (m_proxy->remainingBakeTime() > 0)
        updateRemainingTime(m_proxy->remainingBakeTime());
    // The first request goes out at once; the timer started below repeats it after the short
    // delay.
    m_proxy->reqRemainingBakeTime();
    m_modeTimer->start(scaled(modeCheckMs));
    m_remainingTimer->start(scaled(unknownTimeRequestMs));
}

// Starting a running timer restarts it, so the waits begun in the constructor are dropped and both
// begin again at the new scale.
void HyvBakeCountDownDialog::setTimeScale(double scale)
{
    m_timeScale = scale;
    m_modeTimer->start(scaled(modeCheckMs));
    m_remainingTimer->start(scaled(unknownTimeRequestMs));
}

// The result is at least 1 ms: 2000 ms at a scale of 0.0001 rounds to 0 and becomes 1. A zero
// interval would make the repeating mode timer fire on every pass of the event loop.
int HyvBakeCountDownDialog::scaled(int ms) const
{
    return std::max(1, int(std::lround(ms * m_timeScale)));
}

QString HyvBakeCountDownDialog::timeText() const
{
    return m_timeLabel->text();
}

void HyvBakeCountDownDialog::checkBakeMode()
{
    if (m_proxy->hyvSystemMode() != systemBakeMode)
        reject();
}

// Re-arms before asking, so the requests go on even if no answer comes. With a time above 0 known,
// the next one follows after 20 s, otherwise after 2 s.
void HyvBakeCountDownDialog::reqRemainingTime()
{
    m_remainingTimer->start(
        scaled(m_proxy->remainingBakeTime() > 0 ? knownTimeRequestMs : unknownTimeRequestMs));
    m_proxy->reqRemainingBakeTime();
}

void HyvBakeCountDownDialog::updateRemainingTime(int minutes)
{
    m_timeLabel->setText(formatRemainingBakeTime(minutes));
}

void HyvBakeCountDownDialog::mousePressEvent(QMouseEvent *event)
{
    m_lastPos = roundedGlobal(event);
    QDialog::mousePressEvent(event);
    // Decided at the start of each drag; a diagonal resize cursor means that the following moves
    // belong to QDialog and must not shift the window.
    m_resizing = cursor().shape() == Qt::SizeFDiagCursor;
}

void HyvBakeCountDownDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_resizing) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    const QPoint at = roundedGlobal(event);
    // Global coordinates are needed since positions relative to the window would change as it
    // moves. A window at (100, 100) whose pointer goes from (300, 200) to (305, 198) lands at
    // (105, 98).
    move(pos() + at - m_lastPos);
    m_lastPos = at;
}

void HyvBakeCountDownDialog::resizeEvent(QResizeEvent *event)
{
    // A resize during a drag stops the dragging until the next press sets the flag anew.
    m_resizing = true;
    QDialog::resizeEvent(event);
}
