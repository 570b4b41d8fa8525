/*
 * Shows a help collection in a window with contents and search on the left and the page on the
 * right, and can take commands from standard input. Links from the contents, search results, the
 * Home action and remote commands go through showUrl(), which sets the browser's source and brings
 * the window forward. The resulting sourceChanged signal writes the address to standard output and
 * moves the selection in the contents. The engine is shared by the window and its browser and is
 * owned by neither, so it must outlive both.
 */
#include "HelpViewer.h"

#include "foundation/ScreenFit.h"

#include <QAction>
#include <QCoreApplication>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QScreen>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {
// A line that never ends is not a command; keep the buffer bounded.
const int kMaxLineLength = 4096;
} // namespace

HelpBrowser::HelpBrowser(QHelpEngine *engine, QWidget *parent)
    : QTextBrowser(parent)
    , m_engine(engine)
{
}

// QTextBrowser calls this for pages and for the pictures and style sheets they refer to, so all of
// these can come out of the collection.
QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    if (name.scheme() == QLatin1String("qthelp")) {
        QUrl file = name;
        // A fragment names a place within a page, not a file, so the lookup uses a copy without
        // it.
        file.setFragment(QString());
        return m_engine->fileData(file);
    }
    return QTextBrowser::loadResource(type, name);
}

HelpViewer::HelpViewer(QHelpEngine *engine, QWidget *parent)
    : QMainWindow(parent)
    , m_engine(engine)
    , m_browser(new HelpBrowser(engine))
{
    setWindowTitle(tr("Vapomon Documentation"));
    // Room for the pages' pictures beside the contents, within the screen,
    // and placed in its middle: a desktop that puts new windows further
    // down would push the frame past the bottom edge.
    const QRect available = screen()->availableGeometry();
    // Four fifths of the screen, held within limits: 1920 x 1080 gives 1536 x 864, cut to 1400 x
    // 864. On a screen smaller than the lower limits the window starts too large, and showEvent()
    // deals with that.
    const QSize size(std::clamp(available.width() * 4 / 5, 900, 1400),
                     std::clamp(available.height() * 4 / 5, 640, 1000));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));

    auto *contents = m_engine->contentWidget();
    auto *navigation = new QTabWidget;
    navigation->addTab(contents, tr("Contents"));
    navigation->addTab(makeSearchPane(), tr("Search"));
    auto *splitter = new QSplitter;
    splitter->addWidget(navigation);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    // width() is already the new one because setGeometry() ran above: a 1400 wide window gives 300
    // to the navigation and 1100 to the page.
    splitter->setSizes({300, width() - 300});
    setCentralWidget(splitter);

    QToolBar *toolBar = addToolBar(tr("Navigation"));
    toolBar->setMovable(false);
    QAction *back = toolBar->addAction(tr("Back"), m_browser, &QTextBrowser::backward);
    QAction *forward = toolBar->addAction(tr("Forward"), m_browser, &QTextBrowser::forward);
    toolBar->addAction(tr("Home"), this, &HelpViewer::showHome);
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    // There is no history yet; the browser's signals switch the actions on and off from here.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    connect(contents, &QHelpContentWidget::linkActivated, this, &HelpViewer::showUrl);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [](const QUrl &url) {
        // Tests follow the viewer through these lines; the program does not.
        std::fputs(url.toString().toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        // Standard output is block buffered when it is a pipe, so without the flush a reader would
        // not see the address until much later.
        std::fflush(stdout);
    });
    // The contents model is filled in the background, so the tree can be expanded only once it
    // reports that it is done.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, contents,
            &QTreeView::expandAll);
    // The contents follow the page, wherever it was opened from.
    connect(m_browser, &QTextBrowser::sourceChanged, contents, [contents](const QUrl &url) {
        const QModelIndex index = contents->indexOf(url);
        // A page that is missing from the contents leaves the selection where it was.
        if (index.isValid())
            contents->setCurrentIndex(index);
    });
}

