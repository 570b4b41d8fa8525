/*
 * Builds the peak tuning plots once, in the constructor, from the step list and the tune mode of
 * the first step's configuration. When the list is missing or empty, the configuration has another
 * type or the step count does not fit the mode, the splitter stays empty. The forwarding methods
 * check their index against the plots made, so an event for an empty dock does nothing.
 */
#include "PeakTunePlotDock.h"

#include "scan/PeakTuneCfg.h"
#include "scan/SpectrumStepData.h"
#include "servicetools/PeakTunePlot.h"

#include <QDebug>
#include <QSplitter>

PeakTunePlotDock::PeakTunePlotDock(const QList<BaseStepData *> *steps, QWidget *parent)
    : QDockWidget(parent)
    , steps(steps)
{
    setAllowedAreas(Qt::RightDockWidgetArea);
    // Without these features the user cannot close, move or float the dock, so it stays where it
    // was placed.
    setFeatures(features()
                & ~(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                    | QDockWidget::DockWidgetFloatable));
    setWindowTitle(tr("Peak Tuning"));
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setContentsMargins(9, 9, 9, 9);
    setWidget(splitter);
    createPlots();
}

void PeakTunePlotDock::createPlots()
{
    if (!steps || steps->isEmpty()) {
        qCritical() << "Internal - PeakTunePlotDock: stepData empty";
        return;
    }
    const auto *cfg = qobject_cast<const PeakTuneCfg *>(steps->first()->cfg());
    if (!cfg)
        return;
    const QStringList titles = cfg->tuneMode() != 0
                                   ? QStringList {tr("Analog Scan")}
                                   : QStringList {tr("Low Mass Analog Scan"), tr("High Mass Analog Scan")};
    // A step list that does not match the titles leaves the dock empty.
    if (steps->size() != titles.size())
        return;
    for (int i = 0; i < steps->size(); ++i) {
        auto *step = qobject_cast<SpectrumStepData *>(steps->at(i));
        if (!step)
            continue;
        auto *plot = new PeakTunePlot(step, this);
        plot->setStepTitle(titles.at(i));
        splitter->addWidget(plot);
        // Of two plots either may be dragged shut; a single plot may not, as that would leave
        // nothing to see.
        splitter->setCollapsible(splitter->indexOf(plot), steps->size() > 1);
        plots.append(plot);
    }
    // QSplitter shares out its space by the ratio of these numbers, so equal halves stay equal
    // when the dock gets its real height.
    const int height = splitter->height();
    if (steps->size() == 2)
        splitter->setSizes({height / 2, height / 2});
    else
        splitter->setSizes({height});
}

void PeakTunePlotDock::onScanStarted(int index)
{
    if (index >= 0 && index < plots.size())
        plots.at(index)->initializeData();
}

void PeakTunePlotDock::onSpectrumDataAvailable(int index)
{
    if (index >= 0 && index < plots.size())
        plots.at(index)->updateData();
}

void PeakTunePlotDock::resetPlots(bool flag)
{
    for (PeakTunePlot *plot : plots)
        plot->reset(flag);
}
