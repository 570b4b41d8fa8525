/*
 * Tests custom scales from end to end: the store that keeps a list of axis bounds in QSettings,
 * the dialog that checks typed bounds, and the plot that edits, applies and lists them. Checks of
 * what was saved mostly read QSettings directly rather than ask the store under test. The tests
 * share one settings location, so init() empties it before each of them. Dialogs, error boxes and
 * settings writes pass through replaceable hooks; lambdas play the user there, and cleanup()
 * resets the hooks.
 */
#include "CustomScaleDialog.h"
#include "CustomScaleSettings.h"
#include "DialogHooks.h"
#include "SettingsWriter.h"
#include "TestPlot.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <qwt_scale_div.h>

#include <limits>

namespace {

// Passed together with NoRightUpper to mean that there is no right axis. For a double, min() is
// the smallest positive normal value, about 2.2e-308, and not the most negative one.
constexpr double NoRightLower = std::numeric_limits<double>::min();
constexpr double NoRightUpper = std::numeric_limits<double>::max();

struct Message
{
    QString title;
    QString text;
};

QLineEdit *edit(QDialog *dialog, const char *name)
{
    auto *found = dialog->findChild<QLineEdit *>(QLatin1String(name));
    Q_ASSERT(found);
    return found;
}

// The texts go to the edits in the order of names, six at most. A shorter list leaves the
// remaining edits alone, so four texts fill x and left y.
void setEdits(QDialog *dialog, const QStringList &texts)
{
    static const char *const names[]
        = {"xAxisLowerEdit", "xAxisUpperEdit",      "yAxisLowerEdit",
           "yAxisUpperEdit", "yRightAxisLowerEdit", "yRightAxisUpperEdit"};
    for (int i = 0; i < texts.size(); ++i)
        edit(dialog, names[i])->setText(texts.at(i));
}

void click(QDialog *dialog, const char *button)
{
    dialog->findChild<QPushButton *>(QLatin1String(button))->click();
}

// Reads through a QSettings of its own, so it sees what was saved and not what a store holds in
// memory. A missing array has size 0 and gives an empty list.
QStringList storedLabels(const QString &group)
{
    QSettings settings;
    QStringList labels;
    const int count = settings.beginReadArray(group);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        labels.append(settings.value(QStringLiteral("ScaleName")).toString());
    }
    settings.endArray();
    return labels;
}

// Reports the scale division, which Qwt builds from the axis settings in updateAxes(); the tests
// call that before they read a changed range.
QPair<double, double> range(const QwtPlot &plot, int axis)
{
    const QwtScaleDiv &division = plot.axisScaleDiv(axis);
    return {division.lowerBound(), division.upperBound()};
}

// A plot with x 0..100, y-left 0..10 and, when asked, y-right 0..1.
void prepare(TestPlot &plot, bool rightAxis)
{
    plot.resize(600, 400);
    plot.setAxisScale(QwtAxis::XBottom, 0, 100);
    plot.setAxisScale(QwtAxis::YLeft, 0, 10);
    plot.setAxisVisible(QwtAxis::YRight, rightAxis);
    plot.setAxisScale(QwtAxis::YRight, 0, 1);
    plot.updateAxes();
}

const QString MassGroup = QStringLiteral("Plot/CustomScales/MassScale");

} // namespace

class TestCustomScales : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void storedEntry();
    void labels_data();
    void labels();
    void sameBoundsTwice();
    void listKeepsFive();
    void longerStoredListIsCut();
    void boundsBeyondLabelPrecision();
    void addKeepsEarlierScales();
    void addKeepsScalesSavedMeanwhile();
    void storedOnlyThroughTheWriter();

    void dialogPrefill();
    void dialogChecks_data();
    void dialogChecks();

    void editScaleAppliesAndStores();
    void editScaleCancelled();
    void editScaleRefusedStays();
    void editScaleWithoutRightAxis();
    void menuListsAndApplies();

private:
    QList<Message> m_messages;
};

// The two names decide which settings location a default-constructed QSettings opens. They must be
// set before init() first runs, since it clears that location. The C locale fixes the number
// format that the expected texts rely on.
void TestCustomScales::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("GraphoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_customscales"));
    QLocale::setDefault(QLocale::c());
}

void TestCustomScales::init()
{
    QSettings().clear();
    m_messages.clear();
    // Records the message instead of opening a modal box, which would block the test until
    // somebody closed it.
    Graphora::setCriticalMessage([this](QWidget *, const QString &title, const QString &text) {
        m_messages.append({title, text});
    });
}

