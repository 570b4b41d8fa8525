// The rule by which every window comes on the screen: centred on the window
// it belongs to where it fits, within the screen's available area however
// large it is or wherever the program put it, back within it when it grows
// while shown, centred again when the program lays it out anew, and centred
// however late the desktop reports where it put it; never moved in answer
// to the desktop's own move, a window taller than the screen placed once;
// a window's least size kept within the screen where its content asks for
// more.
#include "foundation/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(
        rect.height());
}

// A dialog that lays itself out anew as it is shown, as a message box sizes
// itself to its text then.
class SizedWhenShown : public QDialog
{
public:
    SizedWhenShown(QWidget *parent, QSize shownSize)
        : QDialog(parent)
        , m_shownSize(shownSize)
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        resize(m_shownSize);
        QDialog::showEvent(event);
    }

private:
    QSize m_shownSize;
};

// Whether the frame's middle is the owner's, give or take a pixel of the
// halving.
bool centredOn(const QRect &frame, const QRect &around)
{
    return (frame.center() - around.center()).manhattanLength() <= 2;
}

// A desktop that is slow to frame a window, as on a busy machine: when the
// window comes on the screen it is reported at the frame's first place, the
// screen's corner, and then nothing more for longer than the rule waits.
// What the platform reports arrives as the desktop's word, not the program's.
class SlowFraming : public QObject
{
public:
    SlowFraming(QWidget *window, QPoint firstPlace)
        : m_window(window)
        , m_firstPlace(firstPlace)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Watched from the showing on, after the rule, which then waits for
        // the framing.
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->windowHandle()->installEventFilter(this);
        } else if (watched == m_window->windowHandle() && event->type() == QEvent::Expose
                   && !m_reported) {
            m_reported = true;
            // The exposure comes again, after the report.
            m_window->windowHandle()->setPosition(m_firstPlace);
            return true;
        }
        return false;
    }

private:
    QWidget *m_window;
    QPoint m_firstPlace;
    bool m_reported = false;
};

// A dialog whose content asks for the given least size, a long page of
// settings, say.
class LeastSizeDialog : public QDialog
{
public:
    LeastSizeDialog(QWidget *parent, QSize least)
        : QDialog(parent)
    {
        auto *layout = new QVBoxLayout(this);
        auto *content = new QWidget(this);
        content->setMinimumSize(least);
        layout->addWidget(content);
    }
};

// Counts the moves the program makes of a window itself, as against the
// desktop's reports of where it stands.
class ProgramMoves : public QObject
{
public:
    explicit ProgramMoves(QWidget *window) { window->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move && !event->spontaneous())
            ++count;
        return false;
    }
};

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void shownWindowPlaced_data();
    void shownWindowPlaced();
    void grownWindowComesBack_data();
    void grownWindowComesBack();
    void titleBarAboveScreenComesBack();
    void boxCentredAtTheSizeItShows_data();
    void boxCentredAtTheSizeItShows();
    void movedByProgramComesBack_data();
    void movedByProgramComesBack();
    void laidOutAnewWhileShown_data();
    void laidOutAnewWhileShown();
    void centredAfterSlowFraming();
    void tallerThanTheScreenPlacedOnce();
    void desktopMoveLeftAlone_data();
    void desktopMoveLeftAlone();
    void leastSizeKeptOnScreen_data();
    void leastSizeKeptOnScreen();

private:
    QRect m_area;
};

void TestScreenFit::initTestCase()
{
    placeWindowsOnScreen();
    QVERIFY(QGuiApplication::primaryScreen());
    m_area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(m_area.width() >= 640 && m_area.height() >= 480);
}

