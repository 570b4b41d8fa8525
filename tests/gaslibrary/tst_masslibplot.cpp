#include "GasLibViewFixtures.h"
#include "MassLibDataManager.h"
#include "MassLibPlot.h"
#include "common/DialogHelpTopic.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "scanplots/PlotTitleLength.h"

#include "ColorUtility.h"
#include "DialogHooks.h"
#include "PlotDefaults.h"
#include "PlotSettingsDialog.h"
#include "TitleLength.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_multi_barchart.h>
#include <qwt_text_label.h>

using Fragments = QList<QPair<int, double>>;
using Checks = QList<QPair<int, double>>; // mass and expected bar value

namespace {

// Pads on the left to 25 characters. rightJustified does not truncate by default, so a longer text
// stays whole and widens its column.
QString field(const QString &text)
{
    return text.rightJustified(25);
}

// One exported line: each text with its comma in 25 characters, the last
// comma dropped.
QString row(const QStringList &texts)
{
    // For {"10", "0"} this gives 22 blanks and "10,", then 23 blanks and "0,"; without the last
    // comma the line has 49 characters.
    QString line;
    for (const QString &text : texts)
        line += field(text + QLatin1Char(','));
    line.chop(1);
    return line;
}

// The value of the one gas at a mass, NaN when the mass has no sample.
double barAt(const MassLibDataManager &data, int mass)
{
    // Reads index 0 of the set, so with several gases this is the bar of the first one listed.
    for (const QwtSetSample &sample : *data.samples()) {
        if (int(sample.value) == mass)
            return sample.set.value(0, qQNaN());
    }
    // NaN fails any comparison, so in bars() a missing mass cannot pass for a bar of height zero.
    return qQNaN();
}

// One value for each way the export writes a number: 0.0 comes out as "0", 1.0 as "1.0000e+00" and
// 1e-18 as "1e-18".
QList<QwtSetSample> threeMasses()
{
    return {QwtSetSample(10, {0.0}), QwtSetSample(11, {1.0}), QwtSetSample(12, {1e-18})};
}

} // namespace

// Qt Test runs the private slots as test cases in the order declared; a slot ending in _data
// supplies the rows for the slot of the same name and is not a test itself.
class TestMassLibPlot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bars_data();
    void bars();
    void speciesListsStayParallel();
    void colourChain();
    void settersWithCurrentValueKeepBars();

    void titles();
    void longNamesShowCutShort_data();
    void longNamesShowCutShort();
    void logScaleRequest();
    void markerLabel();
    void textExport_data();
    void textExport();
    void emptyChart();
    void followsThePreferences();
    void dialogHelp_data();
    void dialogHelp();
    void screenshot();
};

