/*
 * Shows the manager's steps as tool box items and turns the user's edits of the list into calls on
 * the manager. Item i must stay step i, so each edit changes both the tool box and the manager's
 * list and then calls renumberTabs to rewrite titles and pane indexes. The schedule's item has no
 * step behind it and sits at count() - 1, hence the bounds that stop one short. In the other
 * direction, the manager's signals rebuild the items, lock the panes and move the run mark.
 */
#include "ConfigurationAccordion.h"

#include "ConfigurationPane.h"
#include "SchedulePane.h"

#include "connections/ConnectionManager.h"
#include "foundation/EnumTexts.h"
#include "foundation/NumberFieldCheck.h"
#include "scan/ConfigurationManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"

#include "foundation/Prompts.h"

#include <QScrollBar>
#include <QStyle>
#include <QToolBox>
#include <QVBoxLayout>

#include <algorithm>

// insertTab refuses a step by the accordion's own limit; the build stops if the manager's limit
// ever differs from it.
static_assert(ConfigurationAccordion::maxStepCount == ConfigurationManager::maxRunSteps);

ConfigurationAccordion::ConfigurationAccordion(ConnectionManager *connections,
                                               ConfigurationManager *cfgManager, QWidget *parent)
    : QScrollArea(parent)
    , m_connections(connections)
    , m_cfgManager(cfgManager)
    , m_runMark(QStringLiteral(":images/run.png"))
{
    setObjectName(QStringLiteral("ConfigurationAccordion"));
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    m_contents = new QWidget;
    m_contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    m_layout = new QVBoxLayout(m_contents);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_toolBox = new QToolBox(m_contents);
    m_toolBox->setObjectName(QStringLiteral("toolBox"));
    m_layout->addWidget(m_toolBox);
    setWidget(m_contents);
    setFocusPolicy(Qt::StrongFocus);

    clearTabs();
    addStepTabs();
    addScheduleTab();
    // With no connection manager the RGA counts as disconnected, so the panes start locked.
    setTabsEnabled(isRgaConnected());

    if (m_connections) {
        connect(m_connections, &ConnectionManager::rgaConnected, this,
                &ConfigurationAccordion::onRgaConnected);
        connect(m_connections, &ConnectionManager::rgaDisconnected, this,
                &ConfigurationAccordion::onRgaDisconnected);
        connect(m_connections, &ConnectionManager::error, this,
                &ConfigurationAccordion::onConnectionError);
    }
    connect(m_cfgManager, &ConfigurationManager::runInitiated, this,
            &ConfigurationAccordion::onRunInitiated);
    connect(m_cfgManager, &ConfigurationManager::stepStarted, this,
            &ConfigurationAccordion::onStepStarted);
    connect(m_cfgManager, &ConfigurationManager::stepEnded, this,
            &ConfigurationAccordion::onStepEnded);
    connect(m_cfgManager, &ConfigurationManager::runEnded, this,
            &ConfigurationAccordion::onRunEnded);
    connect(m_cfgManager, &ConfigurationManager::cfgsUpdated, this,
            &ConfigurationAccordion::reloadCfgs);
    connect(m_cfgManager, &ConfigurationManager::peakTuneCfgsUpdated, this,
            &ConfigurationAccordion::onPeakTuneCfgsUpdated);
    connect(m_cfgManager, &ConfigurationManager::cfgsRestored, this,
            &ConfigurationAccordion::reloadCfgs);
}