void TestScreenFit::shownWindowPlaced_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("movedTo");
    QTest::addColumn<QString>("expected");
    const QPoint none(-1, -1);
    // Expected: "centre" on the owner's middle, "inside" anywhere within
    // the area, "kept" where the program moved it.
    QTest::newRow("centred on its owner") << QRect(100, 80, 400, 300) << QSize(200, 100) << none
                                          << QStringLiteral("centre");
    QTest::newRow("owner at the right edge")
        << QRect(m_area.right() - 150, 100, 150, 150) << QSize(400, 300) << none
        << QStringLiteral("inside");
    QTest::newRow("taller than the screen")
        << QRect(100, 80, 400, 300) << QSize(300, m_area.height() + 200) << none
        << QStringLiteral("inside");
    QTest::newRow("without an owner, a dialog")
        << QRect() << QSize(300, 200) << none << QStringLiteral("centre");
    QTest::newRow("moved by the program") << QRect(100, 80, 400, 300) << QSize(200, 100)
                                          << QPoint(20, 30) << QStringLiteral("kept");
    QTest::newRow("moved by the program past the edge")
        << QRect(100, 80, 400, 300) << QSize(200, 100)
        << QPoint(m_area.right() - 50, m_area.bottom() - 20) << QStringLiteral("inside");
}

// A dialog as it is shown the first time.
void TestScreenFit::shownWindowPlaced()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, size);
    QFETCH(QPoint, movedTo);
    QFETCH(QString, expected);
    std::unique_ptr<QWidget> ownerWindow;
    if (owner.isValid()) {
        ownerWindow = std::make_unique<QWidget>();
        ownerWindow->setGeometry(owner);
        ownerWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(ownerWindow.get()));
    }
    QDialog dialog(ownerWindow.get());
    dialog.resize(size);
    if (movedTo.x() >= 0)
        dialog.move(movedTo);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect frame = dialog.frameGeometry();
    QVERIFY2(m_area.contains(frame), qPrintable(rectText(frame)));
    if (expected == QLatin1String("centre")) {
        const QRect around = ownerWindow ? ownerWindow->frameGeometry() : m_area;
        QVERIFY2((frame.center() - around.center()).manhattanLength() <= 2,
                 qPrintable(rectText(frame) + QStringLiteral(" about ") + rectText(around)));
    } else if (expected == QLatin1String("kept")) {
        QCOMPARE(frame.topLeft(), movedTo);
    }
    // Shown again, it is placed again.
    dialog.hide();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.frameGeometry(), frame);
}

void TestScreenFit::grownWindowComesBack_data()
{
    QTest::addColumn<QSize>("grownTo");
    QTest::newRow("wider than the room right of it") << QSize(m_area.width() - 40, 150);
    QTest::newRow("taller than the room below it") << QSize(200, m_area.height() - 20);
    QTest::newRow("wider than the screen") << QSize(m_area.width() + 300, 150);
}

