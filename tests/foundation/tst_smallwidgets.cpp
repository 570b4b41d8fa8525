/*
 * Drives small widgets, event filters and an item delegate, mostly by calling their slots and
 * methods directly, and checks the state they leave or the signals they send. Event filters are
 * tested by installing them on a widget or by handing them an event, where a result of true means
 * that the event goes no further. The last test shows a real table, sends it a tool tip request
 * and examines the label that Qt puts on the screen, so it needs a platform that can show windows.
 */
#include "foundation/SmallWidgets.h"
#include "foundation/ToolTipText.h"

#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

namespace {
// The tool tip on screen; null while none is shown.
QLabel *shownToolTip()
{
    // Qt's tool tip label is a private class, so it is recognised by its class name among the
    // top-level widgets. A hidden label may still exist, hence the check that it is visible.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return qobject_cast<QLabel *>(widget);
    }
    return nullptr;
}

// A text without its blanks and line breaks.
QString squeezed(const QString &text)
{
    // Lets a text be compared with what the tool tip shows, where wrapping may have added or
    // replaced blanks and line breaks.
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}
} // namespace

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sliderForm();
    void sliderCouplesToSpinBox();
    void sliderButtonsStepWithinRange();
    void iconButtonSwallowsInput();
    void resizeWatcherReports();
    void hoverWatcherConsumesEnterAndLeave();
    void delegateEditsAndShowsTwoDecimals();
    void longTextsToolTipIsReadable_data();
    void longTextsToolTipIsReadable();
};

void TestSmallWidgets::sliderForm()
{
    Slider slider(0, 0, 200, nullptr);
    QCOMPARE(slider.objectName(), QStringLiteral("Slider"));
    // The handle starts at half the maximum, 200 / 2, and the ticks stand a tenth of the range
    // apart, 200 / 10 = 20.
    QCOMPARE(slider.slider()->value(), 100);
    QCOMPARE(slider.slider()->tickInterval(), 20);
    QCOMPARE(slider.leftButton()->text(), QStringLiteral("L"));
    QCOMPARE(slider.rightButton()->text(), QStringLiteral("R"));
    QCOMPARE(slider.slider()->focusPolicy(), Qt::NoFocus);

    Slider plusMinus(1, -50, 51, nullptr);
    QCOMPARE(plusMinus.leftButton()->text(), QStringLiteral("-"));
    QCOMPARE(plusMinus.rightButton()->text(), QStringLiteral("+"));
    // Half the maximum again, 51 / 2 cut to 25, and not the middle of the range, which would be 0.
    // The ticks do follow the whole range: 101 / 10 is cut to 10.
    QCOMPARE(plusMinus.slider()->value(), 25);
    QCOMPARE(plusMinus.slider()->tickInterval(), 10);
}

void TestSmallWidgets::sliderCouplesToSpinBox()
{
    QDoubleSpinBox spinBox;
    spinBox.setRange(-5, 5);
    spinBox.setSingleStep(0.05);
    Slider slider(0, 0, 200, &spinBox);
    QSignalSpy emitted(&slider, &Slider::valueChanged);

    slider.slider()->setValue(100);
    // QSlider sends no signal when it is set to the value it already has, so the slot is called
    // directly to make sure that valueChanged is sent. Position 100 stands for -5 + 100 * 0.05 =
    // 0.
    slider.onSliderValueChanged(100);
    QVERIFY(!emitted.isEmpty());
    QCOMPARE(emitted.last().first().toDouble(), 0.0);
    QCOMPARE(spinBox.value(), 0.0);

    emitted.clear();
    spinBox.setValue(1.23);
    // The position is cut, not rounded: (1.23 + 5) / 0.05 is 124.6 and gives 124. Sent back, that
    // position would mean 1.20, which is why the slider must stay silent when the spin box moves
    // it.
    QCOMPARE(slider.slider()->value(), 124);
    QVERIFY2(emitted.isEmpty(), "the slider does not echo the spin box's value back");
}

void TestSmallWidgets::sliderButtonsStepWithinRange()
{
    // A range of just three positions lets one step too many at either end show: left at 0 stays
    // at 0, and three steps to the right stop at 2.
    Slider slider(0, 0, 2, nullptr);
    slider.slider()->setValue(0);
    slider.onLeftButtonClicked();
    QCOMPARE(slider.slider()->value(), 0);
    slider.onRightButtonClicked();
    slider.onRightButtonClicked();
    slider.onRightButtonClicked();
    QCOMPARE(slider.slider()->value(), 2);
}