QSize ConfigurationAccordion::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    const QWidget *open = m_toolBox->currentWidget();
    if (!open)
        return base;
    // An item's wrapped descriptions take more lines rather than width.
    int widestItem = 0;
    for (int i = 0; i < m_toolBox->count(); ++i)
        widestItem = std::max(widestItem, m_toolBox->widget(i)->minimumSizeHint().width());
    // Each item lies in a page of the tool box, under its title.
    const QWidget *viewport = open->parentWidget();
    if (const auto *page = qobject_cast<const QAbstractScrollArea *>(
            viewport ? viewport->parentWidget() : nullptr))
        widestItem += 2 * page->frameWidth();
    // A title with room for the mark a run gives the running step, so that
    // the panel keeps its width as runs come and go (a title button adds 8
    // pixels to its icon and text, and 2 beside the icon).
    const int mark = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_toolBox) + 2;
    // With a 16-pixel small icon, mark is 18, so a title 120 pixels wide needs 120 + 18 + 8 = 146.
    int widestTitle = 0;
    for (int i = 0; i < m_toolBox->count(); ++i)
        widestTitle = std::max(widestTitle,
                               m_toolBox->fontMetrics()
                                       .size(Qt::TextShowMnemonic, m_toolBox->itemText(i))
                                       .width()
                                   + mark + 8);
    // What the accordion's frames and margins add around them.
    const QMargins margins = m_contents->contentsMargins() + m_layout->contentsMargins();
    const int around = margins.left() + margins.right() + 2 * m_toolBox->frameWidth();
    const int needed = std::max(widestItem, widestTitle) + around + 2 * frameWidth()
        + verticalScrollBar()->sizeHint().width();
    return QSize(std::max(base.width(), needed), base.height());
}

QString ConfigurationAccordion::scheduleTabTitle()
{
    return tr("Trigger Setup");
}

bool ConfigurationAccordion::isRgaConnected() const
{
    return m_connections && m_connections->isRgaConnected();
}

// With three steps count() is 4, and only 0 to 2 pass. An empty tool box has no step item.
bool ConfigurationAccordion::isStepItem(int index) const
{
    return index >= 0 && index < m_toolBox->count() - 1;
}

// Index 0 gives "1 - " and the mode's name. value() yields null for an index outside the list,
// which becomes an empty title.
QString ConfigurationAccordion::stepTitle(int index) const
{
    const BaseCfg *cfg = m_cfgManager->cfgs().value(index);
    if (!cfg)
        return QString();
    QString title = QStringLiteral("%L1 - %2").arg(index + 1).arg(cfg->modeName());
    // The suffix is looked up in the pane's translation context, the one titleText uses, so that
    // both ways of setting a title give the same words.
    if (cfg->isDisabled())
        title += ConfigurationPane::tr(" (Disabled)");
    return title;
}

QString ConfigurationAccordion::currentTabTitle() const
{
    const int current = m_toolBox->currentIndex();
    return current < 0 ? QString() : m_toolBox->itemText(current);
}

void ConfigurationAccordion::setCurrentTab(int index)
{
    if (index >= 0 && index < m_toolBox->count())
        m_toolBox->setCurrentIndex(index);
}

void ConfigurationAccordion::setCurrentTabByTitle(const QString &title)
{
    for (int i = 0; i < m_toolBox->count(); ++i) {
        if (m_toolBox->itemText(i) == title) {
            m_toolBox->setCurrentIndex(i);
            return;
        }
    }
}

// Retires a widget already taken out of the tool box. A pane's own click can lead here through
// removeRequested, so it is deleted later, once its signal handling has returned. Until then it
// must not answer signals with an index that may now be another step's.
void ConfigurationAccordion::discard(QWidget *widget)
{
    widget->disconnect();
    if (m_connections)
        disconnect(m_connections, nullptr, widget, nullptr);
    disconnect(m_cfgManager, nullptr, widget, nullptr);
    for (BaseCfg *cfg : m_cfgManager->cfgs())
        disconnect(cfg, nullptr, widget, nullptr);
    disconnect(this, nullptr, widget, nullptr);
    widget->deleteLater();
}

void ConfigurationAccordion::clearTabs()
{
    while (m_toolBox->count() > 0) {
        QWidget *widget = m_toolBox->widget(0);
        // removeItem only takes the item out and leaves its widget alive, so the widget goes to
        // discard.
        m_toolBox->removeItem(0);
        discard(widget);
    }
}