void TestMassLibPlot::bars_data()
{
    // The values streamed into each row must follow this order and these types, and bars() fetches
    // them by these names.
    QTest::addColumn<Fragments>("fragments");
    QTest::addColumn<double>("senFactor");
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("logScale");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<Checks>("checks");

    const Fragments air {{14, 0.1}, {16, 0.05}, {28, 1.0}, {32, 0.3}};
    // The axis runs between the tens around the outer fragments: 14 goes down to 10 and 32 up to
    // 40. Masses inside the range without a fragment still get a bar, of value 0.
    QTest::newRow("normalized 14-32 gives 10-40")
        << air << 1.0 << 0 << false << 10 << 40
        << Checks {{14, 0.1}, {15, 0.0}, {28, 1.0}, {32, 0.3}, {40, 0.0}};
    // The ten below 2 would be 0, but the range starts at mass 1.
    QTest::newRow("2-44 gives 1-50") << Fragments {{2, 1.0}, {44, 0.5}} << 1.0 << 0 << false << 1
                                     << 50 << Checks {{1, 0.0}, {2, 1.0}, {44, 0.5}};
    QTest::newRow("12-46 gives 10-50") << Fragments {{12, 0.1}, {46, 1.0}} << 1.0 << 0 << false
                                       << 10 << 50 << Checks {{12, 0.1}, {46, 1.0}};
    // With option 1 an intensity is multiplied by the reference pressure of 9e-6: 0.25 gives
    // 2.25e-6.
    QTest::newRow("reference pressure")
        << Fragments {{14, 0.25}, {28, 1.0}} << 1.0 << 1 << false << 10 << 30
        << Checks {{28, 9e-6}, {14, 2.25e-6}, {20, 0.0}};
    // The sensitivity factor multiplies the pressure as well: 1.0 * 9e-6 * 2 = 1.8e-5, and a
    // quarter of that is 4.5e-6.
    QTest::newRow("reference pressure times sensitivity")
        << Fragments {{14, 0.25}, {28, 1.0}} << 2.0 << 1 << false << 10 << 30
        << Checks {{28, 1.8e-5}, {14, 4.5e-6}};
    // A log axis cannot show zero, so values under 1e-18 are raised to it: both the tiny fragment
    // at 14 and the absent one at 15.
    QTest::newRow("log floor normalized")
        << Fragments {{14, 1e-20}, {28, 1.0}} << 1.0 << 0 << true << 10 << 30
        << Checks {{14, 1e-18}, {15, 1e-18}, {28, 1.0}};
    // The floor applies after the conversion to pressure: 1e-15 is above it, but 1e-15 * 9e-6 =
    // 9e-21 is below and becomes 1e-18.
    QTest::newRow("log floor pressure")
        << Fragments {{14, 1e-15}, {28, 1.0}} << 1.0 << 1 << true << 10 << 30
        << Checks {{14, 1e-18}, {20, 1e-18}, {28, 9e-6}};
    // On a linear axis the lower limit is 0 instead of 1e-18, so -0.5 becomes 0.
    QTest::newRow("no negative bar on a linear axis")
        << Fragments {{14, -0.5}, {28, 1.0}} << 1.0 << 0 << false << 10 << 30
        << Checks {{14, 0.0}, {28, 1.0}};
    // Option 2 is neither of the two known ones; the intensities are then ignored, and even the
    // full peak at 28 ends at the floor.
    QTest::newRow("unknown option gives the floor")
        << Fragments {{14, 0.5}, {28, 1.0}} << 1.0 << 2 << true << 10 << 30
        << Checks {{14, 1e-18}, {28, 1e-18}};
}

void TestMassLibPlot::bars()
{
    QFETCH(Fragments, fragments);
    QFETCH(double, senFactor);
    QFETCH(int, option);
    QFETCH(bool, logScale);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(Checks, checks);

    // The manager lists gases by pointer, so the gas is declared first and thereby outlives it.
    MassData gas = makeGas(QStringLiteral("Gas"), fragments, 0.0, QString(), senFactor);
    MassLibDataManager data;
    // Option and scale are set before the gas is added, so the bars are built with them from the
    // start.
    data.setDisplayOption(option);
    data.setLogScale(logScale);
    data.addSpecies(&gas);

    // One sample per whole mass, both ends included: 10 to 40 makes 31.
    QCOMPARE(data.samples()->size(), last - first + 1);
    QCOMPARE(int(data.samples()->first().value), first);
    QCOMPARE(int(data.samples()->last().value), last);
    for (const auto &[mass, expected] : checks) {
        const double value = barAt(data, mass);
        // The tolerance is relative, because the values reach from 1e-18 to 1. Where 0 is expected
        // it shrinks to nothing, so the bar must be exactly 0.
        QVERIFY2(
            qAbs(value - expected) <= qAbs(expected) * 1e-12,
            qPrintable(
                QStringLiteral("mass %1: %2, expected %3").arg(mass).arg(value).arg(expected)));
    }
}

