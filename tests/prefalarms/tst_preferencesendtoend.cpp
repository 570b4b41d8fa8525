// The preferences end to end: the window built as the program builds it in
// HYV mode, on the test's own settings store; the Preferences command opens
// the dialog, a canvas colour and zoom type applied there reach the plots of
// an open plot dock while the dialog is still open, and the store holds them
// once the window is closed; an OK that changes nothing leaves every plot of
// the window as its user set it.
#include "VoidPlot.h"
#include "common/DialogAnswerer.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/ArgvParser.h"
#include "foundation/ColorFontButtons.h"
#include "foundation/Prompts.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/SideBar.h"
#include "prefalarms/PreferencesDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>

class TestPreferencesEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void appliedPlotPreferencesReachOpenPlotsAndStore();
    void unchangedOkKeepsWhatUsersSetOnEveryPlot();
    void audibleAlarmFollowsOnlyAChange();

private:
    std::unique_ptr<DialogAnswerer> m_startUpDialogCloser;
};

void TestPreferencesEndToEnd::initTestCase()
{
    m_startUpDialogCloser = closeStartUpConnectDialog();
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
}

void TestPreferencesEndToEnd::appliedPlotPreferencesReachOpenPlotsAndStore()
{
    const QColor chosen(12, 34, 56);
    Prompts::setColorDialog([&](const QColor &, QWidget *) { return chosen; });

    QByteArray program("vapomon"), hyv("-y");
    std::vector<char *> argv {program.data(), hyv.data()};
    int argc = int(argv.size());
    auto window = std::make_unique<MainWindow>(argc, argv.data());
    QVERIFY(ArgvParser::isHyv());
    window->resize(1280, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    const auto &docks = window->dockManager()->docks();
    QVERIFY(!docks.isEmpty());
    auto *dock = qobject_cast<PlotDock *>(docks.first().data());
    QVERIFY(dock);
    QTRY_VERIFY(dock->isVisible());
    const QList<VoidPlot *> plots = dock->findChildren<VoidPlot *>();
    QVERIFY(!plots.isEmpty());
    for (VoidPlot *plot : plots) {
        QVERIFY(plot->canvasBackground().color() != chosen);
        QVERIFY(!plot->isDragZoom());
    }

    // Checked from inside the dialog's own event loop, right after Apply.
    bool modalChild = false;
    int plotsReachedAtOnce = -1;
    DialogAnswerer answerer(QStringLiteral("PreferencesDialog"), [&](QWidget *widget) {
        auto *dialog = qobject_cast<PreferencesDialog *>(widget);
        if (!dialog)
            return;
        modalChild = dialog->isModal() && dialog->parentWidget() == window.get();
        dialog->findChild<QListWidget *>(QStringLiteral("pageList"))->setCurrentRow(1);
        QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("canvasColorToolButton")),
                          Qt::LeftButton);
        auto *zoom = dialog->findChild<QComboBox *>(QStringLiteral("zoomComboBox"));
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("Drag Zoom")));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Apply), Qt::LeftButton);
        plotsReachedAtOnce = 0;
        for (VoidPlot *plot : plots)
            if (plot->canvasBackground().color() == chosen && plot->isDragZoom())
                ++plotsReachedAtOnce;
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    window->form()->actionPreferences->trigger();
    QCOMPARE(answerer.answered(), 1);
    QVERIFY(modalChild);
    QCOMPARE(plotsReachedAtOnce, int(plots.size()));
    QVERIFY(window->findChildren<PreferencesDialog *>().isEmpty());

    QVERIFY(window->close());
    window.reset();

    QSettings store;
    QCOMPARE(store.value(QStringLiteral("Preferences/Plots/Canvas/Background")).value<QColor>(),
             chosen);
    QCOMPARE(store.value(QStringLiteral("Preferences/Plots/ZoomType")).toInt(), 1);
    ArgvParser::destroyInstance();
}

// Marker labels switched off on every plot of the window (the run step's
// dock and its analysis, the HYV trends, the signals dock, the gas library)
// stay off through OK with nothing changed, and no view counts as changed by
// it.
void TestPreferencesEndToEnd::unchangedOkKeepsWhatUsersSetOnEveryPlot()
{
    QByteArray program("vapomon"), hyv("-y");
    std::vector<char *> argv {program.data(), hyv.data()};
    int argc = int(argv.size());
    auto window = std::make_unique<MainWindow>(argc, argv.data());
    window->resize(1280, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->form()->actionSetupUds->trigger();
    window->form()->actionMassLib->trigger();
    const auto &docks = window->dockManager()->docks();
    QVERIFY(!docks.isEmpty());
    auto *dock = qobject_cast<PlotDock *>(docks.first().data());
    QVERIFY(dock);
    dock->analysisAction()->trigger();

    const QList<VoidPlot *> plots = window->findChildren<VoidPlot *>();
    QStringList kinds;
    for (VoidPlot *plot : plots) {
        QVERIFY(plot->isMarkerLabelVisible());
        plot->setMarkerLabelVisible(false);
        kinds << QString::fromLatin1(plot->metaObject()->className());
    }
    for (const char *kind : {"AnalogPlot", "DerivedPvstPlot", "AnalysisPlot", "CompvstPlot",
                             "HyvPvstPlot", "HyvTvstPlot", "UdsPlot", "MassLibPlot"})
        QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
    dock->markSaved();

    DialogAnswerer answerer(QStringLiteral("PreferencesDialog"), [](QWidget *widget) {
        auto *buttons = widget->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    window->form()->actionPreferences->trigger();
    QCOMPARE(answerer.answered(), 1);
    for (VoidPlot *plot : plots)
        QVERIFY2(!plot->isMarkerLabelVisible(), plot->metaObject()->className());
    QVERIFY(!dock->hasUnsavedData());

    QVERIFY(window->close());
    window.reset();
    ArgvParser::destroyInstance();
}

// The side bar's mute stays through an OK that left the audible alarm as it
// was; switching the preference off and on again reaches the menu entry.
void TestPreferencesEndToEnd::audibleAlarmFollowsOnlyAChange()
{
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    int argc = int(argv.size());
    auto window = std::make_unique<MainWindow>(argc, argv.data());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QAction *audible = window->form()->actionEnableAudibleAlarm;
    QVERIFY(audible->isChecked());

    Q_EMIT window->sideBar()->buttonStateChanged(4, false);
    QVERIFY(!window->isAudibleAlarmEnabled());

    const auto okWithAudible = [&](std::optional<bool> checked) {
        DialogAnswerer answerer(QStringLiteral("PreferencesDialog"), [checked](QWidget *widget) {
            if (checked)
                widget->findChild<QGroupBox *>(QStringLiteral("audibleGroupBox"))->setChecked(*checked);
            auto *buttons = widget->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        window->form()->actionPreferences->trigger();
        return answerer.answered();
    };
    QCOMPARE(okWithAudible(std::nullopt), 1);
    QVERIFY(!window->isAudibleAlarmEnabled());

    QCOMPARE(okWithAudible(false), 1);
    QVERIFY(!window->isAudibleAlarmEnabled());
    QCOMPARE(okWithAudible(true), 1);
    QVERIFY(window->isAudibleAlarmEnabled());

    QVERIFY(window->close());
    window.reset();
    ArgvParser::destroyInstance();
}

QTEST_MAIN(TestPreferencesEndToEnd)
#include "tst_preferencesendtoend.moc"
