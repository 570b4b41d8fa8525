// What a spectrum and a pressure-versus-time plot do with a Preferences OK:
// keep what their user set, take what changed.
#include "TrendPlotFixtures.h"
#include "common/FakeSecretStores.h"
#include "common/HyvMode.h"
#include "common/PreferencesOk.h"

#include "foundation/Preferences.h"
#include "foundation/RegistryManager.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/PvstPlot.h"

#include "DialogHooks.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

enum PlotKind { Spectrum, Pvst };

// What the user set on the plot, through the plot's own roads (its tool bar,
// its context menu, its custom scale dialog).
using UserSetting = std::function<void(VoidPlot &)>;

// What a user sees of the plot's settings.
struct Look
{
    explicit Look(const VoidPlot &plot)
        : logScale(plot.isLogScale())
        , markerLabels(plot.isMarkerLabelVisible())
        , dragZoom(plot.isDragZoom())
        , yLower(plot.axisScaleDiv(QwtPlot::yLeft).lowerBound())
        , yUpper(plot.axisScaleDiv(QwtPlot::yLeft).upperBound())
    {
    }
    bool operator==(const Look &) const = default;

    bool logScale;
    bool markerLabels;
    bool dragZoom;
    double yLower;
    double yUpper;
};

char *toString(const Look &look)
{
    return QTest::toString(QStringLiteral("log %1, marker labels %2, drag zoom %3, y %4 to %5")
                               .arg(look.logScale)
                               .arg(look.markerLabels)
                               .arg(look.dragZoom)
                               .arg(look.yLower)
                               .arg(look.yUpper));
}

// A spectrum or a pressure-versus-time plot following the live preferences of
// a registry on the test's own settings store.
struct PlotRig
{
    explicit PlotRig(PlotKind kind)
        : registry(std::make_unique<MemorySecretStore>(&vault))
        , cfg(analogCfg(1, 50, 10))
        , spectrum(0, cfg.get(), nullptr)
        , pvst({{28, QStringLiteral("N2"), false}})
    {
        host.prefs = registry.preferences();
        if (kind == Spectrum)
            plot = std::make_unique<AnalogPlot>(&spectrum);
        else
            plot = std::make_unique<PvstPlot>(pvst.step.get());
    }

    // The plot as drawn now.
    Look look() const
    {
        plot->replot();
        return Look(*plot);
    }

    SecretVault vault;
    RegistryManager registry;
    TrendHost host;
    std::unique_ptr<MassRangeCfg> cfg;
    SpectrumStepData spectrum;
    PvstStep pvst;
    std::unique_ptr<VoidPlot> plot;
};

// The custom scale dialog answered with a left axis of 2e-9 to 7e-9.
void setCustomScale(VoidPlot &plot)
{
    Graphora::setDialogRunner([](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("yAxisLowerEdit"))->setText("2e-9");
        dialog->findChild<QLineEdit *>(QStringLiteral("yAxisUpperEdit"))->setText("7e-9");
        dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        return dialog->result();
    });
    plot.editCustomScale();
    Graphora::setDialogRunner({});
    plot.replot();
    QCOMPARE(plot.axisScaleDiv(QwtPlot::yLeft).lowerBound(), 2e-9);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::yLeft).upperBound(), 7e-9);
}

} // namespace

Q_DECLARE_METATYPE(UserSetting)
// OK of the preferences signals every group, changed or not: a spectrum and a
// pressure-versus-time plot keep what their user set on them through an OK
// that leaves that setting as it was, and take the settings that changed.
class TestFollowedPlotPrefs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void userSettingsStay_data();
    void userSettingsStay();
    void changedSettingIsTaken_data();
    void changedSettingIsTaken();
};

void TestFollowedPlotPrefs::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    setHyvMode(false);
}