// Qt Test calls this after a failed test too, where a QCOMPARE has returned early. Hooks left
// installed would refer to locals of a test that is over.
void TestCustomScales::cleanup()
{
    Graphora::setCriticalMessage({});
    Graphora::setDialogRunner({});
    Graphora::setSettingsWriter({});
}

void TestCustomScales::storedEntry()
{
    CustomScaleSettings store(CustomScale::MassScale, nullptr);
    store.add(1, 100, 1e-10, 1e-6, NoRightLower, NoRightUpper);

    QSettings settings;
    QCOMPARE(settings.value(MassGroup + QStringLiteral("/size")).toInt(), 1);
    settings.beginGroup(MassGroup + QStringLiteral("/1"));
    QStringList keys = settings.childKeys();
    // childKeys() promises no useful order, so both sides are compared sorted.
    keys.sort();
    QCOMPARE(keys,
             QStringList({"ScaleName", "XLower", "XUpper", "YLower", "YRightLower", "YRightUpper",
                          "YUpper"}));
    QCOMPARE(settings.value("ScaleName").toString(),
             QStringLiteral("X[1, 100] Y[1.00e-10, 1.00e-06]"));
    QCOMPARE(settings.value("XUpper").toDouble(), 100.0);
    QCOMPARE(settings.value("YLower").toDouble(), 1e-10);
    // Without a right axis the entry carries 0 and 0.
    QCOMPARE(settings.value("YRightLower").toDouble(), 0.0);
    QCOMPARE(settings.value("YRightUpper").toDouble(), 0.0);
}

// The x bounds of a mass scale have up to six significant digits, so 1234567 becomes 1.23457e+06.
// The y bounds have two decimals and turn scientific when tiny: 0.1 gives 0.10 and 1e-10 gives
// 1.00e-10. Time bounds are seconds, and the hours don't wrap at a day: 90000 / 3600 gives
// 25:00:00. Y2 appears when right bounds were given.
void TestCustomScales::labels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("bounds");
    QTest::addColumn<QString>("label");
    QTest::newRow("mass") << int(CustomScale::MassScale)
                          << QList<double> {1, 100, 1e-10, 1e-6, NoRightLower, NoRightUpper}
                          << "X[1, 100] Y[1.00e-10, 1.00e-06]";
    QTest::newRow("zero and fixed")
        << int(CustomScale::MassScale)
        << QList<double> {0.5, 1234567, 0, 0.1, NoRightLower, NoRightUpper}
        << "X[0.5, 1.23457e+06] Y[0.00, 0.10]";
    QTest::newRow("time with right axis")
        << int(CustomScale::TimeScale) << QList<double> {0, 300, 0, 5, 1e-9, 1e-7}
        << "X[00:00:00, 00:05:00] Y[0.00, 5.00] Y2[1.00e-09, 1.00e-07]";
    QTest::newRow("25 hours") << int(CustomScale::TimeScale)
                              << QList<double> {0, 90000, 1, 2, NoRightLower, NoRightUpper}
                              << "X[00:00:00, 25:00:00] Y[1.00, 2.00]";
}

void TestCustomScales::labels()
{
    QFETCH(int, type);
    QFETCH(QList<double>, bounds);
    QFETCH(QString, label);
    CustomScaleSettings store(CustomScale::XScaleType(type), nullptr);
    store.add(bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]);
    QCOMPARE(store.entries().size(), 1);
    QCOMPARE(store.entries().first().label, label);
}

// Adding known bounds moves their entry to the front instead of doubling it. With A for 1 to 100
// and B for 2 to 50, the list goes from A to B, A and then to A, B.
void TestCustomScales::sameBoundsTwice()
{
    CustomScaleSettings store(CustomScale::MassScale, nullptr);
    store.add(1, 100, 1e-10, 1e-6, NoRightLower, NoRightUpper);
    store.add(2, 50, 1e-10, 1e-6, 1e-9, 1e-7);
    store.add(1, 100, 1e-10, 1e-6, NoRightLower, NoRightUpper);
    QCOMPARE(store.entries().size(), 2);
    QCOMPARE(storedLabels(MassGroup),
             QStringList({"X[1, 100] Y[1.00e-10, 1.00e-06]",
                          "X[2, 50] Y[1.00e-10, 1.00e-06] Y2[1.00e-09, 1.00e-07]"}));
}