void TestMassLibPlot::speciesListsStayParallel()
{
    MassData empty = makeGas(QStringLiteral("<b>Empty</b>"), {});
    MassData n2 = makeGas(QStringLiteral("N2"), {{14, 0.1}, {28, 1.0}});
    MassLibDataManager data;
    QVERIFY(data.samples()->isEmpty());

    // A gas without fragments gets no bars but a colour and a title, so
    // that a plot handed the three lists finds one colour per bar.
    data.addSpecies(&empty);
    QCOMPARE(data.species().size(), 1);
    QVERIFY(data.samples()->isEmpty());
    QCOMPARE(data.colors().size(), 1);
    QCOMPARE(data.labels().size(), 1);
    // Names are plain text, never rich text.
    QCOMPARE(data.labels().first(), QwtText(QStringLiteral("<b>Empty</b>"), QwtText::PlainText));
    // Built with the default format, the same string is recognised as markup and gets the rich
    // text engine, which makes the two QwtText objects unequal. This shows that the comparison
    // above really tests the format.
    QVERIFY(data.labels().first() != QwtText(QStringLiteral("<b>Empty</b>")));

    data.addSpecies(&n2);
    data.addSpecies(&n2); // a repeat changes nothing
    QCOMPARE(data.species().size(), 2);
    QCOMPARE(data.colors().size(), 2);
    // The gas without fragments has a place in each sample's set too, which keeps the index of a
    // bar equal to the index of its colour and title.
    QCOMPARE(data.samples()->first().set.size(), 2);
    MassLibPlot plot;
    plot.updateMultiBarChart(data.samples(), data.colors(), data.labels());
    QCOMPARE(plot.barChart()->barTitles().size(), 2);

    data.removeSpecies(&empty);
    QCOMPARE(data.species(), QList<MassData *> {&n2});
    QCOMPARE(data.labels().first().text(), QStringLiteral("N2"));
    // Removing a gas takes its place out of the sets as well, so N2 moves from index 1 to index 0.
    QCOMPARE(data.samples()->first().set.size(), 1);
    data.removeSpecies(&empty); // not listed any more
    QCOMPARE(data.colors().size(), 1);

    data.clear();
    QVERIFY(data.species().isEmpty());
    QVERIFY(data.samples()->isEmpty());
    QVERIFY(data.colors().isEmpty());
    QVERIFY(data.labels().isEmpty());
}

// A gas added without a colour gets the chart's default if it is first, and the complement of that
// default if it is second. A colour passed to addSpecies is taken as it is.
void TestMassLibPlot::colourChain()
{
    MassData a = makeGas(QStringLiteral("A"), {{28, 1.0}});
    MassData b = makeGas(QStringLiteral("B"), {{32, 1.0}});
    MassData c = makeGas(QStringLiteral("C"), {{40, 1.0}});
    MassLibDataManager data;
    data.addSpecies(&a);
    data.addSpecies(&b);
    data.addSpecies(&c, Qt::magenta);
    QCOMPARE(data.colors().at(0), PlotDefault::ChartColor);
    QCOMPARE(data.colors().at(1), ColorUtility::getComplementColor(PlotDefault::ChartColor));
    QCOMPARE(data.colors().at(2), QColor(Qt::magenta));
}

void TestMassLibPlot::settersWithCurrentValueKeepBars()
{
    MassData gas = makeGas(QStringLiteral("Gas"), {{28, 1.0}});
    MassLibDataManager data;
    data.addSpecies(&gas);
    QCOMPARE(data.referencePressure(), 9e-6);
    // Changing the gas behind the manager's back makes a rebuild visible: the bar stays at 1.0
    // until the manager computes it again.
    gas.setFragmentIntensity(28, 0.5); // the manager learns of it only by a rebuild

    data.setDisplayOption(MassLibDataManager::Normalized);
    data.setLogScale(false);
    data.setReferencePressure(9e-6);
    // The old value shows that none of the three setters rebuilt the bars, since each was given
    // the value already in force.
    QCOMPARE(barAt(data, 28), 1.0);

    data.setReferencePressure(1e-5); // another value rebuilds (in option 0 too)
    QCOMPARE(barAt(data, 28), 0.5);
    gas.setFragmentIntensity(28, 0.25);
    data.setReferencePressure(qQNaN()); // NaN always counts as a change
    // The NaN pressure does not reach the bar, because the normalized option does not use the
    // pressure.
    QCOMPARE(barAt(data, 28), 0.25);
}

