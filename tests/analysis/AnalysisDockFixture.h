/*
 * Builds the surroundings an analysis dock needs in a test, without an instrument or a user. The
 * fixture's constructor writes a gas library into a temporary directory, sets up one analog step
 * and replaces message boxes and modal dialogs with answers the test controls. A test then stores
 * synthetic scans, calls makeDock and names gases through analyse, which needs the dock to exist.
 * Scans are computed from the same test gases that fill the library, so a fit has known fragments
 * to find.
 */
#pragma once

#include "analysis/AnalysisDock.h"
#include "analysis/AnalysisManager.h"

#include "common/ScanPlotFixtures.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "gaslibrary/GasLibViewSupport.h"
#include "gaslibrary/GasLibrary.h"
#include "scan/ConfigurationManager.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewConfig.h"

#include <QColor>
#include <QDir>
#include <QList>
#include <QPair>
#include <QJsonArray>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// One library gas: name, molecular weight, factor, colour, fragments.
struct TestGas
{
    QString name;
    double mw;
    double senFactor;
    QColor color;
    QList<QPair<int, double>> fragments;
};

inline QList<TestGas> testGases()
{
    // No mass occurs in two of these gases, so their peaks do not overlap in a stored scan.
    return {{QStringLiteral("Nitrogen"), 28.0, 1.0, QColor(200, 0, 0), {{28, 100.0}, {14, 10.0}}},
            {QStringLiteral("Oxygen"), 32.0, 0.9, QColor(0, 200, 0), {{32, 100.0}, {16, 20.0}}},
            {QStringLiteral("Water"), 18.0, 1.2, QColor(0, 0, 200), {{18, 100.0}, {17, 25.0}}},
            {QStringLiteral("Argon"), 40.0, 1.3, QColor(120, 120, 0), {{40, 100.0}, {20, 15.0}}}};
}

inline MassData massData(const TestGas &gas)
{
    MassData data;
    data.name = gas.name;
    data.mw = gas.mw;
    data.senFactor = gas.senFactor;
    data.color = gas.color;
    for (const auto &[mass, intensity] : gas.fragments)
        data.addFragment(mass, intensity);
    return data;
}

// A gas library file, preferences that name it, the plot host, a run
// controller with one analog step of 1-50 AMU at 2 points per AMU and its
// scan data, and modal dialogs answered by the test.
struct AnalysisFixture
{
    AnalysisFixture()
        : prefs(nullptr)
        , cfgs(nullptr, nullptr)
        , data(nullptr, &cfgs, &prefs)
    {
        prefs.rgaData.fileLocation = dir.path();
        prefs.plot.showToolBar = false;
        writeLibrary(testGases());
        host.prefs = &prefs;
        host.lastLocation = dir.path();
        auto *cfg = new MassRangeCfg(1, nullptr);
        cfg->setStartMass(1);
        cfg->setStopMass(50);
        cfg->setPointsPerAmu(2);
        cfg->setScanRate(10.0);
        QList<BaseCfg *> list {cfg};
        cfgs.setCfgs(list);
        // The fixture owns this configuration and deletes it here, so cfg must not be used further
        // down.
        qDeleteAll(list);
        data.onCfgsUpdated();
        // Valid only after onCfgsUpdated has told the data manager of the new step.
        step = qobject_cast<SpectrumStepData *>(data.stepData(0));
        // A question's first button is its OK.
        Prompts::setChoiceBox([this](QWidget *, Prompts::Choice &box) {
            // Every question is logged as "title: text" for the tests to compare.
            boxes << box.title + QStringLiteral(": ") + box.text;
            // A box with a single button gets 0 whatever confirmAnswer says; otherwise false picks
            // the second button.
            return box.buttons.size() < 2 || confirmAnswer ? 0 : 1;
        });
        // Without a dialogAnswer the result is 0, which is QDialog::Rejected, so an unexpected
        // dialog counts as cancelled.
        Prompts::setDialogRunner(
            [this](QDialog *dialog) { return dialogAnswer ? dialogAnswer(dialog) : 0; });
    }

    ~AnalysisFixture()
    {
        // The dock goes first, while its data and the handlers still exist. The handlers capture
        // this and must not outlive the fixture.
        dock.reset();
        Prompts::setChoiceBox({});
        Prompts::setDialogRunner({});
    }

    // Also called by a test to change the library file while a dock is open.
    void writeLibrary(const QList<TestGas> &gases)
    {
        libraryPath = QDir(dir.path()).filePath(QStringLiteral("gaslib.json"));
        prefs.rgaData.gasLibFile = libraryPath;
        GasLibrary library(libraryPath);
        for (const TestGas &gas : gases)
            library.appendSpecies(massData(gas));
        library.save();
    }

    AnalysisDock *makeDock()
    {
        dock = std::make_unique<AnalysisDock>(&data, step);
        dock->resize(900, 600);
        return dock.get();
    }

    // A spectrum of the named test gases, each its fragments times weight,
    // over a floor; stored with its time in ms.
    void storeScan(const QList<QPair<QString, double>> &mix, qint64 ms)
    {
        auto scan = std::make_unique<SpectrumScan>();
        scan->time = ms;
        const int ppa = step->pointsPerAmu();
        scan->values = QList<double>(step->pointsPerScan(), 1e-13);
        for (const auto &[name, weight] : mix) {
            for (const TestGas &gas : testGases()) {
                if (gas.name != name)
                    continue;
                // The index counts points from the start mass: mass 28 at 2 points per AMU is (28
                // - 1) * 2 = 54. Fragment masses must lie within the step's range; an unknown gas
                // name adds nothing.
                for (const auto &[mass, intensity] : gas.fragments)
                    scan->values[(mass - step->startMass()) * ppa] += weight * intensity / 100.0;
            }
        }
        step->appendStoredScan(*scan);
    }

    // n scans of nitrogen and oxygen whose share of oxygen grows.
    void storeScans(int n)
    {
        // Oxygen rises from 1e-10 by 1e-10 per scan while nitrogen stays at 1e-9; the scans are
        // 1000 ms apart.
        for (int i = 0; i < n; ++i)
            storeScan({{QStringLiteral("Nitrogen"), 1e-9}, {QStringLiteral("Oxygen"), 1e-10 * (i + 1)}}, 1000 * i);
    }

    // Adds library gases to the dock's analysis as a restored view would.
    void analyse(const QStringList &names)
    {
        // Only titles are given, so the gases take their factors from the library.
        QJsonArray gases;
        for (const QString &name : names)
            gases.append(QJsonObject {{QStringLiteral("title"), name}});
        dock->fromJson(QJsonObject {
            {QStringLiteral("scanAnalysis"), QJsonObject {{QStringLiteral("compTable"),
                                                           QJsonObject {{QStringLiteral("gases"), gases}}}}}});
    }

    QStringList gasNames() const
    {
        QStringList names;
        for (const MassData &gas : dock->analysis()->gases())
            names << gas.name;
        return names;
    }

    // Declared first because the constructor puts its path into prefs and host; data follows the
    // cfgs and prefs it points to.
    QTemporaryDir dir;
    QString libraryPath;
    Preferences prefs;
    StandInHost host;
    ConfigurationManager cfgs;
    ScanDataManager data;
    SpectrumStepData *step = nullptr;
    std::unique_ptr<AnalysisDock> dock;
    QStringList boxes;
    bool confirmAnswer = true;
    std::function<int(QDialog *)> dialogAnswer;
};
