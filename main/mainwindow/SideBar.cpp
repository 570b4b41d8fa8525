/*
 * Builds the narrow column at the side of the main window: connect button, optional HYV panel, run
 * panel, help button and logo, all inside a scroll area. Calls for runs, filament, CEM and alarms
 * go down to the run panel, and its button signals are passed up unchanged. Signals of the
 * connection manager set the connect button, whose stored state decides what a click does. The
 * form has to exist before the panels, which are inserted into its layout by position. An event
 * filter refits the logo whenever the room or the content changes.
 */
#include "SideBar.h"

#include "HyvSideBar.h"
#include "RgaSideBar.h"
#include "foundation/ArgvParser.h"
#include "connections/ConnectionManager.h"
#include "scan/DeviceProxy.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Full height of the logo and the width it is scaled within, in pixels; the least height below
// follows from it as 60 / 3 = 20.
constexpr int kLogoSide = 60;
// Below a third of its height the logo is not worth its room.
constexpr int kLeastLogoSide = kLogoSide / 3;

} // namespace

SideBar::SideBar(DeviceProxy *proxy, ConnectionManager *connections, ConfigurationManager *configurations,
                 Preferences *preferences, QWidget *parent)
    : QFrame(parent)
    , m_proxy(proxy)
    , m_connections(connections)
    , m_configurations(configurations)
    , m_preferences(preferences)
{
    // Comes first: the calls below use the connect button and the layout created here.
    buildForm();
    setConnected(m_connections && m_connections->isConnected());

    m_openAction = new QAction(tr("Open Connections..."), this);
    connect(m_openAction, &QAction::triggered, this, &SideBar::openConnectionsRequested);
    m_disconnectAction
        = new QAction(QIcon(QStringLiteral(":/images/disconnected.png")), tr("Disconnect instrument"), this);
    connect(m_disconnectAction, &QAction::triggered, this, &SideBar::disconnectRequested);

    // The button's parent is the scrolled content widget, so this is the inner column; layout() of
    // the side bar itself would give the outer one, which holds just the scroll area.
    auto *layout = static_cast<QVBoxLayout *>(m_connect->parentWidget()->layout());
    if (ArgvParser::isHyv()) {
        m_hyvPanel = new HyvSideBar(m_proxy, m_connections, this);
        // Positions count the items added by buildForm: 0 margin, 1 connect button, 2 gap, 3
        // stretch, 4 help. Inserting at 3 puts the panel between gap and stretch, so a change to
        // the order in buildForm must be carried over here.
        layout->insertWidget(3, m_hyvPanel, 0, Qt::AlignHCenter);
        layout->insertSpacerItem(4, new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Maximum));
    }
    m_runPanel = new RgaSideBar(m_proxy, m_connections, m_configurations, m_preferences, this);
    // With the HYV panel at 3 and its spacer at 4, the run panel goes to 5, still ahead of the
    // stretch. Its factor of 10 against the stretch's 1 gives it most of the spare height; without
    // the HYV panel the stretch keeps that height.
    if (m_hyvPanel)
        layout->insertWidget(5, m_runPanel, 10, Qt::AlignHCenter);
    else
        layout->insertWidget(3, m_runPanel, 0, Qt::AlignHCenter);
    setConnected(m_connections && m_connections->isConnected());

    // The connection slots use the manager without a null check, which holds because they are
    // connected only when there is one.
    if (m_connections) {
        connect(m_connections, &ConnectionManager::hyvConnected, this, &SideBar::onHyvConnected);
        connect(m_connections, &ConnectionManager::hyvDisconnected, this, &SideBar::onHyvDisconnected);
        connect(m_connections, &ConnectionManager::rgaConnected, this, &SideBar::onRgaConnected);
        connect(m_connections, &ConnectionManager::rgaDisconnected, this, &SideBar::onRgaDisconnected);
        connect(m_connections, &ConnectionManager::error, this, &SideBar::onConnectionError);
    }
    // Signal to signal, so button ids and icons arrive as the panel sent them. Anything emitted
    // from the panel's constructor is not passed on, as the connection is made afterwards.
    connect(m_runPanel, &RgaSideBar::buttonChanged, this, &SideBar::buttonChanged);
    connect(m_runPanel, &RgaSideBar::buttonStateChanged, this, &SideBar::buttonStateChanged);
    connect(m_connect, &QPushButton::clicked, this, &SideBar::onConnectClicked);
    connect(m_help, &QPushButton::clicked, this, &SideBar::helpRequested);
}

