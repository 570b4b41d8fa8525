/*
 * Shows the analyzer's mode through two paths. A reported steady mode sets LED and word at once; a
 * changing mode only starts the movie, and each of its frames then draws the LED and the word from
 * the mode held in the proxy's parameters. isAnimated() decides the path in both slots, so they
 * must keep sharing it. The connection signals enable or grey the whole bar.
 */
#include "HyvSideBar.h"

#include "connections/ConnectionManager.h"
#include "foundation/SmallWidgets.h"
#include "hyv/HyvParams.h"
#include "instrument/StatusEnums.h"
#include "scan/DeviceProxy.h"

#include <QIcon>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace FW::HYV;

// Translated once; shared by every panel.
const QMap<int, QString> &modeTexts()
{
    // Built on the first call, so a translator has to be installed before then. The words do not
    // follow the constants' names: SystemMode_Sleep reads "Transition", while SystemMode_Idle
    // reads "Sleep".
    static const QMap<int, QString> texts {
        {SystemMode_Off, HyvSideBar::tr("Off")},
        {SystemMode_Start, HyvSideBar::tr("Starting")},
        {SystemMode_Stop, HyvSideBar::tr("Stopping")},
        {SystemMode_Ready, HyvSideBar::tr("Ready")},
        {SystemMode_Sleep, HyvSideBar::tr("Transition")},
        {SystemMode_Idle, HyvSideBar::tr("Sleep")},
        {SystemMode_LeakTest, HyvSideBar::tr("LeakTest")},
        {SystemMode_TurnOnSysBake, HyvSideBar::tr("Transition")},
        {SystemMode_SystemBake, HyvSideBar::tr("Baking")},
        {SystemMode_Manual, HyvSideBar::tr("Manual")},
    };
    return texts;
}

const QString kLedOff = QStringLiteral(":images/led-off.png");

QString parenthesized(const QString &text)
{
    // Empty stays empty, so a mode without a word leaves a blank label rather than "()".
    return text.isEmpty() ? QString() : QStringLiteral("(%1)").arg(text);
}

} // namespace

QString HyvSideBar::modeText(int sysMode)
{
    return modeTexts().value(sysMode);
}

QString HyvSideBar::modeIcon(int sysMode)
{
    switch (sysMode) {
    case SystemMode_Ready:
        return QStringLiteral(":images/led-on.png");
    case SystemMode_Idle:
        return QStringLiteral(":images/led-idle.png");
    case SystemMode_SystemBake:
        return QStringLiteral(":images/led-orange.png");
    case SystemMode_Manual:
        return QStringLiteral(":images/led-na.png");
    default:
        // Takes in SystemMode_Off and any mode not listed. The animated modes need no case, as
        // their LED comes from the movie.
        return kLedOff;
    }
}

bool HyvSideBar::isAnimated(int sysMode)
{
    return sysMode == SystemMode_Start || sysMode == SystemMode_Stop || sysMode == SystemMode_Sleep
        || sysMode == SystemMode_TurnOnSysBake || sysMode == SystemMode_LeakTest;
}

HyvSideBar::HyvSideBar(DeviceProxy *proxy, ConnectionManager *connections, QWidget *parent)
    : QFrame(parent)
    , m_proxy(proxy)
    , m_connections(connections)
{
    // Comes first: the lines below use the labels and the button it creates.
    buildForm();
    // Disabling the frame disables its children too, so these two rules turn the labels grey
    // without further code.
    const QString labelStyle
        = QStringLiteral("QLabel:enabled { color: white; } QLabel:!enabled { color: gray; } ");
    m_title->setStyleSheet(labelStyle);
    m_text->setStyleSheet(labelStyle);
    // Removes the form's "(Off)", so no mode is claimed before one is reported.
    m_text->clear();
    m_animation = new QMovie(QStringLiteral(":/images/led-green-ani.gif"), QByteArray("GIF"), this);
    m_watcher = new IconButtonWatcher(this);
    m_led->installEventFilter(m_watcher);
    m_led->setIcon(QIcon(kLedOff));
    // The analyzer may already be connected when the bar is built, and that signal would not come
    // again. Without a connection manager the bar starts disabled.
    setEnabled(m_connections && m_connections->isHyvConnected());

    if (m_connections) {
        connect(m_connections, &ConnectionManager::hyvConnected, this, &HyvSideBar::onHyvConnected);
        connect(m_connections, &ConnectionManager::hyvDisconnected, this,
                &HyvSideBar::onHyvDisconnected);
        connect(m_connections, &ConnectionManager::error, this, &HyvSideBar::onConnectionError);
    }
    if (m_proxy)
        connect(m_proxy, &DeviceManager::hyvSystemModeAvail, this, &HyvSideBar::onSystemModeAvail);
    connect(m_animation, &QMovie::frameChanged, this,
            &HyvSideBar::onSysModePoweringAniFrameChanged);
}