void TestMassLibPlot::titles()
{
    MassLibPlot plot;
    QCOMPARE(plot.rtti(), 350);
    QCOMPARE(plot.plotName(), QStringLiteral("GasLibrary"));
    QCOMPARE(plot.title().text(), QStringLiteral("Mass Spectrum"));
    QCOMPARE(plot.axisTitle(QwtAxis::XBottom).text(), QStringLiteral("Mass (AMU)"));
    QCOMPARE(plot.axisTitle(QwtAxis::YLeft).text(), QStringLiteral("Relative Intensity"));
    QVERIFY(plot.defaultAxisTitle(QwtAxis::YRight).text().isEmpty());

    plot.setDisplayOption(1);
    QCOMPARE(plot.axisTitle(QwtAxis::YLeft).text(), QStringLiteral("Intensity (Torr)"));
    // An unknown option is ignored: the plot keeps option 1 and its axis title. The manager
    // differs here, as it accepts the option and draws bars at the floor.
    plot.setDisplayOption(2);
    QCOMPARE(plot.displayOption(), 1);
    QCOMPARE(plot.axisTitle(QwtAxis::YLeft).text(), QStringLiteral("Intensity (Torr)"));
    plot.setDisplayOption(0);
    QCOMPARE(plot.axisTitle(QwtAxis::YLeft).text(), QStringLiteral("Relative Intensity"));

    plot.setTitleText(QStringLiteral("Argon"));
    QCOMPARE(plot.title().text(), QStringLiteral("Argon"));
    // An empty title does not blank the plot but brings the default title back, just as resetTitle
    // does.
    plot.setTitleText(QString());
    QCOMPARE(plot.title().text(), QStringLiteral("Mass Spectrum"));
    plot.setTitleText(QwtText(QStringLiteral("Neon")));
    QCOMPARE(plot.title().text(), QStringLiteral("Neon"));
    plot.resetTitle();
    QCOMPARE(plot.titleText(), QStringLiteral("Mass Spectrum"));

    // A name with markup is shown with its markup.
    const QString marked = QStringLiteral("<b>N2</b>");
    plot.setTitleText(marked);
    const QFont font = plot.title().font();
    // Text drawn with its tags is wider than the bold "N2" that rich text would give, so the
    // measured size tells which way the title is drawn. Both sides use the same font to be
    // comparable.
    QCOMPARE(plot.title().textSize(font), QwtText(marked, QwtText::PlainText).textSize(font));
    QVERIFY(plot.title().textSize(font) != QwtText(marked, QwtText::RichText).textSize(font));
}

// A gas name of any length takes one line of the title, which shows its
// beginning, cut short; the tool tip, Plot Settings and the text export have
// it whole.
void TestMassLibPlot::longNamesShowCutShort_data()
{
    QTest::addColumn<QString>("name");
    // 22 repeats of 14 characters make 308, cut to 300.
    QTest::newRow("300 characters in words")
        << QStringLiteral("Long gas name ").repeated(22).left(300);
    // 4 + 32,763 characters, with no place for a line break of its own.
    QTest::newRow("32,767 characters without a blank")
        << QStringLiteral("Huge") + QString(32763, QLatin1Char('X'));
}