void SideBar::buildForm()
{
    setObjectName(QStringLiteral("SideBar"));
    resize(108, 516);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setMaximumWidth(108);
    setFrameShape(QFrame::Box);
    setLineWidth(0);
    // The background rule names this object, so child frames and labels do not take the colour; it
    // depends on the object name set above. The zero-size scroll bars are overridden for the
    // column by the scroll area's own sheet.
    setStyleSheet(QStringLiteral("QFrame#SideBar { background: #404044; } QScrollBar:horizontal { height: 0px; "
                                 "width: 0px; } QScrollBar:vertical { height: 0px; width: 0px; } "));

    // On a screen too short for the whole column (a dock below the panels
    // takes its share) the column scrolls rather than keep the window taller
    // than the screen; a thin bar tells that more is there.
    auto *frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sideBarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The bar's own colour shows through.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea#sideBarScroll, QWidget#sideBarContent { background: transparent; }"
        "QScrollArea#sideBarScroll QScrollBar:vertical"
        " { width: 6px; height: 24px; background: transparent; margin: 0px; }"
        "QScrollArea#sideBarScroll QScrollBar::handle:vertical"
        " { background: #a0a0a6; border-radius: 3px; min-height: 24px; }"
        "QScrollArea#sideBarScroll QScrollBar::add-line:vertical,"
        " QScrollArea#sideBarScroll QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollArea#sideBarScroll QScrollBar::add-page:vertical,"
        " QScrollArea#sideBarScroll QScrollBar::sub-page:vertical { background: none; }"));
    scroll->viewport()->setAutoFillBackground(false);
    frameLayout->addWidget(scroll);
    m_scroll = scroll;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sideBarContent"));
    m_content = content;
    auto *layout = new QVBoxLayout(content);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // The margins above and below give way on a short screen, as the gaps do.
    QMargins margins = layout->contentsMargins();
    margins.setTop(0);
    margins.setBottom(0);
    layout->setContentsMargins(margins);
    // A new spacer on each call, because the layout takes ownership of the item. Preferred lets
    // the 12 pixels shrink to nothing.
    const auto margin = [] { return new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Preferred); };
    layout->addItem(margin());

    m_connect = new QPushButton(content);
    m_connect->setObjectName(QStringLiteral("connect"));
    m_connect->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_connect->setFlat(true);
    m_connect->setIcon(QIcon(QStringLiteral(":/images/disconnected-text.png")));
    m_connect->setIconSize(QSize(48, 48));
    m_connect->setToolTip(tr("Open Connections"));
    m_connect->setStatusTip(tr("Open Connections"));
    m_connect->setAutoDefault(false);
    m_connect->setAutoFillBackground(false);
    m_connect->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_connect, 0, Qt::AlignHCenter);
    // Gives way on a short screen, as the run panel's gaps do.
    layout->addItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Preferred));
    // Takes up spare height, which keeps the help button and the logo at the bottom.
    layout->addStretch(1);

    m_help = new QPushButton(content);
    m_help->setObjectName(QStringLiteral("help"));
    m_help->setFlat(true);
    m_help->setFocusPolicy(Qt::NoFocus);
    m_help->setIcon(QIcon(QStringLiteral(":/images/help-white.png")));
    m_help->setIconSize(QSize(32, 32));
    m_help->setToolTip(tr("Help"));
    m_help->setStatusTip(tr("Help"));
    layout->addWidget(m_help, 0, Qt::AlignHCenter);

    m_logo = new QLabel(tr("KVB Logo"), content);
    m_logo->setObjectName(QStringLiteral("kvbLogo"));
    // Kept unscaled, so that each later height is scaled from the full image and not from an
    // already reduced one.
    m_logoImage = QPixmap(QStringLiteral(":images/KVB-logo-lightgray.png"));
    m_logo->setAlignment(Qt::AlignCenter);
    setLogoHeight(kLogoSide);
    layout->addWidget(m_logo, 0, Qt::AlignCenter);
    layout->addItem(margin());
    // The content widget has no parent until the scroll area takes ownership here. Its layout has
    // to be in place before this call, or the content would not show.
    scroll->setWidget(content);
    // Installed last, when the logo, the content and the scroll area that the filter works with
    // all exist.
    scroll->viewport()->installEventFilter(this);
    content->installEventFilter(this);
}