void TestCustomScales::listKeepsFive()
{
    CustomScaleSettings store(CustomScale::MassScale, nullptr);
    // Six additions, newest first, for a list of five: 60, 50, 40, 30 and 20 stay, and 10 drops
    // off the end.
    for (int upper = 10; upper <= 60; upper += 10)
        store.add(0, upper, 0, 1, NoRightLower, NoRightUpper);
    const QStringList labels = storedLabels(MassGroup);
    QCOMPARE(labels.size(), 5);
    QCOMPARE(labels.first(), QStringLiteral("X[0, 60] Y[0.00, 1.00]"));
    QCOMPARE(labels.last(), QStringLiteral("X[0, 20] Y[0.00, 1.00]"));
}

void TestCustomScales::longerStoredListIsCut()
{
    {
        QSettings settings;
        settings.beginWriteArray(MassGroup, 7);
        for (int i = 0; i < 7; ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("ScaleName"), QStringLiteral("old %1").arg(i));
        }
        settings.endArray();
    }
    CustomScaleSettings store(CustomScale::MassScale, nullptr);
    store.load();
    QCOMPARE(store.entries().size(), 7);
    // Loading keeps all seven stored entries; the cut comes with the addition. The new scale goes
    // in front, which makes eight, and the last three, old 4 to old 6, are dropped.
    store.add(0, 1, 0, 1, NoRightLower, NoRightUpper);
    QCOMPARE(storedLabels(MassGroup),
             QStringList({"X[0, 1] Y[0.00, 1.00]", "old 0", "old 1", "old 2", "old 3"}));
}

// Entries are told apart by their bounds and not by their labels. With six significant digits
// 1.0000001 is written as 1, so both scales stay in the list under the same label.
void TestCustomScales::boundsBeyondLabelPrecision()
{
    CustomScaleSettings store(CustomScale::MassScale, nullptr);
    store.add(1, 100, 1e-10, 1e-6, NoRightLower, NoRightUpper);
    store.add(1.0000001, 100, 1e-10, 1e-6, NoRightLower, NoRightUpper);
    QCOMPARE(store.entries().size(), 2);
    QCOMPARE(store.entries().at(0).label, store.entries().at(1).label);
}

void TestCustomScales::addKeepsEarlierScales()
{
    // This temporary store is gone at the end of the statement, so the next one can know the scale
    // from the settings alone.
    CustomScaleSettings(CustomScale::MassScale, nullptr)
        .add(1, 100, 1e-10, 1e-6, NoRightLower, NoRightUpper);
    // A store that never loaded reads the saved list before it adds.
    CustomScaleSettings store(CustomScale::MassScale, nullptr);
    store.add(2, 50, 0, 1, NoRightLower, NoRightUpper);
    QCOMPARE(storedLabels(MassGroup),
             QStringList({"X[2, 50] Y[0.00, 1.00]", "X[1, 100] Y[1.00e-10, 1.00e-06]"}));
    // The other kind of x axis keeps its own list.
    QVERIFY(storedLabels(QStringLiteral("Plot/CustomScales/TimeScale")).isEmpty());
}

// Two windows add scales in turn: each addition keeps what the other saved
// since this one last read the list.
void TestCustomScales::addKeepsScalesSavedMeanwhile()
{
    CustomScaleSettings here(CustomScale::MassScale, nullptr);
    here.add(1, 100, 1e-10, 1e-6, NoRightLower, NoRightUpper);
    CustomScaleSettings(CustomScale::MassScale, nullptr)
        .add(2, 50, 0, 1, NoRightLower, NoRightUpper);
    // In memory this store knows the scale 1 to 100 alone. Adding to that list and saving it would
    // wipe out 2 to 50, so add() has to read the saved list again first.
    here.add(3, 30, 0, 1, NoRightLower, NoRightUpper);
    const QStringList expected = {"X[3, 30] Y[0.00, 1.00]", "X[2, 50] Y[0.00, 1.00]",
                                  "X[1, 100] Y[1.00e-10, 1.00e-06]"};
    QCOMPARE(storedLabels(MassGroup), expected);
    QCOMPARE(here.entries().size(), 3);
    QCOMPARE(here.entries().at(1).label, expected.at(1));
}