void TestMassLibPlot::longNamesShowCutShort()
{
    QFETCH(QString, name);
    // Installs the rule that shortens titles. It applies beyond this plot, so the last line of the
    // test sets an empty rule again.
    PlotTitleLength::install();
    MassLibPlot plot;
    // Room for a line of the longest title shown, in the title's font.
    const QFontMetrics metrics(plot.title().font());
    plot.resize(
        metrics.horizontalAdvance(QString(PlotTitleLength::maxCharacters, QLatin1Char('W'))) + 100,
        400);
    // A short title gives the canvas height to compare with. A title that needed a second line
    // would take its height from the canvas.
    plot.setTitleText(QStringLiteral("Argon"));
    plot.updateLayout();
    const int canvasHeight = plot.canvas()->height();

    plot.setTitleText(name);
    plot.updateLayout();
    QCOMPARE(plot.canvas()->height(), canvasHeight);
    // Without the zero-width spaces where a narrower title may break it.
    const QString shown = plot.title().text().remove(QChar(0x200B));
    QVERIFY2(shown.size() < 40 && shown.startsWith(name.left(20)), qPrintable(shown));
    QVERIFY(plot.titleLabel()->toolTip().startsWith(name.left(40)));
    // Where the plot is narrower than that line, the title wraps it: no line
    // is wider than the plot, which would show the line's middle.
    const int narrow = metrics.horizontalAdvance(shown) / 2;
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, narrow, 10000), Qt::TextWordWrap,
                                               plot.title().text());
    QVERIFY2(wrapped.width() <= narrow,
             qPrintable(QStringLiteral("%1 px in %2 px").arg(wrapped.width()).arg(narrow)));

    QString offered;
    // Runs in place of the dialog: it notes the title offered for editing and accepts at once, so
    // the plot takes the settings back as if the user had pressed OK.
    Graphora::setDialogRunner([&offered](QDialog *dialog) {
        offered = qobject_cast<PlotSettingsDialog *>(dialog)->plotTitle().text();
        return int(QDialog::Accepted);
    });
    QMetaObject::invokeMethod(&plot, "editPlotSetting");
    // The runner refers to a local variable and must not stay installed after this test.
    Graphora::setDialogRunner({});
    QCOMPARE(offered, name);
    // Accepting the whole name must not bring it into the plot at full length; it is cut to the
    // same text again.
    QCOMPARE(plot.title().text().remove(QChar(0x200B)), shown);
    QList<QwtSetSample> samples = threeMasses();
    plot.updateMultiBarChart(&samples, {Qt::red}, {QwtText(name)});
    QVERIFY(plot.textData().contains(name + QStringLiteral(" Fragments")));
    Graphora::setTitleLengthRule({}, {});
}

void TestMassLibPlot::logScaleRequest()
{
    MassLibPlot plot;
    // The action exists only while the menu entry is switched on, so finding the child by name
    // tells whether the entry is there.
    QVERIFY(!plot.findChild<QAction *>(QStringLiteral("logScaleAct")));
    plot.setLogScaleMenuVisible(true);
    QAction *logAction = plot.findChild<QAction *>(QStringLiteral("logScaleAct"));
    QVERIFY(logAction);
    QCOMPARE(logAction->text(), QStringLiteral("Enable Log Scale"));

    QStringList events;
    connect(&plot, &MassLibPlot::dataRequested, this,
            [&events](bool on) { events << QStringLiteral("data %1").arg(on); });
    connect(&plot, &VoidPlot::logScaleToggled, this,
            [&events](bool on) { events << QStringLiteral("axis %1").arg(on); });
    logAction->trigger();
    logAction->trigger();
    // The request for data comes before the axis changes, both on and off. A listener can thus
    // supply bars raised to the log floor before the axis needs them.
    QCOMPARE(events, QStringList({"data 1", "axis 1", "data 0", "axis 0"}));

    plot.setLogScaleMenuVisible(false);
    QVERIFY(!plot.findChild<QAction *>(QStringLiteral("logScaleAct")));
}

void TestMassLibPlot::markerLabel()
{
    MassLibPlot plot;
    QCOMPARE(plot.axisValueText(QwtAxis::XBottom, 28.0), QStringLiteral("Mass: 28"));
    // The mass is rounded to the nearest whole number; plain truncation would give 27.
    QCOMPARE(plot.axisValueText(QwtAxis::XBottom, 27.6), QStringLiteral("Mass: 28"));
}

void TestMassLibPlot::textExport_data()
{
    QTest::addColumn<int>("option");
    // Lines expected between the section heading and the table: none for normalized bars, the
    // pressure and a blank line for option 1.
    QTest::addColumn<QStringList>("middle");
    QTest::newRow("normalized") << 0 << QStringList();
    QTest::newRow("reference pressure")
        << 1 << QStringList({"Reference Partial Pressure, 9.0000e-06 Torr", ""});
}