void TestSmallWidgets::iconButtonSwallowsInput()
{
    QPushButton button;
    IconButtonWatcher watcher;
    button.installEventFilter(&watcher);
    int clicks = 0;
    connect(&button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    // Clicked once without a tool tip and once with one, then pressed with the space bar, which
    // would normally click a focused button; none of these may reach the clicked signal.
    QTest::mouseClick(&button, Qt::LeftButton);
    button.setToolTip(QStringLiteral("about this"));
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
    QCOMPARE(clicks, 0);

    QWidget notAButton;
    QEvent press(QEvent::KeyPress);
    // The filter acts on buttons and lets the same kind of event through to other widgets, so
    // false is expected here.
    QVERIFY(!watcher.eventFilter(&notAButton, &press));
}

void TestSmallWidgets::resizeWatcherReports()
{
    QWidget widget;
    ResizeWatcher watcher;
    widget.installEventFilter(&watcher);
    QSignalSpy resized(&watcher, &ResizeWatcher::resized);
    // Qt holds back the resize event of a widget that has not been shown yet and delivers it on
    // showing. The test asks for at least one report by the end and does not tell which resize
    // caused it.
    widget.resize(120, 80);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    widget.resize(200, 100);
    QTRY_VERIFY(!resized.isEmpty());
}

void TestSmallWidgets::hoverWatcherConsumesEnterAndLeave()
{
    QPushButton button;
    MenuButtonHoverWatcher watcher;
    // These bare events carry a type but no cursor position, and go straight to the filter, which
    // need not be installed for that.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QEvent other(QEvent::FocusIn);
    QVERIFY(watcher.eventFilter(&button, &enter));
    QVERIFY(watcher.eventFilter(&button, &leave));
    QVERIFY(!watcher.eventFilter(&button, &other));
    QWidget plain;
    QVERIFY(!watcher.eventFilter(&plain, &enter));
}

void TestSmallWidgets::delegateEditsAndShowsTwoDecimals()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), 2.5);
    QTableView view;
    view.setModel(&model);
    DoubleSpinBoxDelegate delegate(0.0, 10.0, 0.5);
    // The view does not take ownership of the delegate, so it can live on the stack.
    view.setItemDelegate(&delegate);

    QCOMPARE(delegate.displayText(3.14159, QLocale::c()), QStringLiteral("3.14"));
    QStyleOptionViewItem option;
    // The editor is made by hand, outside the view's own editing, so the test itself carries the
    // value from the model into the spin box and back, and deletes the editor at the end.
    QWidget *editor = delegate.createEditor(view.viewport(), option, model.index(0, 0));
    auto *spinBox = qobject_cast<QDoubleSpinBox *>(editor);
    QVERIFY(spinBox);
    QCOMPARE(spinBox->maximum(), 10.0);
    QCOMPARE(spinBox->singleStep(), 0.5);
    delegate.setEditorData(editor, model.index(0, 0));
    QCOMPARE(spinBox->value(), 2.5);
    spinBox->setValue(7.0);
    delegate.setModelData(editor, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toDouble(), 7.0);
    delete editor;
}

void TestSmallWidgets::longTextsToolTipIsReadable_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("32767 characters, words")
        << QStringLiteral("Nitrogen oxide mixture ").repeated(1425).left(32767);
    // Without a blank there is no natural place to break the line, the case in which a tool tip
    // could grow wider than the screen.
    QTest::newRow("32767 characters, no blank") << QString(32767, QLatin1Char('N'));
    QTest::newRow("400 characters, no blank") << QString(400, QLatin1Char('N'));
    // Text that looks like markup must be shown with its tags, not in bold. Each piece has 10
    // characters, so the 33000 of 3300 copies suffice for the cut.
    QTest::newRow("32767 characters, tags")
        << QStringLiteral("<b>N2</b> ").repeated(3300).left(32767);
}

// The tool tip of a name longer than its cell, however long the name, lies on
// the screen and shows the name's beginning, literally, "…" where it is cut.
void TestSmallWidgets::longTextsToolTipIsReadable()
{
    QFETCH(QString, text);
    QTableWidget table(1, 1);
    table.setItem(0, 0, new ShortenedTextItem(text));
    // Far narrower than any of the texts, so that the name does not fit its cell.
    table.setColumnWidth(0, 80);
    table.resize(200, 100);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    const QPoint at = table.visualItemRect(table.item(0, 0)).center();
    // Stands in for the pointer resting on the cell. The event goes to the viewport, whose
    // coordinates the first point uses; the second is the same place on the screen.
    QHelpEvent help(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
    QApplication::sendEvent(table.viewport(), &help);
    QLabel *tip = nullptr;
    // The search is repeated until a tip appears, and the assignment inside the condition keeps
    // the label found for the checks below.
    QTRY_VERIFY_WITH_TIMEOUT((tip = shownToolTip()), 10000);
    const QRect screen = table.screen()->geometry();
    QVERIFY2(screen.contains(tip->geometry()),
             qPrintable(QStringLiteral("tool tip at %1,%2 %3x%4 on a screen of %5x%6")
                            .arg(tip->x())
                            .arg(tip->y())
                            .arg(tip->width())
                            .arg(tip->height())
                            .arg(screen.width())
                            .arg(screen.height())));

    // A tip given as rich text is turned back into the plain text a reader sees. Tags that had not
    // been escaped would vanish in this step, and the comparison with the name would fail.
    const QString shown = squeezed(Qt::mightBeRichText(tip->text())
                                       ? QTextDocumentFragment::fromHtml(tip->text()).toPlainText()
                                       : tip->text());
    const bool cut = text.size() > ToolTipText::maxCharacters;
    const QString whole = squeezed(text);
    // A cut name is compared by its first 200 characters other than blanks, a name within the
    // limit as a whole.
    QVERIFY(shown.startsWith(cut ? whole.left(200) : whole));
    // Works both ways: a shortened text must end in the ellipsis, and a complete one must not.
    QCOMPARE(shown.endsWith(QChar(0x2026)), cut);
    QToolTip::hideText();
}

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
