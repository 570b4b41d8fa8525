/*
 * Builds the plot's context menu and carries out its image commands. A bit set in
 * m_contextMenuItems decides which actions exist: createActions brings the action fields in line
 * with it, and createContextMenu later reads the same bits to place those actions in a menu. Each
 * bit that is set must therefore have its action before the menu opens. The checkable actions take
 * their first tick from the plot's flags, and their toggles go to the virtual toggle slots. The
 * image commands draw the plot through PlotRenderer, to the clipboard or to a file.
 */
#include "VoidPlot.h"

#include "DialogHooks.h"
#include "PlotRenderer.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>

#include <qwt_scale_engine.h>

namespace {

// One row of the table in createActions, tying a menu bit to the field that holds its action and
// to the action's fixed properties.
struct ActionSpec
{
    // A single ContextMenuItem bit; it also selects the connection made in the switch.
    int bit;
    // A pointer to member, so that one loop can test, fill and clear a different field of the plot
    // for each row.
    QAction *VoidPlot::*field;
    const char *objectName;
    // Untranslated text; tr() looks it up when the action is made, in the same "VoidPlot" context
    // that the table marks it with.
    const char *text;
    // Null where the action has no icon; statusTip may be null in the same way.
    const char *icon;
    const char *statusTip;
};

} // namespace

// The bits are stored first because createActions reads them from the field. Passing FullZoomItem
// | DragZoomItem (0x2 | 0x8 = 0xA) leaves two actions and deletes the others.
void VoidPlot::setContextMenuItems(int items)
{
    m_contextMenuItems = items;
    createActions();
}

// Takes the pointer by reference so that the caller's field becomes null, which createActions
// reads as "not made yet". The delete is immediate, so the action must not be emitting a signal at
// that moment.
void VoidPlot::removeAction(QAction *&action)
{
    if (!action)
        return;
    action->disconnect();
    delete action;
    action = nullptr;
}

// Deletes the actions whatever the bits say and leaves m_contextMenuItems as it is. A new action
// needs both an entry here and a row in createActions.
void VoidPlot::removeActions()
{
    for (QAction **action :
         {&m_logScaleAct, &m_fullZoomAct, &m_editCustomScaleAct, &m_dragZoomAct, &m_peakLabelAct,
          &m_plotImgToClipboardAct, &m_plotImgToFileAct, &m_textDataToClipboardAct,
          &m_textDataToFileAct, &m_autoScrollAct, &m_customPlotAct}) {
        delete *action;
        *action = nullptr;
    }
}