void TestMassLibPlot::textExport()
{
    QFETCH(int, option);
    QFETCH(QStringList, middle);

    MassLibPlot plot;
    plot.setDisplayOption(option);
    plot.setTitleText(QStringLiteral("Argon"));
    QList<QwtSetSample> samples = threeMasses();
    plot.updateMultiBarChart(&samples, {Qt::red}, {QwtText(QStringLiteral("Argon"))});

    const QString yTitle = option == 1 ? "Intensity (Torr)" : "Relative Intensity";
    QStringList expected = textFileHeader();
    expected << ""
             << "GAS LIBRARY"
             << ""
             << "";
    expected << middle;
    expected << "Argon Fragments"
             << "---------------"
             << "";
    // The last column title has no comma to drop, so it fills all 25 characters and ends one place
    // to the right of the values below.
    expected << field("Mass (AMU),") + field(yTitle);
    expected << row({"10", "0"}) << row({"11", "1.0000e+00"}) << row({"12", "1e-18"});
    const QStringList lines = plot.textData();
    // The header's time stamp may tick between the two calls.
    QCOMPARE(lines.mid(2), expected.mid(2));
    QCOMPARE(lines.at(0), expected.at(0));

    // The clipboard takes the lines with CR LF.
    plot.copyTextDataToClipboard();
    const QString copied = QGuiApplication::clipboard()->text();
    // The text ends with the last value, without a closing line break.
    QVERIFY(copied.endsWith(row({"12", "1e-18"})));
    QCOMPARE(copied.split(QStringLiteral("\r\n")).mid(2), expected.mid(2));

    // The file gets the same lines through the view-file writer's dialog.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    // Stands in for the save dialog and answers with the path; the path is captured by value, so
    // the function does not depend on the local variable.
    Prompts::setSaveFileDialog([path](QWidget *, const QString &, const QString &, const QString &,
                                      QString *) { return path; });
    plot.exportTextDataToFile();
    Prompts::setSaveFileDialog({});
    QFile file(path);
    // Text mode turns CR LF into LF on reading, so splitting at LF works with either line end.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList written = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Compares just as many lines as expected, since a line break at the end of the file adds an
    // empty string to the split list.
    QCOMPARE(written.mid(2, expected.size() - 2), expected.mid(2));
}

