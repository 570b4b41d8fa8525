#include "StatusPane.h"

#include "foundation/HelpMapper.h"
#include "scan/ViewFileManager.h"
#include "statusio/StatusModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

StatusPane::StatusPane(StatusState *manager, QWidget *parent)
    : QFrame(parent)
    , m_manager(manager)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("StatusPane"));
    resize(400, 300);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setWindowTitle(QCoreApplication::translate("StatusPane", "Frame"));
    // The sheet comes before the tree: set afterwards, it would restyle the
    // tree and its header again.
    setStyleSheet(QStringLiteral("#StatusPane { background: %1; }")
                      .arg(QApplication::palette().color(QPalette::Window).name()));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_treeView = new QTreeView(this);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView->setAlternatingRowColors(true);
    m_treeView->setAllColumnsShowFocus(true);
    m_treeView->header()->setDefaultSectionSize(170);
    m_treeView->setTextElideMode(Qt::ElideMiddle);
    layout->addWidget(m_treeView);

    m_model = new StatusModel(manager, this);
    m_treeView->setModel(m_model);
    m_treeView->expandToDepth(0);
    const QList<QStandardItem *> aux
        = m_model->findItems(QStringLiteral("Auxiliary Signals"), Qt::MatchExactly, 0);
    if (!aux.isEmpty())
        m_treeView->collapse(aux.first()->index());

    QPalette palette = m_treeView->palette();
    palette.setBrush(QPalette::All, QPalette::AlternateBase, QBrush(QColor(245, 245, 245)));
    m_treeView->setPalette(palette);

    auto makeAction = [this](const char *text, const char *tip, const QString &icon) {
        auto *action = new QAction(QCoreApplication::translate("StatusPane", text), this);
        action->setToolTip(QCoreApplication::translate("StatusPane", tip));
        if (!icon.isEmpty())
            action->setIcon(QIcon(icon));
        return action;
    };
    m_expandAll = makeAction("Expand All", "Expand all rows", QString());
    m_collapseAll = makeAction("Collapse All", "Collapse all rows", QString());
    m_exportToFile = makeAction("Export to File...", "Save content to a text file",
                                QStringLiteral(":images/file.png"));
    m_copyToClipboard = makeAction("Copy to Clipboard", "Copy content to system clipboard",
                                   QStringLiteral(":images/clipboard.png"));
    connect(m_expandAll, &QAction::triggered, m_treeView, &QTreeView::expandAll);
    connect(m_collapseAll, &QAction::triggered, m_treeView, &QTreeView::collapseAll);
    connect(m_exportToFile, &QAction::triggered, this, &StatusPane::exportToFile);
    connect(m_copyToClipboard, &QAction::triggered, this, &StatusPane::copyToClipboard);

    setFocusPolicy(Qt::StrongFocus);
    HelpMapper::setHelpId(m_treeView, HelpMapper::HelpId::StatusPanel);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::StatusPanel);
    m_treeView->viewport()->installEventFilter(this);

    // Values change through the whole session: the columns follow them.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &StatusPane::fitColumnsLater);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &StatusPane::fitColumnsLater);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &StatusPane::fitColumnsLater);
    connect(m_model, &QAbstractItemModel::modelReset, this, &StatusPane::fitColumnsLater);
    connect(m_treeView, &QTreeView::expanded, this, &StatusPane::fitColumnsLater);
    connect(m_treeView, &QTreeView::collapsed, this, &StatusPane::fitColumnsLater);
    fitColumns();
}

StatusPane::~StatusPane()
{
    HelpMapper::removeHelpId(m_treeView);
    HelpMapper::removeHelpId(this);
}

// The least width is fixed: rows come and go as the user works (a run adds
// its file's path, an opened group its gases), and the panel around the pane
// must keep its width. The items have room for the tree's own labels at its
// first level, the values for a number with its unit; longer texts, such as
// names and paths from files, are shortened in their middle.
int StatusPane::itemColumnLimit() const
{
    return 24 * m_treeView->fontMetrics().averageCharWidth() + 2 * m_treeView->indentation();
}

int StatusPane::valueColumnLimit() const
{
    return 14 * m_treeView->fontMetrics().averageCharWidth();
}

QSize StatusPane::minimumSizeHint() const
{
    const QSize base = QFrame::minimumSizeHint();
    const QMargins margins = layout()->contentsMargins();
    const int needed = itemColumnLimit() + valueColumnLimit() + 2 * m_treeView->frameWidth()
        + m_treeView->verticalScrollBar()->sizeHint().width() + margins.left() + margins.right();
    return QSize(std::max(base.width(), needed), base.height());
}

// Many values change at once: the columns are fitted once, after them.
void StatusPane::fitColumnsLater()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, &StatusPane::fitColumns);
}

void StatusPane::fitColumns()
{
    m_fitPending = false;
    // Also while the pane is hidden behind another tab.
    m_treeView->doItemsLayout();
    m_treeView->resizeColumnToContents(0);
    m_treeView->setColumnWidth(0, std::min(m_treeView->columnWidth(0), itemColumnLimit()));
    m_treeView->setColumnWidth(1, valueColumnLimit());
}

void StatusPane::copyToClipboard()
{
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setText(m_model->textLines().join(QStringLiteral("\r\n")));
}

void StatusPane::exportToFile()
{
    ViewFileManager::exportTextData(this, m_model->textLines());
}

void StatusPane::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.setToolTipsVisible(true);
    menu.addAction(m_expandAll);
    menu.addAction(m_collapseAll);
    if (!menu.isEmpty())
        menu.addSeparator();
    menu.addAction(m_copyToClipboard);
    menu.addAction(m_exportToFile);
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

bool StatusPane::eventFilter(QObject *watched, QEvent *event)
{
    // Values come from instruments, files and scripts: their tool tips are
    // shown as plain text even when they look like markup.
    if (watched == m_treeView->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = m_treeView->indexAt(help->pos()).data(Qt::ToolTipRole).toString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<p style='white-space:pre'>%1</p>")
                                   .arg(tip.toHtmlEscaped()),
                               m_treeView->viewport());
        }
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