bool SideBar::eventFilter(QObject *watched, QEvent *event)
{
    // A resized viewport changes the room on offer; a layout request on the content means its
    // needs may have changed, as when a button is shown or hidden. The event still goes on to its
    // receiver.
    if ((watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        || (watched == m_content && event->type() == QEvent::LayoutRequest))
        fitLogo();
    return QFrame::eventFilter(watched, event);
}

// The logo takes the room the buttons leave: on a short screen it shrinks and
// then goes, before any button has to be scrolled to.
void SideBar::fitLogo()
{
    const auto *layout = static_cast<QBoxLayout *>(m_content->layout());
    // The logo's own share is taken out, so the result does not depend on its present size and
    // cannot swing back and forth. A hidden logo takes no room in the layout. isVisibleTo also
    // answers correctly before the window is shown.
    const int logoNow = m_logo->isVisibleTo(m_content) ? m_logo->minimumHeight() + layout->spacing() : 0;
    const int buttons = m_content->minimumSizeHint().height() - logoNow;
    // With buttons needing 414 and a spacing of 6, a viewport of 500 leaves 80, capped at 60; 440
    // leaves 20, the least logo shown; 439 leaves 19 and the logo is hidden.
    const int room = m_scroll->viewport()->height() - buttons - layout->spacing();
    const int height = std::min(room, kLogoSide);
    if (height < kLeastLogoSide) {
        m_logo->setVisible(false);
        return;
    }
    setLogoHeight(height);
    m_logo->setVisible(true);
}

void SideBar::setLogoHeight(int height)
{
    // Ends the cycle: a new fixed height causes another layout request, which leads back here with
    // the same height. It also saves rescaling the image on each resize.
    if (m_logo->minimumHeight() == height && m_logo->maximumHeight() == height)
        return;
    m_logo->setPixmap(m_logoImage.scaled(kLogoSide, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_logo->setFixedHeight(height);
}

void SideBar::setConnected(bool connected)
{
    m_connect->setIcon(QIcon(connected ? QStringLiteral(":/images/connected-text.png")
                                       : QStringLiteral(":/images/disconnected-text.png")));
    // The property is the record that onConnectClicked reads, so icon and click behaviour change
    // together.
    m_connect->setProperty("isConnected", connected);
}

// This slot and the next five only forward; the run state is held by the run panel, so nothing is
// checked here.
void SideBar::run()
{
    if (m_runPanel)
        m_runPanel->run();
}

void SideBar::runOnce()
{
    if (m_runPanel)
        m_runPanel->runOnce();
}

void SideBar::stop()
{
    if (m_runPanel)
        m_runPanel->stop();
}

void SideBar::end()
{
    if (m_runPanel)
        m_runPanel->end();
}

void SideBar::toggleFilament()
{
    if (m_runPanel)
        m_runPanel->toggleFilament();
}

void SideBar::toggleCem()
{
    if (m_runPanel)
        m_runPanel->toggleCem();
}

void SideBar::setAlarmStatus(bool triggered)
{
    // sender() is the object whose signal called this slot, and the panel uses it to tell alarm
    // sources apart. A direct call from ordinary code has no sender and would pass null.
    if (m_runPanel)
        m_runPanel->setAlarmStatus(triggered, sender());
}

void SideBar::setAlarmAudioIcon(bool audioEnabled)
{
    if (m_runPanel)
        m_runPanel->setAlarmAudioIcon(audioEnabled);
}

void SideBar::onHyvConnected()
{
    setConnected(true);
}

void SideBar::onHyvDisconnected()
{
    setConnected(false);
}

void SideBar::onRgaConnected()
{
    // Asks the manager for the overall state, where the HYV slot takes the connection as given.
    setConnected(m_connections->isConnected());
}

void SideBar::onRgaDisconnected()
{
    // In HYV mode the analyzer may still be connected.
    setConnected(m_connections->isHyvConnected());
}

void SideBar::onConnectionError()
{
    // An error shows as disconnected whatever the manager reports, so the next click asks for the
    // connections again instead of opening the menu.
    setConnected(false);
}

void SideBar::onConnectClicked()
{
    if (!m_connect->property("isConnected").toBool()) {
        emit openConnectionsRequested();
        return;
    }
    const bool hyv = m_proxy && m_proxy->isHyvConnected();
    // Set on each click, since the kind of instrument connected can differ from the last time;
    // without a proxy it reads RGA.
    m_disconnectAction->setText(tr("Disconnect ") + (hyv ? QStringLiteral("HYV") : QStringLiteral("RGA")));
    // The menu lives only for this call. Its actions belong to the side bar, and adding them does
    // not hand them over, so they can be used again next time.
    QMenu menu(this);
    menu.addAction(m_openAction);
    menu.addAction(m_disconnectAction);
    // exec expects screen coordinates, and the menu's top left corner goes to the middle of the
    // button: for one of 60 by 56 that is 30 right and 28 down from its corner.
    const QPoint centre = m_connect->mapToGlobal(QPoint(0, 0))
                          + QPoint(m_connect->width() / 2, m_connect->height() / 2);
    menu.exec(centre);
}