// The add, duplicate, remove and move requests carry no index; their slots act on the open item,
// which holds the pane whose button was clicked. The pane has no parent until the tool box adopts
// it.
ConfigurationPane *ConfigurationAccordion::createPane(int index)
{
    auto *pane = new ConfigurationPane(index, m_cfgManager, nullptr);
    connect(pane, &ConfigurationPane::titleChanged, this, &ConfigurationAccordion::updateTabTitle);
    connect(pane, &ConfigurationPane::addNewRequested, this,
            &ConfigurationAccordion::insertTabBelow);
    connect(pane, &ConfigurationPane::duplicateRequested, this,
            &ConfigurationAccordion::duplicateTab);
    connect(pane, &ConfigurationPane::removeRequested, this,
            &ConfigurationAccordion::removeCurrentTab);
    connect(pane, &ConfigurationPane::shiftUpRequested, this, &ConfigurationAccordion::shiftTabUp);
    connect(pane, &ConfigurationPane::shiftDownRequested, this,
            &ConfigurationAccordion::shiftTabDown);
    return pane;
}

// The titles are given here because a pane's first titleChanged goes out in its constructor,
// before createPane has connected it.
void ConfigurationAccordion::addStepTabs()
{
    for (int i = 0; i < m_cfgManager->cfgs().size(); ++i)
        m_toolBox->addItem(createPane(i), stepTitle(i));
}

void ConfigurationAccordion::addScheduleTab()
{
    m_toolBox->addItem(new SchedulePane(m_connections, m_cfgManager, nullptr),
                       QIcon(QStringLiteral(":images/schedule.png")), scheduleTabTitle());
}

void ConfigurationAccordion::setTabsEnabled(bool enabled)
{
    for (int i = 0; i < m_toolBox->count(); ++i)
        m_toolBox->widget(i)->setEnabled(enabled);
}

// Stops before the schedule's item, which has an icon of its own.
void ConfigurationAccordion::clearRunMarks()
{
    for (int i = 0; i < m_toolBox->count() - 1; ++i)
        m_toolBox->setItemIcon(i, QIcon());
}

// Revisits all step panes, as setIndex also sets the move buttons by the list's length: a step
// appended after the last one must switch on that pane's move-down button.
void ConfigurationAccordion::renumberTabs()
{
    for (int i = 0; i < m_cfgManager->cfgs().size() && i < m_toolBox->count(); ++i) {
        if (auto *pane = qobject_cast<ConfigurationPane *>(m_toolBox->widget(i)))
            pane->setIndex(i);
        m_toolBox->setItemText(i, stepTitle(i));
    }
}

void ConfigurationAccordion::insertTab(int index, const BaseCfg *source)
{
    if (m_cfgManager->cfgs().size() >= maxStepCount) {
        Prompts::messageBox(this, QMessageBox::Critical, tr("Error"),
                            tr("You have reached maximum number of scan steps."));
        return;
    }
    int mode = ScanMode_Analog;
    if (source) {
        mode = source->mode();
        m_cfgManager->insertCfgCopy(index, source);
    } else {
        m_cfgManager->insertNewCfg(index, mode);
    }
    // The manager's list grows first, because the new pane looks its step up by index while it is
    // built. The mode text is a passing title that renumberTabs replaces with the numbered one.
    m_toolBox->insertItem(index, createPane(index), scanModeText(mode));
    m_toolBox->setCurrentIndex(index);
    renumberTabs();
}

void ConfigurationAccordion::insertTabAbove()
{
    // With the schedule open this adds a last step, just before it; with nothing open,
    // currentIndex() is -1 and the step goes in at 0.
    insertTab(std::max(m_toolBox->currentIndex(), 0), nullptr);
}

// With three steps and the schedule at 3, an open step 1 puts the new one at 2, while an open
// schedule puts it at 3, so the schedule moves to 4 and stays last.
void ConfigurationAccordion::insertTabBelow()
{
    const int current = m_toolBox->currentIndex();
    if (current < 0)
        insertTab(0, nullptr);
    else if (current == m_toolBox->count() - 1)
        insertTab(current, nullptr);
    else
        insertTab(current + 1, nullptr);
}

void ConfigurationAccordion::duplicateTab()
{
    const int current = m_toolBox->currentIndex();
    // With nothing open there is no step to copy, so a new analog step is added instead.
    if (current < 0) {
        insertTab(0, nullptr);
        return;
    }
    if (!isStepItem(current))
        return;
    // A copy is of what the editor shows: a text a field refuses is no
    // number to copy.
    if (!numberFieldsAccepted(m_toolBox->widget(current)))
        return;
    insertTab(current + 1, m_cfgManager->cfgs().value(current));
}