void TestMassLibPlot::emptyChart()
{
    MassLibPlot plot;
    plot.setDisplayOption(1);
    QStringList expected = textFileHeader();
    expected << ""
             << "GAS LIBRARY"
             << ""
             << "";
    QCOMPARE(plot.textData().mid(2), expected.mid(2));
    // Two header lines and the four lines of the heading. With no samples the pressure line is
    // missing too, although option 1 is set.
    QCOMPARE(plot.textData().size(), 6);

    bool asked = false;
    // Only notes that it was called. Without data the export must stop before it asks for a file
    // name.
    Prompts::setSaveFileDialog(
        [&asked](QWidget *, const QString &, const QString &, const QString &, QString *) {
            asked = true;
            return QString();
        });
    plot.exportTextDataToFile();
    Prompts::setSaveFileDialog({});
    QVERIFY(!asked);
    // The warning is a child of the plot and still exists after the export call has returned, so
    // it can be examined without a hook.
    QMessageBox *box = plot.findChild<QMessageBox *>();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Export Data"));
    QCOMPARE(box->text(), QStringLiteral("Not enough data to save"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
}

void TestMassLibPlot::followsThePreferences()
{
    Preferences prefs(nullptr);
    prefs.plot.canvas.background = QColor(10, 20, 30);
    prefs.plot.title.color = QColor(200, 0, 0);
    prefs.rgaData.gasLibFile = QStringLiteral("libs/mine.json");
    {
        MassLibPlot plot;
        QVERIFY(plot.canvasBackground().color() != QColor(10, 20, 30));
        QCOMPARE(GasLibViews::libraryFilePath(), GasLibrary::defaultFilePath());
    }
    PreferencesHost host(&prefs);
    // A relative library file lies in the program's folder.
    QCOMPARE(GasLibViews::libraryFilePath(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/libs/mine.json"));
    prefs.rgaData.gasLibFile = QStringLiteral("/elsewhere/gaslib.json");
    QCOMPARE(GasLibViews::libraryFilePath(), QStringLiteral("/elsewhere/gaslib.json"));

    MassLibPlot plot;
    QCOMPARE(plot.canvasBackground().color(), QColor(10, 20, 30));
    QCOMPARE(plot.title().color(), QColor(200, 0, 0));
    QCOMPARE(plot.title().text(), QStringLiteral("Mass Spectrum"));
    // The change is made in a copy and sent with the signal, while prefs.plot keeps the old
    // colour. The plot must therefore take the new one from the signal's argument.
    Pref::Plot changed = prefs.plot;
    changed.canvas.background = QColor(40, 50, 60);
    Q_EMIT prefs.plotChanged(changed);
    QCOMPARE(plot.canvasBackground().color(), QColor(40, 50, 60));
}

// F1 in the plot's own dialogs opens the help on that dialog.
void TestMassLibPlot::dialogHelp_data()
{
    QTest::addColumn<bool>("customScale");
    QTest::addColumn<QString>("topic");
    QTest::newRow("plot settings") << false << "PlotSettings";
    QTest::newRow("custom scale") << true << "PlotCustomScale";
}

void TestMassLibPlot::dialogHelp()
{
    QFETCH(bool, customScale);
    QFETCH(QString, topic);
    QWidget mainWindow;
    HelpMapper help(&mainWindow, qApp);
    MassLibPlot plot;
    QString asked;
    // Sees the dialog in place of the user, asks which topic F1 leads to, and rejects, so the
    // plot's settings stay as they are.
    Graphora::setDialogRunner([&](QDialog *dialog) {
        asked = helpTopicOfF1(dialog);
        return int(QDialog::Rejected);
    });
    if (customScale)
        plot.editCustomScale();
    else
        QMetaObject::invokeMethod(&plot, "editPlotSetting");
    Graphora::setDialogRunner({});
    QCOMPARE(asked, topic);
}

void TestMassLibPlot::screenshot()
{
    const QString shots = qEnvironmentVariable("GASLIB_SHOTS");
    if (shots.isEmpty())
        return; // GASLIB_SHOTS names the folder for screenshots

    // Air's pattern at reference partial pressures on a log axis, redrawn as
    // the dock does on the plot's request.
    MassData n2 = makeGas(QStringLiteral("Nitrogen"), {{14, 0.072}, {28, 1.0}, {29, 0.0074}});
    n2.senFactor = 1.0;
    MassLibDataManager data;
    // The manager's option sets the bar values, the plot's option below sets the axis title; they
    // have to agree.
    data.setDisplayOption(MassLibDataManager::ReferencePartialPressure);
    data.addSpecies(&n2);
    MassLibPlot plot;
    plot.resize(640, 420);
    plot.setDisplayOption(MassLibPlot::ReferencePartialPressure);
    plot.setTitleText(n2.name);
    plot.setLogScaleMenuVisible(true);
    // Connected before the action is triggered, because the request is sent during the trigger and
    // the floored bars must arrive before the axis turns logarithmic.
    connect(&plot, &MassLibPlot::dataRequested, this, [&](bool on) {
        data.setLogScale(on);
        plot.setChartSamples(data.samples());
    });
    plot.updateMultiBarChart(data.samples(), data.colors(), data.labels());
    plot.findChild<QAction *>(QStringLiteral("logScaleAct"))->trigger();
    QVERIFY(plot.isLogScale());
    // Mass 15 lies in the range 10 to 30 but has no fragment, so the floor there proves that the
    // request rebuilt the bars for the log scale.
    QCOMPARE(barAt(data, 15), minLogValue);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.replot();
    QVERIFY(plot.grab().save(shots + QStringLiteral("/gaslib-plot-log.png")));
}

// Supplies a main function with a QApplication, which widgets need. The moc file is included
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMassLibPlot)
#include "tst_masslibplot.moc"