// The program has the library's writes of its store take turns with its own:
// a scale reaches the store only through the installed writer, and one the
// writer did not write waits nowhere for a later write (the destructor's).
void TestCustomScales::storedOnlyThroughTheWriter()
{
    int writes = 0;
    // This writer refuses: it never calls the write it is given and returns false. The scale must
    // then still be in the store's entries, but not in the settings.
    Graphora::setSettingsWriter([&writes](QSettings &, const Graphora::SettingsWrite &) {
        ++writes;
        return false;
    });
    {
        CustomScaleSettings store(CustomScale::MassScale, nullptr);
        store.add(1, 100, 1e-10, 1e-6, NoRightLower, NoRightUpper);
        QCOMPARE(store.entries().size(), 1);
    }
    // The store has been destroyed by now. Handling pending events gives a write put off until
    // later its chance to run, so a count of 1 shows that there was none.
    QCoreApplication::processEvents();
    QCOMPARE(writes, 1);
    QVERIFY(storedLabels(MassGroup).isEmpty());

    Graphora::setSettingsWriter(
        [&writes](QSettings &settings, const Graphora::SettingsWrite &write) {
            ++writes;
            write(settings);
            settings.sync();
            return true;
        });
    CustomScaleSettings store(CustomScale::MassScale, nullptr);
    store.add(1, 100, 1e-10, 1e-6, NoRightLower, NoRightUpper);
    // One refused write from above and one carried out here: an addition asks the writer once.
    QCOMPARE(writes, 2);
    QCOMPARE(storedLabels(MassGroup), QStringList {QStringLiteral("X[1, 100] Y[1.00e-10, 1.00e-06]")});
}

// The dialog writes mass bounds with two decimals. Zero on a y axis is prefilled as 0.00e+00,
// unlike in the stored labels, where it is 0.00. The pair for no right axis disables that group
// and leaves its edits empty instead of showing the two extreme numbers.
void TestCustomScales::dialogPrefill()
{
    CustomScaleDialog mass(CustomScale::MassScale, 1, 100, 0, 5, NoRightLower, NoRightUpper);
    QCOMPARE(mass.windowTitle(), QStringLiteral("Custom Scale"));
    QCOMPARE(edit(&mass, "xAxisLowerEdit")->text(), QStringLiteral("1.00"));
    QCOMPARE(edit(&mass, "xAxisUpperEdit")->text(), QStringLiteral("100.00"));
    QCOMPARE(edit(&mass, "yAxisLowerEdit")->text(), QStringLiteral("0.00e+00"));
    QCOMPARE(edit(&mass, "yAxisUpperEdit")->text(), QStringLiteral("5.00"));
    QCOMPARE(mass.findChild<QGroupBox *>("xAxisGroupBox")->title(), QStringLiteral("X-Axis:"));
    QVERIFY(!mass.findChild<QGroupBox *>("yRightAxisGroupBox")->isEnabled());
    QVERIFY(edit(&mass, "yRightAxisLowerEdit")->text().isEmpty());

    // Time bounds are edited with three digits for the hours: 300 seconds show as 000:05:00 and
    // 90000 as 025:00:00. The getters turn the text back into seconds, as the last two checks
    // show.
    CustomScaleDialog time(CustomScale::TimeScale, 300, 90000, 1e-10, 1e-6, 1e-9, 0.5);
    QCOMPARE(time.findChild<QGroupBox *>("xAxisGroupBox")->title(),
             QStringLiteral("X-Axis: Time (hh:mm:ss)"));
    QCOMPARE(edit(&time, "xAxisLowerEdit")->text(), QStringLiteral("000:05:00"));
    QCOMPARE(edit(&time, "xAxisUpperEdit")->text(), QStringLiteral("025:00:00"));
    QCOMPARE(edit(&time, "yAxisLowerEdit")->text(), QStringLiteral("1.00e-10"));
    QVERIFY(time.findChild<QGroupBox *>("yRightAxisGroupBox")->isEnabled());
    QCOMPARE(edit(&time, "yRightAxisUpperEdit")->text(), QStringLiteral("0.50"));
    QCOMPARE(time.xLower(), 300.0);
    QCOMPARE(time.xUpper(), 90000.0);
}