void ConfigurationAccordion::removeCurrentTab()
{
    int k = m_toolBox->currentIndex();
    if (!isStepItem(k))
        return;
    if (m_toolBox->count() == 2) {
        Prompts::messageBox(
            this, QMessageBox::Critical, tr("Error"),
            tr("There must be at least 1 scan step. Consider changing the scan mode on the "
               "current step instead."));
        return;
    }
    QWidget *pane = m_toolBox->widget(k);
    m_toolBox->removeItem(k);
    // Done before removeCfg, as discard cuts the pane's connections by walking the manager's
    // steps, the one about to go included.
    discard(pane);
    m_cfgManager->removeCfg(k);
    // Keeps a step open when the last one goes: of three steps, removing index 2 leaves count() at
    // 3, so k becomes 1 rather than opening the schedule at 2.
    if (k >= m_toolBox->count() - 1)
        k = m_toolBox->count() - 2;
    m_toolBox->setCurrentIndex(k);
    renumberTabs();
}

void ConfigurationAccordion::shiftTabDown()
{
    const int k = m_toolBox->currentIndex();
    if (k < 0 || k >= m_toolBox->count() - 2)
        return;
    QWidget *pane = m_toolBox->widget(k);
    m_toolBox->removeItem(k);
    // The same pane goes back in with its editor as it was; its empty title and old index last
    // until renumberTabs, which needs the swapped list.
    m_toolBox->insertItem(k + 1, pane, QIcon(), QString());
    m_cfgManager->swapCfgs(k, k + 1);
    m_toolBox->setCurrentIndex(k + 1);
    renumberTabs();
}

void ConfigurationAccordion::shiftTabUp()
{
    const int k = m_toolBox->currentIndex();
    if (k <= 0 || k >= m_toolBox->count() - 1)
        return;
    QWidget *pane = m_toolBox->widget(k);
    m_toolBox->removeItem(k);
    m_toolBox->insertItem(k - 1, pane, QIcon(), QString());
    m_cfgManager->swapCfgs(k, k - 1);
    m_toolBox->setCurrentIndex(k - 1);
    renumberTabs();
}

void ConfigurationAccordion::onRgaConnected()
{
    setTabsEnabled(true);
}

void ConfigurationAccordion::onRgaDisconnected()
{
    setTabsEnabled(false);
    clearRunMarks();
}

void ConfigurationAccordion::onConnectionError()
{
    onRgaDisconnected();
}

void ConfigurationAccordion::onRunInitiated()
{
    setTabsEnabled(false);
}

void ConfigurationAccordion::onRunEnded()
{
    // A run can end by the RGA going away; its panes stay locked then.
    setTabsEnabled(isRgaConnected());
    clearRunMarks();
}

void ConfigurationAccordion::onStepStarted(int index)
{
    if (isStepItem(index))
        m_toolBox->setItemIcon(index, m_runMark);
}

void ConfigurationAccordion::onStepEnded(int index)
{
    if (!isStepItem(index))
        return;
    // A lone step run without pause keeps its mark from cycle to cycle.
    const Schedule *schedule = m_cfgManager->schedule();
    // A missing schedule counts as no pause. A mark left on here is taken off by clearRunMarks
    // when the run ends.
    if (m_cfgManager->cfgs().size() > 1 || (schedule && schedule->t_interval() > 0))
        m_toolBox->setItemIcon(index, QIcon());
}

void ConfigurationAccordion::reloadCfgs()
{
    clearTabs();
    addStepTabs();
    addScheduleTab();
    setTabsEnabled(isRgaConnected());
    m_toolBox->setCurrentIndex(0);
}

// The text comes from a pane's titleText with any suffix already in it, so only the number is
// added.
void ConfigurationAccordion::updateTabTitle(int index, const QString &text)
{
    if (index >= 0 && index < m_toolBox->count())
        m_toolBox->setItemText(index, QStringLiteral("%L1 - %2").arg(index + 1).arg(text));
}

// Leaves the accordion empty, the schedule's item gone too, until reloadCfgs fills it again.
void ConfigurationAccordion::onPeakTuneCfgsUpdated()
{
    clearTabs();
}