namespace {

const QList<std::pair<QString, UserSetting>> &userSettings()
{
    static const QList<std::pair<QString, UserSetting>> settings = {
        {QStringLiteral("linear"), [](VoidPlot &p) { p.setLogScale(false); }},
        {QStringLiteral("marker labels off"), [](VoidPlot &p) { p.setMarkerLabelVisible(false); }},
        {QStringLiteral("custom scale on a linear axis"),
         [](VoidPlot &p) {
             p.setLogScale(false);
             setCustomScale(p);
         }},
        {QStringLiteral("drag zoom"), [](VoidPlot &p) { p.setDragZoom(true); }},
    };
    return settings;
}

const QList<std::pair<PlotKind, const char *>> plotKinds
    = {{Spectrum, "spectrum"}, {Pvst, "P vs T"}};

template<typename T> PreferencesEdit check(const char *name, bool checked)
{
    return [name, checked](PreferencesDialog &dialog) {
        preferencesControl<T>(dialog, name)->setChecked(checked);
    };
}

PreferencesEdit chooseZoom(const QString &text)
{
    return [text](PreferencesDialog &dialog) {
        auto *zoom = preferencesControl<QComboBox>(dialog, "zoomComboBox");
        zoom->setCurrentIndex(zoom->findText(text));
    };
}

} // namespace

void TestFollowedPlotPrefs::userSettingsStay_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<UserSetting>("userSetting");
    QTest::addColumn<PreferencesEdit>("edit");
    QTest::addColumn<bool>("widthChanges");

    for (const auto &[kind, kindName] : plotKinds) {
        for (const auto &[settingName, setting] : userSettings()) {
            const auto oks = unrelatedPreferencesOks();
            for (int i = 0; i < oks.size(); ++i) {
                const QString row
                    = QStringLiteral("%1, %2, %3").arg(kindName, settingName, oks.at(i).first);
                QTest::newRow(qPrintable(row))
                    << int(kind) << setting << oks.at(i).second << (i == 1);
            }
        }
    }
}

void TestFollowedPlotPrefs::userSettingsStay()
{
    QFETCH(int, kind);
    QFETCH(UserSetting, userSetting);
    QFETCH(PreferencesEdit, edit);
    QFETCH(bool, widthChanges);
    PlotRig rig {PlotKind(kind)};
    auto &curves = static_cast<CurvePlot &>(*rig.plot);
    const Look preferred = rig.look();
    const int width = curves.penWidth();

    userSetting(*rig.plot);
    const Look userSet = rig.look();
    QVERIFY(!(userSet == preferred));

    acceptPreferences(rig.registry, edit);
    QCOMPARE(rig.look(), userSet);
    // What changed reached the plot all the same.
    QCOMPARE(curves.penWidth() != width, widthChanges);
    QCOMPARE(curves.penWidth(), rig.registry.preferences()->plot.charts.lineWidth);
}

// The preferences first agree with what the user set on the plot, then go
// back: the change reaches the plot over the user's setting.
void TestFollowedPlotPrefs::changedSettingIsTaken_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<UserSetting>("userSetting");
    QTest::addColumn<PreferencesEdit>("agree");
    QTest::addColumn<PreferencesEdit>("back");

    for (const auto &[kind, kindName] : plotKinds) {
        QTest::addRow("%s, linear", kindName) << int(kind) << userSettings().at(0).second
                                              << check<QRadioButton>("linearRadioButton", true)
                                              << check<QRadioButton>("logRadioButton", true);
        QTest::addRow("%s, marker labels off", kindName)
            << int(kind) << userSettings().at(1).second
            << check<QGroupBox>("markerLabelGroupBox", false)
            << check<QGroupBox>("markerLabelGroupBox", true);
        QTest::addRow("%s, drag zoom", kindName)
            << int(kind) << userSettings().at(3).second << chooseZoom(QStringLiteral("Drag Zoom"))
            << chooseZoom(QStringLiteral("Box Zoom"));
    }
}

void TestFollowedPlotPrefs::changedSettingIsTaken()
{
    QFETCH(int, kind);
    QFETCH(UserSetting, userSetting);
    QFETCH(PreferencesEdit, agree);
    QFETCH(PreferencesEdit, back);
    PlotRig rig {PlotKind(kind)};
    const Look preferred = rig.look();
    userSetting(*rig.plot);
    const Look userSet = rig.look();

    acceptPreferences(rig.registry, agree);
    QCOMPARE(rig.look(), userSet);
    acceptPreferences(rig.registry, back);
    QCOMPARE(rig.look(), preferred);
}

QTEST_MAIN(TestFollowedPlotPrefs)
#include "tst_followedplotprefs.moc"
