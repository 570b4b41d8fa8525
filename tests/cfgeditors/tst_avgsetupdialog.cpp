/*
 * Puts the averaging question into a given state, lets it be clicked, and compares what its
 * getters report with what its widgets show. Each row of choice() calls the setters or leaves them
 * out, clicks radio buttons in the listed order and checks the result, finding the widgets by
 * object name. okAndCancel() runs the dialog modally, so the click that ends it has to be queued
 * before exec() blocks. Functions are numbered -1 for none, 0 for linear and 1 for exponential
 * throughout.
 */
#include "cfgeditors/AvgSetupDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

// The averaging question: its start state, the row that follows the chosen
// function, presets out of range and the two answers.
class TestAvgSetupDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data();
    void choice();
    void okAndCancel_data();
    void okAndCancel();
};

namespace {
// Tells choice() to leave a setter uncalled, which is a different case from calling it with a
// value the dialog doesn't take.
constexpr int NoPreset = -1000;

// A missing widget ends the whole test program through qFatal, so callers use the result without a
// null check.
template<typename Widget> Widget *child(const QDialog &dialog, const char *name)
{
    auto *widget = dialog.findChild<Widget *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}
} // namespace

void TestAvgSetupDialog::choice_data()
{
    QTest::addColumn<int>("presetFunction");
    QTest::addColumn<int>("presetN");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("rowEnabled");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("scansShown");

    QTest::newRow("fresh") << NoPreset << NoPreset << QStringList() << -1 << 3 << false
                           << "Average over" << true;
    QTest::newRow("exponential chosen")
        << NoPreset << NoPreset << QStringList{"exponentialButton"} << 1 << 3 << true << "Depth"
        << false;
    QTest::newRow("linear after exponential")
        << NoPreset << NoPreset << QStringList{"exponentialButton", "linearButton"} << 0 << 3
        << true << "Average over" << true;
    QTest::newRow("none after linear")
        << NoPreset << NoPreset << QStringList{"linearButton", "noneButton"} << -1 << 3 << false
        << "Average over" << true;
    QTest::newRow("preset exponential") << 1 << 40 << QStringList() << 1 << 40 << true << "Depth"
                                        << false;
    // An unknown function falls back to none, so the count row stays off.
    QTest::newRow("preset no such function")
        << 7 << 3 << QStringList() << -1 << 3 << false << "Average over" << true;
    // This row and the next pin the count's range to 2 to 999: 1000 is cut to 999 and 1 is raised
    // to 2.
    QTest::newRow("preset count above range")
        << 0 << 1000 << QStringList() << 0 << 999 << true << "Average over" << true;
    QTest::newRow("preset count below range")
        << 0 << 1 << QStringList() << 0 << 2 << true << "Average over" << true;
}

void TestAvgSetupDialog::choice()
{
    QFETCH(int, presetFunction);
    QFETCH(int, presetN);
    QFETCH(QStringList, clicks);

    AvgSetupDialog dialog(nullptr);
    // Presets come before the clicks, so a row can combine both.
    if (presetFunction != NoPreset)
        dialog.setAveragingFunction(presetFunction);
    if (presetN != NoPreset)
        dialog.setAveragingNScan(presetN);
    for (const QString &name : clicks)
        QTest::mouseClick(child<QRadioButton>(dialog, name.toLatin1().constData()),
                          Qt::LeftButton);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Average Setup"));
    QFETCH(int, function);
    QCOMPARE(dialog.averagingFunction(), function);
    QFETCH(int, n);
    QCOMPARE(dialog.averagingNScan(), n);
    QCOMPARE(child<QSpinBox>(dialog, "countBox")->value(), n);
    QFETCH(bool, rowEnabled);
    QCOMPARE(child<QWidget>(dialog, "scanRow")->isEnabled(), rowEnabled);
    QFETCH(QString, label);
    QCOMPARE(child<QLabel>(dialog, "countLabel")->text(), label);
    QFETCH(bool, scansShown);
    // isHidden() asks for the label's own state. The dialog isn't shown here, so isVisible() would
    // be false whatever the chosen function.
    QCOMPARE(!child<QLabel>(dialog, "scansLabel")->isHidden(), scansShown);
    QCOMPARE(child<QLabel>(dialog, "scansLabel")->text(), QStringLiteral("scans"));
}

void TestAvgSetupDialog::okAndCancel_data()
{
    QTest::addColumn<QDialogButtonBox::StandardButton>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << QDialogButtonBox::Ok << int(QDialog::Accepted);
    QTest::newRow("Cancel") << QDialogButtonBox::Cancel << int(QDialog::Rejected);
}

void TestAvgSetupDialog::okAndCancel()
{
    QFETCH(QDialogButtonBox::StandardButton, button);
    QFETCH(int, result);

    AvgSetupDialog dialog(nullptr);
    dialog.setAveragingFunction(0);
    dialog.setAveragingNScan(12);
    int answer = -1;
    // A timer of 0 ms fires once exec() has its event loop running. Clicking before exec() would
    // close a dialog that isn't open yet, and the line after exec() is reached when the dialog has
    // closed.
    QTimer::singleShot(0, &dialog, [&] {
        auto *box = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        box->button(button)->click();
    });
    answer = dialog.exec();
    QCOMPARE(answer, result);
    // The answer stays readable after the dialog closed either way.
    QCOMPARE(dialog.averagingFunction(), 0);
    QCOMPARE(dialog.averagingNScan(), 12);
}

QTEST_MAIN(TestAvgSetupDialog)
#include "tst_avgsetupdialog.moc"