// A dialog that widens itself once shown (its table laid out) comes back
// within the screen, to the middle of its owner where it fits.
void TestScreenFit::grownWindowComesBack()
{
    QFETCH(QSize, grownTo);
    QWidget owner;
    owner.setGeometry(m_area.x() + m_area.width() / 2, m_area.y() + 40, 300, 200);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    dialog.resize(200, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(grownTo);
    QTRY_VERIFY2(m_area.contains(dialog.frameGeometry()), qPrintable(rectText(dialog.frameGeometry())));
    const QRect frame = dialog.frameGeometry();
    // Where the area leaves room, centred on the owner.
    if (frame.width() < m_area.width()) {
        const int middle = owner.frameGeometry().center().x();
        const int left = std::clamp(middle - frame.width() / 2, m_area.left(),
                                    m_area.right() + 1 - frame.width());
        QVERIFY2(std::abs(frame.left() - left) <= 1, qPrintable(rectText(frame)));
    }
}

// Moved by the program while shown with its title bar above the screen, a
// window comes back down where its title bar can be taken; one moved aside
// within the screen stays.
void TestScreenFit::titleBarAboveScreenComesBack()
{
    QWidget owner;
    owner.setGeometry(m_area.x() + 100, m_area.y() + 100, 300, 200);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    dialog.resize(200, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.move(m_area.x() + 30, m_area.y() + 40);
    QCoreApplication::processEvents();
    QCOMPARE(dialog.frameGeometry().topLeft(), QPoint(m_area.x() + 30, m_area.y() + 40));
    dialog.move(m_area.x() + 30, m_area.y() - 60);
    QTRY_VERIFY2(dialog.frameGeometry().top() >= m_area.top(),
                 qPrintable(rectText(dialog.frameGeometry())));
    QVERIFY(m_area.contains(dialog.frameGeometry()));
}

void TestScreenFit::boxCentredAtTheSizeItShows_data()
{
    QTest::addColumn<bool>("withOwner");
    QTest::addColumn<bool>("messageBox");
    QTest::newRow("dialog laid out as it shows") << true << false;
    QTest::newRow("message box with a long text") << true << true;
    // A box asked without a widget at hand belongs to the window in use.
    QTest::newRow("message box without an owner") << false << true;
}

// A box that takes its size as it is shown stands in the middle of the
// window it belongs to at that size, not where its first size put it.
void TestScreenFit::boxCentredAtTheSizeItShows()
{
    QFETCH(bool, withOwner);
    QFETCH(bool, messageBox);
    QWidget owner;
    owner.setGeometry(m_area.x() + 60, m_area.y() + 50, 560, 420);
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    std::unique_ptr<QDialog> box;
    if (messageBox) {
        auto *message = new QMessageBox(QMessageBox::Question, QStringLiteral("Sensitivity Tuning"),
                                        QStringLiteral("The detector should be calibrated before "
                                                       "this procedure. If this has not been done "
                                                       "recently, it is highly recommended."),
                                        QMessageBox::Ok | QMessageBox::Cancel,
                                        withOwner ? &owner : nullptr);
        // As the box stood before its text was laid out.
        message->resize(420, 300);
        box.reset(message);
    } else {
        box = std::make_unique<SizedWhenShown>(&owner, QSize(180, 90));
        box->resize(500, 380);
    }
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QTRY_VERIFY2(centredOn(box->frameGeometry(), owner.frameGeometry()),
                 qPrintable(rectText(box->frameGeometry()) + QStringLiteral(" about ")
                            + rectText(owner.frameGeometry())));
}

void TestScreenFit::movedByProgramComesBack_data()
{
    QTest::addColumn<QPoint>("overEdge");
    QTest::newRow("past the right edge") << QPoint(120, 0);
    QTest::newRow("past the bottom edge") << QPoint(0, 80);
    QTest::newRow("past the bottom right corner") << QPoint(150, 150);
}

// Moved by the program once shown (next to the pointer, say) past the
// right or bottom edge, a window comes back within the screen at its size.
void TestScreenFit::movedByProgramComesBack()
{
    QFETCH(QPoint, overEdge);
    QWidget owner;
    owner.setGeometry(m_area.x() + 100, m_area.y() + 100, 300, 200);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    dialog.resize(240, 160);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize size = dialog.frameGeometry().size();
    const QPoint corner(m_area.right() + 1 - size.width(), m_area.bottom() + 1 - size.height());
    dialog.move(QPoint(overEdge.x() ? corner.x() + overEdge.x() : m_area.x() + 40,
                       overEdge.y() ? corner.y() + overEdge.y() : m_area.y() + 40));
    QTRY_VERIFY2(m_area.contains(dialog.frameGeometry()),
                 qPrintable(rectText(dialog.frameGeometry())));
    QCOMPARE(dialog.frameGeometry().size(), size);
    // Brought back no further than the edge.
    if (overEdge.x())
        QCOMPARE(dialog.frameGeometry().right(), m_area.right());
    if (overEdge.y())
        QCOMPARE(dialog.frameGeometry().bottom(), m_area.bottom());
}

void TestScreenFit::laidOutAnewWhileShown_data()
{
    QTest::addColumn<QSize>("newSize");
    QTest::addColumn<bool>("byProgram");
    QTest::addColumn<QPoint>("movedBy");
    QTest::addColumn<bool>("centred");
    const QPoint none;
    // A list that appears beside the others, a part that folds away.
    QTest::newRow("widened by the program") << QSize(330, 150) << true << none << true;
    QTest::newRow("made smaller by the program") << QSize(180, 100) << true << none << true;
    // Resized by the person at its frame: the edge the person did not take
    // stays.
    QTest::newRow("widened by the person") << QSize(330, 150) << false << none << false;
    // Moved aside by the person first: it stays where the person put it.
    QTest::newRow("moved by the person, then widened by the program")
        << QSize(330, 150) << true << QPoint(-60, 40) << false;
}

// A dialog the rule centred that the program lays out anew once it is
// shown (a second list appears) stands in the middle of its window at its
// new size; what the person did to it stays.
void TestScreenFit::laidOutAnewWhileShown()
{
    QFETCH(QSize, newSize);
    QFETCH(bool, byProgram);
    QFETCH(QPoint, movedBy);
    QFETCH(bool, centred);
    QWidget owner;
    owner.setGeometry(m_area.x() + 80, m_area.y() + 60, 560, 420);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    dialog.resize(250, 120);
    const auto where = [&] {
        return rectText(dialog.frameGeometry()) + QStringLiteral(" about ")
            + rectText(owner.frameGeometry());
    };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY2_WITH_TIMEOUT(centredOn(dialog.frameGeometry(), owner.frameGeometry()),
                              qPrintable(where()), 10000);
    if (!movedBy.isNull()) {
        // Through the desktop, as a drag at the title bar does.
        dialog.windowHandle()->setPosition(dialog.geometry().topLeft() + movedBy);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.frameGeometry().center(),
                                  owner.frameGeometry().center() + movedBy, 10000);
    }
    const QPoint before = dialog.frameGeometry().topLeft();
    if (byProgram)
        dialog.resize(newSize);
    else
        dialog.windowHandle()->resize(newSize);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.size(), newSize, 10000);
    if (centred) {
        QTRY_VERIFY2_WITH_TIMEOUT(centredOn(dialog.frameGeometry(), owner.frameGeometry()),
                                  qPrintable(where()), 10000);
    } else {
        // Given the time a new place would take.
        QTest::qWait(200);
        QVERIFY2(dialog.frameGeometry().topLeft() == before, qPrintable(where()));
    }
}

