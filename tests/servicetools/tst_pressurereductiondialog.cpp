/*
 * Opens the dialog with a given switch and factor, works it through its widgets and reads the
 * outcome from its getters. One test checks the text shown for a factor and the value read back
 * under several locales; the other types into the field and expects OK either to close the dialog
 * or to raise a message and leave it open. The default locale and the confirmation hook are global
 * to the process, so both are reset after each test.
 */
#include "foundation/Prompts.h"
#include "servicetools/PressureReductionDialog.h"

#include "ServiceShots.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The pressure-reduction dialog: the factor in the program's number locale
// there and back, the switch, and the factors OK refuses.
class TestPressureReductionDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void factorRoundTrip_data();
    void factorRoundTrip();
    void typing_data();
    void typing();

private:
    // Texts of the confirmation boxes raised in the current row, filled by the hook that typing()
    // installs.
    QStringList m_messages;
};

namespace {

// Looks the field up by object name and doesn't check the result, so renaming the widget crashes
// the test.
QLineEdit *factorEdit(PressureReductionDialog &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("scalingFactorLineEdit"));
}

void pressOk(PressureReductionDialog &dialog)
{
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

} // namespace

void TestPressureReductionDialog::cleanup()
{
    // Without this the last locale of factorRoundTrip() would carry over into typing(), whose rows
    // use a decimal point.
    QLocale::setDefault(QLocale::c());
    // The hook installed by typing() refers to this object, so it is dropped here even when a
    // check failed halfway.
    Prompts::setConfirmationBox({});
    m_messages.clear();
}

void TestPressureReductionDialog::factorRoundTrip_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("shown");
    QTest::newRow("thousand without group separator") << "en_US" << true << 1000.0 << "1000";
    QTest::newRow("thousand, decimal comma locale") << "de_DE" << false << 1000.0 << "1000";
    QTest::newRow("decimal comma") << "de_DE" << true << 0.5 << "0,5";
    QTest::newRow("six significant digits") << "en_US" << true << 1.23456789 << "1.23457";
    QTest::newRow("very small") << "en_US" << false << 2.5e-7 << "2.5e-07";
}

void TestPressureReductionDialog::factorRoundTrip()
{
    QFETCH(QString, locale);
    QFETCH(bool, enabled);
    QFETCH(double, factor);
    QFETCH(QString, shown);
    // Set before the dialog is built, because its number text is checked as soon as it is shown.
    QLocale::setDefault(QLocale(locale));
    PressureReductionDialog dialog(enabled, factor);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QCOMPARE(factorEdit(dialog)->text(), shown);
    QCOMPARE(dialog.findChild<QCheckBox *>(QStringLiteral("enablePRCheckBox"))->isChecked(),
             enabled);
    if (factor == 0.5)
        keepShot(&dialog, QStringLiteral("pressure-reduction"));
    pressOk(dialog);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Accepted));
    QCOMPARE(dialog.isScalingEnabled(), enabled);
    // Compared with the shown text and not with the factor passed in: 1.23456789 is shown as
    // 1.23457 and comes back as 1.23457.
    QCOMPARE(dialog.scalingFactor(), QLocale(locale).toDouble(shown));
}

void TestPressureReductionDialog::typing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("factor");
    // An empty field counts as the neutral factor 1, not as an error.
    QTest::newRow("emptied") << ""
                             << "" << true << 1.0;
    // The keys arrive one by one: the minus is dropped and the 3 is kept.
    QTest::newRow("no minus sign") << "-3"
                                   << "3" << true << 3.0;
    // Zero would scale all pressure data to nothing.
    QTest::newRow("zero refused") << "0"
                                  << "0" << false << 0.0;
    QTest::newRow("zero in decimals refused") << "0.000"
                                              << "0.000" << false << 0.0;
    QTest::newRow("incomplete exponent reads as no number") << "1e"
                                                            << "1e" << true << 1.0;
}

void TestPressureReductionDialog::typing()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, accepted);
    QFETCH(double, factor);
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        m_messages << box.text;
        return true;
    });
    // Starts from 2.0, which no row expects, so a factor left unchanged would be noticed.
    PressureReductionDialog dialog(true, 2.0);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    factorEdit(dialog)->clear();
    // Typed key by key, because setText() bypasses a line edit's validator.
    QTest::keyClicks(factorEdit(dialog), typed);
    QCOMPARE(factorEdit(dialog)->text(), kept);
    pressOk(dialog);
    // Read in the refused rows too, where the dialog is still open and gives 0.
    QCOMPARE(dialog.scalingFactor(), factor);
    QCOMPARE(finished.size(), accepted ? 1 : 0);
    QCOMPARE(dialog.isVisible(), !accepted);
    if (accepted) {
        QVERIFY(m_messages.isEmpty());
        return;
    }
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QStringLiteral("greater than 0")),
             qPrintable(m_messages.first()));
    // Mended, the same dialog takes it.
    factorEdit(dialog)->setText(QStringLiteral("0.25"));
    pressOk(dialog);
    // The refused OK left the count at 0, so this 1 comes from the second press alone.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dialog.scalingFactor(), 0.25);
}

QTEST_MAIN(TestPressureReductionDialog)
#include "tst_pressurereductiondialog.moc"