void HyvSideBar::buildForm()
{
    setObjectName(QStringLiteral("HyvSideBar"));
    resize(38, 58);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setMaximumWidth(82);
    setFrameShape(QFrame::Box);
    setLineWidth(0);
    // The selector matches the object name set above, which keeps the background off the child
    // widgets; renaming the object would lose it.
    setStyleSheet(QStringLiteral("QFrame#HyvSideBar { background: #404044; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_title = new QLabel(tr("HYV"), this);
    m_title->setObjectName(QStringLiteral("sysModeLabel"));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    m_led = new QPushButton(this);
    m_led->setObjectName(QStringLiteral("sysModeState"));
    m_led->setFlat(true);
    m_led->setIcon(QIcon(QStringLiteral(":/images/led-off.png")));
    m_led->setIconSize(QSize(28, 28));
    // Must follow the icon and its size, since the hint is computed from them.
    m_led->setFixedSize(m_led->sizeHint());
    layout->addWidget(m_led, 0, Qt::AlignHCenter);

    m_text = new QLabel(tr("(Off)"), this);
    m_text->setObjectName(QStringLiteral("sysModeText"));
    layout->addWidget(m_text, 0, Qt::AlignHCenter);
}

void HyvSideBar::onHyvConnected()
{
    setEnabled(true);
}

void HyvSideBar::onHyvDisconnected()
{
    setEnabled(false);
    m_led->setToolTip(QString());
    m_text->clear();
    m_text->setToolTip(QString());
}

void HyvSideBar::onConnectionError()
{
    // Unlike a disconnection, an error leaves the last word and tooltips in place, only greyed.
    setEnabled(false);
}

// For example, SystemMode_Start only starts the movie, and the old LED and word stay until its
// next frame. SystemMode_Ready stops it and shows led-on.png with "(Ready)".
void HyvSideBar::onSystemModeAvail(int sysMode)
{
    if (isAnimated(sysMode)) {
        m_animation->start();
        return;
    }
    // Stopped before the icon is set, so that no later frame paints over the steady LED.
    m_animation->stop();
    m_led->setIcon(QIcon(modeIcon(sysMode)));
    m_led->setToolTip(QString());
    m_text->setText(parenthesized(modeText(sysMode)));
    m_text->setToolTip(QString());
}

void HyvSideBar::onSysModePoweringAniFrameChanged()
{
    const HyvParams *params = m_proxy ? m_proxy->hyvParams() : nullptr;
    if (!params)
        return;
    // Read anew at each frame, so going from one animated mode to another changes the word without
    // restarting the movie.
    const int mode = params->systemMode();
    const bool animated = isAnimated(mode);
    if (animated) {
        m_led->setIcon(QIcon(m_animation->currentPixmap()));
        const QString text = modeText(mode);
        if (!text.isEmpty())
            m_text->setText(parenthesized(text));
    }
    // The tooltip gives the word without parentheses. A frame that finds a steady mode clears the
    // tooltips and leaves LED and word to onSystemModeAvail().
    const QString tip = animated ? modeText(mode) : QString();
    m_text->setToolTip(tip);
    m_led->setToolTip(tip);
}