// The rows fix which message wins when several bounds are wrong. Unreadable numbers come first:
// abc for x with equal y bounds reports x, as the order of the bounds isn't judged until all of
// them parse. Among wrong orders the last axis checked wins, in the sequence x, left y, right y,
// so inverted x and y report y. Equal bounds count as wrong, and so do an empty text and a grouped
// number such as 1,000.
void TestCustomScales::dialogChecks_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("message");
    const QStringList valid = {"1", "100", "0", "1e-6", "1e-9", "1e-7"};
    QTest::newRow("valid") << valid << QString();
    QTest::newRow("unparsable x with equal y")
        << QStringList {"abc", "100", "5", "5", "1", "2"} << "Invalid X-axis lowerbound value";
    QTest::newRow("x upper") << QStringList {"1", "", "0", "1", "1", "2"}
                             << "Invalid X-axis upperbound value";
    QTest::newRow("y lower") << QStringList {"1", "100", "x", "1", "1", "2"}
                             << "Invalid Y-axis lowerbound value";
    QTest::newRow("grouped y upper") << QStringList {"1", "100", "0", "1,000", "1", "2"}
                                     << "Invalid Y-axis upperbound value";
    QTest::newRow("equal y") << QStringList {"1", "100", "5", "5", "1", "2"}
                             << "Invalid Y-axis boudaries. The lowerbound value must be less "
                                "than the upperbound value";
    QTest::newRow("inverted x") << QStringList {"100", "1", "0", "1", "1", "2"}
                                << "Invalid X-axis boudaries. The lowerbound value must be less "
                                   "than the upperbound value";
    QTest::newRow("inverted x and y") << QStringList {"100", "1", "1", "0", "1", "2"}
                                      << "Invalid Y-axis boudaries. The lowerbound value must "
                                         "be less than the upperbound value";
    QTest::newRow("right upper and inverted x")
        << QStringList {"100", "1", "0", "1", "1", "?"} << "Invalid right Y-axis upperbound value";
    QTest::newRow("right lower") << QStringList {"1", "100", "0", "1", "", "2"}
                                 << "Invalid right Y-axis lowerbound value";
    QTest::newRow("inverted right and x")
        << QStringList {"100", "1", "0", "1", "2", "1"}
        << "Invalid right Y-axis boudaries. The lowerbound value must be less than the "
           "upperbound value";
}

void TestCustomScales::dialogChecks()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    // Starts with real right bounds, 1 and 2, so that the right axis group is in use and the rows
    // can test its checks too.
    CustomScaleDialog dialog(CustomScale::MassScale, 1, 10, 1, 2, 1, 2);
    QSignalSpy finished(&dialog, &QDialog::finished);
    setEdits(&dialog, texts);
    click(&dialog, "okButton");
    if (message.isEmpty()) {
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.yUpper(), 1e-6);
        return;
    }
    // One box naming the last problem; the dialog stays open.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().title, QStringLiteral("Error"));
    QCOMPARE(m_messages.first().text, message);
    QCOMPARE(finished.count(), 0);
}

void TestCustomScales::editScaleAppliesAndStores()
{
    TestPlot plot;
    prepare(plot, true);
    QStringList shown;
    // Called by editCustomScale() with the filled dialog. It notes the prefilled texts before
    // overwriting them, and the click on OK sets the result it returns.
    Graphora::setDialogRunner([&shown](QDialog *dialog) {
        for (const char *name : {"xAxisLowerEdit", "xAxisUpperEdit", "yAxisLowerEdit",
                                 "yAxisUpperEdit", "yRightAxisLowerEdit", "yRightAxisUpperEdit"})
            shown.append(edit(dialog, name)->text());
        setEdits(dialog, {"5", "50", "1", "9", "0.25", "0.75"});
        click(dialog, "okButton");
        return dialog->result();
    });
    plot.editCustomScale();
    plot.updateAxes();
    QCOMPARE(shown, QStringList({"0.00", "100.00", "0.00e+00", "10.00", "0.00e+00", "1.00"}));
    QCOMPARE(range(plot, QwtAxis::XBottom), qMakePair(5.0, 50.0));
    QCOMPARE(range(plot, QwtAxis::YLeft), qMakePair(1.0, 9.0));
    QCOMPARE(range(plot, QwtAxis::YRight), qMakePair(0.25, 0.75));
    QCOMPARE(storedLabels(MassGroup), QStringList({"X[5, 50] Y[1.00, 9.00] Y2[0.25, 0.75]"}));
}