// Can be called again at any time: it makes what is missing, deletes what is no longer wanted and
// leaves the rest alone.
void VoidPlot::createActions()
{
    // In the order the actions are made; the menu has its own order.
    static const ActionSpec specs[] = {
        {LogScaleItem, &VoidPlot::m_logScaleAct, "logScaleAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Enable Log Scale"), nullptr,
         QT_TRANSLATE_NOOP("VoidPlot", "Enable logarithmic scale")},
        {FullZoomItem, &VoidPlot::m_fullZoomAct, "fullZoomAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Zoom to Full Scale"), ":/images/full-scale.png",
         QT_TRANSLATE_NOOP("VoidPlot", "Zoom to full scale")},
        {EditCustomScaleItem, &VoidPlot::m_editCustomScaleAct, "editCustomScaleAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Edit Scale..."), ":/images/edit.png",
         QT_TRANSLATE_NOOP("VoidPlot", "Edit custom scale")},
        {DragZoomItem, &VoidPlot::m_dragZoomAct, "dragZoomAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Enable Drag-zoom"), nullptr,
         QT_TRANSLATE_NOOP(
             "VoidPlot", "Enable/disable drag-zoom. Box-zoom will be off if drag-zoom is enabled")},
        {PeakLabelItem, &VoidPlot::m_peakLabelAct, "peakLabelAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Show Peak Labels"), nullptr, nullptr},
        {AutoScrollItem, &VoidPlot::m_autoScrollAct, "autoScrollAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Scroll Chart Automatically"), nullptr,
         QT_TRANSLATE_NOOP("VoidPlot", "Move the chart along X-axis automatically")},
        {CustomPlotItem, &VoidPlot::m_customPlotAct, "customPlotAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Customize Plot..."), nullptr,
         QT_TRANSLATE_NOOP("VoidPlot", "Customize various plot settings")},
        {PlotImgToClipboardItem, &VoidPlot::m_plotImgToClipboardAct, "plotImgToClipboardAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Plot Image"), nullptr,
         QT_TRANSLATE_NOOP("VoidPlot", "Copy the plot image to the clipboard")},
        {PlotImgToFileItem, &VoidPlot::m_plotImgToFileAct, "plotImgToFileAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Plot Image..."), nullptr,
         QT_TRANSLATE_NOOP("VoidPlot", "Export plot image to a file")},
        {TextDataToClipboardItem, &VoidPlot::m_textDataToClipboardAct, "textDataToClipboardAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Text Data"), nullptr,
         QT_TRANSLATE_NOOP("VoidPlot", "Copy chart data to the clipboard")},
        {TextDataToFileItem, &VoidPlot::m_textDataToFileAct, "textDataToFileAct",
         QT_TRANSLATE_NOOP("VoidPlot", "Text Data..."), nullptr,
         QT_TRANSLATE_NOOP("VoidPlot", "Export chart data to a text file")},
    };

    // Noted before the loop, which may create the action; afterwards a new action could not be
    // told from an old one.
    const bool hadLogScaleAction = m_logScaleAct != nullptr;
    for (const ActionSpec &spec : specs) {
        // A reference to the field itself, so both the removal and the creation below change the
        // plot's member.
        QAction *&action = this->*spec.field;
        const bool wanted = (m_contextMenuItems & spec.bit) != 0;
        if (!wanted) {
            removeAction(action);
            continue;
        }
        // An action already there keeps its tick and its connections; connecting it again would
        // run its slot twice for each toggle.
        if (action)
            continue;
        // The plot is the parent and so owns the action; menus only borrow it.
        action = new QAction(tr(spec.text), this);
        if (spec.icon)
            action->setIcon(QIcon(QString::fromLatin1(spec.icon)));
        action->setObjectName(QString::fromLatin1(spec.objectName));
        if (spec.statusTip)
            action->setStatusTip(tr(spec.statusTip));

        // Checked before connecting, so that creating an action runs no slot.
        switch (spec.bit) {
        case LogScaleItem:
            action->setCheckable(true);
            action->setChecked(m_logScale);
            connect(action, &QAction::toggled, this, &VoidPlot::toggleLogScale);
            break;
        case DragZoomItem:
            action->setCheckable(true);
            action->setChecked(m_dragZoom);
            connect(action, &QAction::toggled, this, &VoidPlot::toggleDragZoom);
            break;
        case PeakLabelItem:
            action->setCheckable(true);
            action->setChecked(m_peakLabelVisible);
            connect(action, &QAction::toggled, this, &VoidPlot::togglePeakLabels);
            break;
        case AutoScrollItem:
            action->setCheckable(true);
            action->setChecked(m_autoScroll);
            connect(action, &QAction::toggled, this, &VoidPlot::toggleAutoScroll);
            break;
        // The remaining items are plain commands. The pointers name virtual functions, so a
        // derived plot's override is what runs.
        case FullZoomItem:
            connect(action, &QAction::triggered, this, &VoidPlot::zoomFullScale);
            break;
        case EditCustomScaleItem:
            connect(action, &QAction::triggered, this, &VoidPlot::editCustomScale);
            break;
        case CustomPlotItem:
            connect(action, &QAction::triggered, this, &VoidPlot::editPlotSetting);
            break;
        case PlotImgToClipboardItem:
            connect(action, &QAction::triggered, this, &VoidPlot::copyImageToClipboard);
            break;
        case PlotImgToFileItem:
            connect(action, &QAction::triggered, this, &VoidPlot::exportImageToFile);
            break;
        case TextDataToClipboardItem:
            connect(action, &QAction::triggered, this, &VoidPlot::copyTextDataToClipboard);
            break;
        case TextDataToFileItem:
            connect(action, &QAction::triggered, this, &VoidPlot::exportTextDataToFile);
            break;
        default:
            break;
        }
    }

    // The flag may have been set while the item was missing (preferences, the
    // settings dialog), which left the axis as it was: a new item brings the
    // axis to its tick, so that the tick tells what the axis shows.
    if (m_logScaleAct && !hadLogScaleAction) {
        // Only the left Y axis is examined, and its scale engine is taken as the truth about what
        // is shown. With m_logScale true and a linear engine the two differ, and
        // toggleLogScale(true) is run.
        const bool logAxis
            = dynamic_cast<const QwtLogScaleEngine *>(axisScaleEngine(QwtAxis::YLeft)) != nullptr;
        if (logAxis != m_logScale)
            toggleLogScale(m_logScale);
    }
}

