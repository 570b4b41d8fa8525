/*
 * Brings the help viewer to the topic of the widget in use, by two routes. A static table maps
 * objects to topic keys and is looked up when the application's focus moves or context help is
 * asked for; a filter on a single widget carries its own key and reports focus and F1 itself. Both
 * end in one static viewer that lives as long as the mapper. Constructing a mapper empties the
 * table, so topics are registered after it.
 */
#include "HelpMapper.h"

#include "Assistant.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QWidget>

ContextHelp::ContextHelp(QObject *parent)
    : QObject(parent)
{
}

HelpEventFilter::HelpEventFilter(Assistant *assistant, const QString &helpId, QWidget *widget)
    : QObject(widget)
    , m_assistant(assistant)
    , m_helpId(helpId)
    , m_widget(widget)
{
    if (!widget)
        return;
    // Changing the flags of a window already on screen hides it, so it has to be shown again
    // afterwards.
    if (widget->isWindow())
        widget->setWindowFlags(widget->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_previousFocusPolicy = widget->focusPolicy();
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(this);
}

HelpEventFilter::~HelpEventFilter()
{
    if (m_widget) {
        m_widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(m_previousFocusPolicy));
        m_widget->removeEventFilter(this);
    }
}

// A focus change is reported and still reaches the widget; F1 is swallowed, so the widget does not
// act on it too.
bool HelpEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        emit helpIdFocusChanged(m_helpId);
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
            emit helpIdKeyPressed(m_helpId);
            return true;
        }
        return QObject::eventFilter(watched, event);
    default:
        return false;
    }
}

HelpMapper::HelpMapper(QWidget *mainWindow, QObject *application)
    : QObject(mainWindow)
{
    s_mainWindow = mainWindow;
    s_assistant = new Assistant(mainWindow);
    for (const Topic &topic : std::as_const(s_topics))
        disconnect(topic.destroyedConnection);
    s_topics.clear();
    if (auto *app = qobject_cast<QApplication *>(application))
        connect(app, &QApplication::focusChanged, this, &HelpMapper::onFocusChanged);
}

HelpMapper::~HelpMapper()
{
    delete s_assistant;
    s_assistant = nullptr;
    s_mainWindow = nullptr;
}

QString HelpMapper::helpKey(HelpId id)
{
    return QString::fromLatin1(QMetaEnum::fromType<HelpId>().valueToKey(static_cast<int>(id)));
}

// An object has one topic, so the old entry and its connection go first. The destroyed handler
// uses the pointer only as a map key, since the object is being torn down by then.
void HelpMapper::setHelpId(QObject *object, HelpId id)
{
    if (!object)
        return;
    removeHelpId(object);
    Topic topic;
    topic.key = helpKey(id);
    topic.destroyedConnection
        = connect(object, &QObject::destroyed, [object] { s_topics.remove(object); });
    s_topics.insert(object, topic);
}

void HelpMapper::removeHelpId(QObject *object)
{
    const auto it = s_topics.find(object);
    if (it == s_topics.end())
        return;
    disconnect(it->destroyedConnection);
    s_topics.erase(it);
}

QString HelpMapper::helpIdOf(const QObject *object)
{
    return s_topics.value(object).key;
}

// The key is fixed here; a later setHelpId does not change it. Each call adds another filter, and
// the one installed last gets F1 first and keeps it.
void HelpMapper::installHelpEventFilter(QWidget *widget, HelpId id)
{
    if (!s_assistant || !widget)
        return;
    auto *filter = new HelpEventFilter(s_assistant, helpKey(id), widget);
    connect(filter, &HelpEventFilter::helpIdFocusChanged, s_assistant,
            &Assistant::activateIdentifierIfRunning);
    connect(filter, &HelpEventFilter::helpIdKeyPressed, s_assistant,
            &Assistant::activateIdentifier);
}

void HelpMapper::showHelp(HelpId id)
{
    if (s_assistant)
        s_assistant->activateIdentifier(helpKey(id));
}

// Only the focus widget itself is looked up, not its parents; without a focus or a topic there,
// the viewer gets its index page.
void HelpMapper::showContextHelp()
{
    if (!s_assistant || !s_mainWindow)
        return;
    QWidget *focus = s_mainWindow->focusWidget();
    const auto it = focus ? s_topics.constFind(focus) : s_topics.constEnd();
    if (it != s_topics.constEnd())
        s_assistant->activateIdentifier(it->key);
    else
        s_assistant->setSource(QStringLiteral("index.html"));
}

Assistant *HelpMapper::assistant()
{
    return s_assistant;
}

// A null now means the program lost the focus; the viewer then keeps its topic, as it does for a
// widget that has none.
void HelpMapper::onFocusChanged(QWidget *, QWidget *now)
{
    if (!now || !s_assistant || !s_assistant->isRunning())
        return;
    const auto it = s_topics.constFind(now);
    if (it != s_topics.constEnd())
        s_assistant->activateIdentifier(it->key);
}
