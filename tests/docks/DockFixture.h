#pragma once

#include "docks/BaseDock.h"
#include "docks/DockHost.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "scan/ConfigurationManager.h"
#include "scan/ScanDataManager.h"
#include "scan/StepConfig.h"

#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

// The main window reduced to what the docks ask of it: the View menu
// entries are kept in a list, the control panel is on screen.
class TestDockHost : public DockHost
{
public:
    using DockHost::DockHost;
    void addSubMenu(int index, QMenu *menu) override { subMenus.append({index, menu}); }
    std::optional<QSize> storedDockPlotSize() const override { return dockPlotSize; }
    QString openDataFileName() const override { return dataFileName; }

    QList<QPair<int, QMenu *>> subMenus;
    std::optional<QSize> dockPlotSize;
    QString dataFileName;
};

// A run controller, its scan data, a shown window with its dock host and the
// dock manager, in the order the program makes them.
struct DockFixture
{
    explicit DockFixture(Preferences *preferences = nullptr)
        : cfgs(nullptr, nullptr)
        , data(nullptr, &cfgs, preferences)
        , manager(&data, nullptr)
        , host(&window, &manager)
    {
        DockHost::setInstance(&host);
        window.resize(1000, 700);
        window.setCentralWidget(new QWidget);
        window.show();
    }

    // One step per scan mode, made through the run controller; the step at
    // disabledIndex is disabled.
    void makeSteps(const QList<int> &modes, int disabledIndex = -1)
    {
        QList<BaseCfg *> list;
        for (int mode : modes) {
            BaseCfg *cfg = cfgs.createCfg(mode);
            if (list.size() == disabledIndex)
                cfg->setDisabled(true);
            list.append(cfg);
        }
        cfgs.setCfgs(list);
        qDeleteAll(list);
        Q_EMIT cfgs.cfgsUpdated();
    }

    // Step edits reach the scan data one event-loop turn later; each waits
    // for its step signal.
    bool changeMode(int index, int mode)
    {
        QSignalSpy updated(&data, &ScanDataManager::stepUpdated);
        cfgs.changeCfgMode(index, mode);
        return updated.wait(5000);
    }
    bool insertStep(int index, int mode)
    {
        QSignalSpy inserted(&data, &ScanDataManager::stepInserted);
        cfgs.insertNewCfg(index, mode);
        return inserted.wait(5000);
    }
    bool touchStep(int index)
    {
        QSignalSpy updated(&data, &ScanDataManager::stepUpdated);
        cfgs.notifyCfgUpdated(index);
        return updated.wait(5000);
    }

    PlotDock *plotDock(int index) const
    {
        return qobject_cast<PlotDock *>(manager.docks().value(index).data());
    }

    ConfigurationManager cfgs;
    ScanDataManager data;
    QMainWindow window;
    DockManager manager;
    TestDockHost host;
};