// Builds a fresh menu for each request and blocks in exec until it closes. The menu and its
// submenus go when the function returns, while the actions, owned by the plot, stay for the next
// time.
void VoidPlot::createContextMenu(QContextMenuEvent *event)
{
    const int items = m_contextMenuItems;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("contextMenu"));

    if (items & FullZoomItem)
        menu.addAction(m_fullZoomAct);
    if (items & EditCustomScaleItem) {
        QMenu *customScaleMenu = menu.addMenu(tr("Custom Scale"));
        customScaleMenu->setObjectName(QStringLiteral("customScaleMenu"));
        customScaleMenu->addAction(m_editCustomScaleAct);
        // Virtual: a derived plot can put its own entries below the edit action.
        loadCustomScaleMenu(*customScaleMenu);
    }
    if (items & LogScaleItem)
        menu.addAction(m_logScaleAct);
    // The separator belongs to the group, so it is added when at least one of the group's items is
    // present.
    if (items & (LogScaleItem | FullZoomItem | EditCustomScaleItem))
        menu.addSeparator();

    if (items & DragZoomItem)
        menu.addAction(m_dragZoomAct);
    if (items & PeakLabelItem)
        menu.addAction(m_peakLabelAct);
    if (items & AutoScrollItem)
        menu.addAction(m_autoScrollAct);
    if (items & (DragZoomItem | AutoScrollItem | PeakLabelItem))
        menu.addSeparator();

    if (items & CustomPlotItem) {
        menu.addAction(m_customPlotAct);
        menu.addSeparator();
    }

    // The submenu is made only if it will have an entry, so no empty one appears.
    if (items & (PlotImgToClipboardItem | TextDataToClipboardItem)) {
        QMenu *clipboardMenu = menu.addMenu(QIcon(QStringLiteral(":/images/clipboard.png")),
                                            tr("Copy to Clipboard"));
        clipboardMenu->setObjectName(QStringLiteral("copyToClipboardMenu"));
        if (items & PlotImgToClipboardItem)
            clipboardMenu->addAction(m_plotImgToClipboardAct);
        if (items & TextDataToClipboardItem)
            clipboardMenu->addAction(m_textDataToClipboardAct);
    }
    if (items & (PlotImgToFileItem | TextDataToFileItem)) {
        QMenu *fileMenu
            = menu.addMenu(QIcon(QStringLiteral(":/images/file.png")), tr("Export to File"));
        fileMenu->setObjectName(QStringLiteral("exportToFileMenu"));
        if (items & PlotImgToFileItem)
            fileMenu->addAction(m_plotImgToFileAct);
        if (items & TextDataToFileItem)
            fileMenu->addAction(m_textDataToFileAct);
    }

    // Called last, so entries that a derived plot appends come after the standard ones.
    appendContextMenu(menu);
    menu.exec(event->globalPos());
}

void VoidPlot::copyImageToClipboard()
{
    QImage image(size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels and this format has no transparency, so the window
    // colour must be laid down before the plot is drawn over it.
    image.fill(palette().color(QPalette::Window));
    PlotRenderer renderer;
    renderer.renderTo(this, image);
    QGuiApplication::clipboard()->setImage(image, QClipboard::Clipboard);
}

// A false result alone shows no message; the error box appears only when the renderer also gives
// an error text.
void VoidPlot::exportImageToFile()
{
    PlotRenderer renderer;
    if (!renderer.exportTo(this, QStringLiteral("untitled.png"), PlotDefault::Export::SizeMM,
                           PlotDefault::Export::DPI)
        && !renderer.lastError().isEmpty())
        Graphora::critical(this, tr("Error"), renderer.lastError());
}

void VoidPlot::copyTextDataToClipboard()
{
    qDebug() << "copyTextDataToClipboard not implemented";
}

void VoidPlot::exportTextDataToFile()
{
    qDebug() << "exportTextDataToFile not implemented";
}