// However long the desktop takes to say where it framed a centred dialog,
// and whatever it reported meanwhile, the dialog ends in the middle of its
// window (on a busy machine the first connect dialog stood with its corner
// where the desktop's first report had put it).
void TestScreenFit::centredAfterSlowFraming()
{
    QWidget owner;
    owner.setGeometry(m_area.x() + 100, m_area.y() + 80, 600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    dialog.resize(300, 200);
    SlowFraming desktop(&dialog, m_area.topLeft());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY2_WITH_TIMEOUT(centredOn(dialog.frameGeometry(), owner.frameGeometry()),
                              qPrintable(rectText(dialog.frameGeometry())
                                         + QStringLiteral(" about ")
                                         + rectText(owner.frameGeometry())),
                              15000);
}

// A dialog taller than the screen's free area (its least size) cannot be
// fitted: it is placed once, its title bar at the area's top and centred
// across, and then stands still. It was centred again and fitted again two
// or three times a second, each move taken for one to answer, and the
// desktop's own rule that keeps a title bar within reach joined in.
void TestScreenFit::tallerThanTheScreenPlacedOnce()
{
    QWidget owner;
    owner.setGeometry(m_area.x() + 100, m_area.y() + 80, 400, 300);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    LeastSizeDialog dialog(&owner, QSize(300, m_area.height() + 150));
    ProgramMoves moves(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_COMPARE_WITH_TIMEOUT(dialog.frameGeometry().top(), m_area.top(), 10000);
    QVERIFY2(std::abs(dialog.frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 1,
             qPrintable(rectText(dialog.frameGeometry())));
    // Given the time many more moves would take.
    const int placed = moves.count;
    QTest::qWait(500);
    QCOMPARE(moves.count, placed);
    QCOMPARE(dialog.frameGeometry().top(), m_area.top());
}

void TestScreenFit::desktopMoveLeftAlone_data()
{
    QTest::addColumn<QPoint>("movedTo");
    // Relative to the area's top left corner.
    QTest::newRow("aside within the screen") << QPoint(30, 40);
    QTest::newRow("its title bar above the screen's free area") << QPoint(30, -25);
    QTest::newRow("partly below the screen") << QPoint(30, m_area.height() - 60);
}

// Where the desktop puts a framed window (its own rule for keeping a window
// inside its free area, or the user's drag) it stays: the program does not
// answer with a move of its own, which the desktop would answer again.
void TestScreenFit::desktopMoveLeftAlone()
{
    QFETCH(QPoint, movedTo);
    QWidget owner;
    owner.setGeometry(m_area.x() + 100, m_area.y() + 80, 400, 300);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    dialog.resize(240, 160);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY2_WITH_TIMEOUT(centredOn(dialog.frameGeometry(), owner.frameGeometry()),
                              qPrintable(rectText(dialog.frameGeometry())), 10000);
    ProgramMoves moves(&dialog);
    // Where the window stands inside its frame, which the desktop is told
    // (and may change by a frame's width).
    const QPoint target = m_area.topLeft() + movedTo;
    dialog.windowHandle()->setPosition(target);
    QTRY_VERIFY2_WITH_TIMEOUT((dialog.geometry().topLeft() - target).manhattanLength() <= 8,
                              qPrintable(rectText(dialog.geometry())), 10000);
    const QPoint placedByDesktop = dialog.geometry().topLeft();
    // Given the time a move back would take.
    QTest::qWait(200);
    QCOMPARE(dialog.geometry().topLeft(), placedByDesktop);
    QCOMPARE(moves.count, 0);
}

void TestScreenFit::leastSizeKeptOnScreen_data()
{
    QTest::addColumn<QSize>("dockLeast");
    QTest::newRow("a dock taller than the screen") << QSize(200, m_area.height() + 150);
    QTest::newRow("a dock wider than the screen") << QSize(m_area.width() + 150, 100);
}

// A main window whose docks ask for more room than the screen has stays
// within the screen (the docks are squeezed); once they are gone, its least
// size is again what its content asks.
void TestScreenFit::leastSizeKeptOnScreen()
{
    QFETCH(QSize, dockLeast);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Scan Settings")));
    keepLeastSizeOnScreen(&window);
    window.setGeometry(m_area.x() + 20, m_area.y() + 30, 400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize least = window.minimumSize();
    auto *dock = new QDockWidget(QStringLiteral("Gas Library"), &window);
    auto *content = new QWidget(dock);
    content->setMinimumSize(dockLeast);
    dock->setWidget(content);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    QTRY_VERIFY2_WITH_TIMEOUT(window.minimumSize() != least, "the dock asks for no room", 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(m_area.contains(window.frameGeometry()),
                              qPrintable(rectText(window.frameGeometry())), 10000);
    QVERIFY(window.minimumWidth() <= m_area.width() && window.minimumHeight() <= m_area.height());
    delete dock;
    QTRY_COMPARE_WITH_TIMEOUT(window.minimumSize(), least, 10000);
    QCOMPARE(window.minimumSize(), window.layout()->totalMinimumSize());
}

QTEST_MAIN(TestScreenFit)

#include "tst_screenfit.moc"