void HelpViewer::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // they leave the window where the user put it.
    QMainWindow::showEvent(event);
    // What the pages and panes ask for, with the frame, may be more than a
    // small screen offers below the place the window was given.
    if (!event->spontaneous())
        placeWindowOnScreen(this);
}

QWidget *HelpViewer::makeSearchPane()
{
    // The search engine supplies both widgets; the layout places them in the pane.
    QHelpSearchEngine *search = m_engine->searchEngine();
    QHelpSearchQueryWidget *query = search->queryWidget();
    QHelpSearchResultWidget *results = search->resultWidget();
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(query);
    layout->addWidget(results, 1);

    connect(query, &QHelpSearchQueryWidget::search, search,
            [search, query] { search->search(query->searchInput()); });
    connect(results, &QHelpSearchResultWidget::requestShowLink, this, &HelpViewer::showUrl);
    // A search is only as good as the index; none while it is being built.
    connect(search, &QHelpSearchEngine::indexingStarted, query,
            [query] { query->setEnabled(false); });
    connect(search, &QHelpSearchEngine::indexingFinished, query,
            [query] { query->setEnabled(true); });
    return pane;
}

void HelpViewer::indexDocumentation(bool rebuild)
{
    if (rebuild)
        m_engine->searchEngine()->reindexDocumentation();
    else
        m_engine->searchEngine()->scheduleIndexDocumentation();
}

void HelpViewer::enableRemoteControl()
{
    // A second notifier would compete for the same input, so repeated calls do nothing.
    if (m_stdinNotifier)
        return;
    m_stdinNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdinNotifier, &QSocketNotifier::activated, this, &HelpViewer::readStandardInput);
}

QUrl HelpViewer::homePage() const
{
    const QStringList namespaces = m_engine->registeredDocumentations();
    // With no documentation registered the result is an invalid address, which showUrl() ignores,
    // so Home then does nothing.
    if (namespaces.isEmpty())
        return QUrl();
    return QUrl(QStringLiteral("qthelp://%1/doc/index.html").arg(namespaces.first()));
}

void HelpViewer::showHome()
{
    showUrl(homePage());
}

void HelpViewer::handleCommand(const QByteArray &line)
{
    // Trimming also removes a carriage return before the line feed. "activateIdentifier  Foo"
    // splits at index 18 into "activateidentifier" and "Foo"; only the command is lowered, the
    // argument keeps its case.
    const QByteArray text = line.trimmed();
    const int blank = text.indexOf(' ');
    const QByteArray command = (blank < 0 ? text : text.left(blank)).toLower();
    const QString argument
        = blank < 0 ? QString() : QString::fromLocal8Bit(text.mid(blank + 1)).trimmed();
    if (command == "activateidentifier") {
        const QList<QHelpLink> links = m_engine->documentsForIdentifier(argument);
        if (links.isEmpty()) {
            qWarning("No help page for the identifier %s", qPrintable(argument));
            return;
        }
        // An identifier may lead to several pages; the first one is taken.
        showUrl(links.first().url);
    } else if (command == "setsource") {
        // Blank lines are passed over without a warning.
        showUrl(QUrl(argument));
    } else if (!command.isEmpty()) {
        qWarning("Unknown remote-control command %s", command.constData());
    }
}

void HelpViewer::readStandardInput()
{
    char buffer[1024];
    // One read per activation: a second could block and freeze the window, while bytes left over
    // make the notifier fire again.
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        // The program that started us has ended, however it ended: so do we.
        m_stdinNotifier->setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    m_pending.append(buffer, count);
    int end;
    // A read may bring several commands or part of one: "setsource a\nacti" runs one command and
    // leaves "acti" for the next read.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        handleCommand(line);
    }
    // Complete lines are gone by now, so the limit applies to the unfinished rest: 4096 bytes are
    // kept, 4097 are dropped.
    if (m_pending.size() > kMaxLineLength)
        m_pending.clear();
}

void HelpViewer::showUrl(const QUrl &url)
{
    if (!url.isValid())
        return;
    m_browser->setSource(url);
    // Only a minimized window is restored, since showNormal() would also shrink a maximized one.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