void TestCustomScales::editScaleCancelled()
{
    TestPlot plot;
    prepare(plot, true);
    Graphora::setDialogRunner([](QDialog *dialog) {
        setEdits(dialog, {"5", "50", "1", "9", "0.25", "0.75"});
        // The edits hold valid new bounds at this point, so unchanged axes and an empty list are
        // due to the cancelling alone.
        click(dialog, "cancelButton");
        return dialog->result();
    });
    plot.editCustomScale();
    plot.updateAxes();
    QCOMPARE(range(plot, QwtAxis::XBottom), qMakePair(0.0, 100.0));
    QCOMPARE(range(plot, QwtAxis::YRight), qMakePair(0.0, 1.0));
    QVERIFY(storedLabels(MassGroup).isEmpty());
}

void TestCustomScales::editScaleRefusedStays()
{
    TestPlot plot;
    prepare(plot, false);
    bool stayed = false;
    Graphora::setDialogRunner([&stayed](QDialog *dialog) {
        QSignalSpy finished(dialog, &QDialog::finished);
        setEdits(dialog, {"abc", "50", "5", "5"});
        click(dialog, "okButton");
        stayed = finished.isEmpty();
        // The refused dialog is still open and has no result yet, so the runner answers like a
        // user who then gives up.
        return int(QDialog::Rejected);
    });
    plot.editCustomScale();
    QVERIFY(stayed);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text, QStringLiteral("Invalid X-axis lowerbound value"));
    QCOMPARE(range(plot, QwtAxis::XBottom), qMakePair(0.0, 100.0));
}

void TestCustomScales::editScaleWithoutRightAxis()
{
    TestPlot plot;
    prepare(plot, false);
    // Starts as true, so the check below also fails if the runner is never called.
    bool rightEnabled = true;
    Graphora::setDialogRunner([&rightEnabled](QDialog *dialog) {
        rightEnabled = dialog->findChild<QGroupBox *>("yRightAxisGroupBox")->isEnabled();
        setEdits(dialog, {"5", "50", "1", "9"});
        click(dialog, "okButton");
        return dialog->result();
    });
    plot.editCustomScale();
    QVERIFY(!rightEnabled);
    QSettings settings;
    settings.beginGroup(MassGroup + QStringLiteral("/1"));
    QCOMPARE(settings.value("ScaleName").toString(), QStringLiteral("X[5, 50] Y[1.00, 9.00]"));
    QCOMPARE(settings.value("YRightLower").toDouble(), 0.0);
    QCOMPARE(settings.value("YRightUpper").toDouble(), 0.0);
}

void TestCustomScales::menuListsAndApplies()
{
    CustomScaleSettings store(CustomScale::MassScale, nullptr);
    store.add(2, 20, 0, 2, NoRightLower, NoRightUpper);
    store.add(3, 30, 0, 3, 0.5, 0.6);

    TestPlot plot;
    prepare(plot, true);
    QMenu menu;
    plot.loadCustomScaleMenu(menu);
    const QList<QAction *> actions = menu.actions();
    // A separator and the two saved scales, newest first. The separator sets them off from
    // whatever the menu held before.
    QCOMPARE(actions.size(), 3);
    QVERIFY(actions.at(0)->isSeparator());
    QCOMPARE(actions.at(1)->text(), QStringLiteral("X[3, 30] Y[0.00, 3.00] Y2[0.50, 0.60]"));
    QCOMPARE(actions.at(2)->text(), QStringLiteral("X[2, 20] Y[0.00, 2.00]"));

    actions.at(1)->trigger();
    plot.updateAxes();
    QCOMPARE(range(plot, QwtAxis::XBottom), qMakePair(3.0, 30.0));
    QCOMPARE(range(plot, QwtAxis::YRight), qMakePair(0.5, 0.6));

    // Saved without a right axis: the visible right axis stays as it is.
    actions.at(2)->trigger();
    plot.updateAxes();
    QCOMPARE(range(plot, QwtAxis::XBottom), qMakePair(2.0, 20.0));
    QCOMPARE(range(plot, QwtAxis::YLeft), qMakePair(0.0, 2.0));
    QCOMPARE(range(plot, QwtAxis::YRight), qMakePair(0.5, 0.6));

    // A plot of time scales offers none of them.
    TestPlot timePlot;
    // The type decides which stored list the menu shows, so it is set before loading. The scales
    // saved above belong to the mass list, which leaves just the separator here.
    timePlot.setTimeScaleType();
    QMenu timeMenu;
    timePlot.loadCustomScaleMenu(timeMenu);
    QCOMPARE(timeMenu.actions().size(), 1);
}

QTEST_MAIN(TestCustomScales)
#include "tst_customscales.moc"
