// The rule by which every window comes on the screen: centred on the window
// it belongs to where it fits, within the screen's available area however
// large it is or wherever the program put it, and back within it when it
// grows while shown.
#include "foundation/ScreenFit.h"

#include <QDialog>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(
        rect.height());
}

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

// Moved while shown with its title bar above the screen (as a desktop may
// move a window it has just framed), a window comes back down where its
// title bar can be taken; one moved aside within the screen stays.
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

QTEST_MAIN(TestScreenFit)

#include "tst_screenfit.moc"
