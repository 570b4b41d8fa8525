/*
 * Passes alarm preferences to the panes in the vertical splitter, converts the alarm thresholds
 * kept in the mass table's view configuration between units, and keeps the annunciator pane's
 * share of the splitter height in its own view configuration. Thresholds stay in one held unit,
 * and thresholdFactor supplies the factor both when that unit changes and when an earlier document
 * is imported. The height ratio travels both ways: pane resizes write it, and applying a
 * configuration turns it back into splitter sizes.
 */
#include "PlotDock.h"

#include "analysis/AnalysisDock.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "prefalarms/AnnunciatorPane.h"
#include "prefalarms/LeakTestAlarmPane.h"

#include "Display.h"
#include "foundation/Preferences.h"
#include "scan/ScanDataManager.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scan/ViewConfig.h"
#include "scanplots/PvstPlot.h"

#include <QAction>
#include <QCoreApplication>
#include <QSplitter>

#include <climits>
#include <cstring>

namespace {
// A text of the earlier software: up to its NUL or the end of its array.
QString fixedText(const char *text, size_t size)
{
    // An array filled to its last byte has no NUL, so the search is bounded by size; strlen would
    // read past the field.
    const void *end = std::memchr(text, 0, size);
    const size_t length = end ? size_t(static_cast<const char *>(end) - text) : size;
    return QString::fromUtf8(text, qsizetype(length));
}

// A threshold property of an imported mass: its number, else -1 (not set).
double thresholdProperty(const QObject *entry, const char *name)
{
    // A property that is missing or does not parse as a number gives -1, the same value as a
    // threshold that is not set.
    const QVariant value = entry->property(name);
    bool ok = false;
    const double number = value.toDouble(&ok);
    return value.isValid() && ok ? number : -1.0;
}
} // namespace

void PlotDock::applyAlarmPreferences(const Pref::Alarms &alarms)
{
    for (int i = 0; i < vSplitter->count(); ++i) {
        if (auto *pane = qobject_cast<AnnunciatorPane *>(vSplitter->widget(i)))
            pane->applyAlarmPreferences(alarms);
        else if (auto *pane = qobject_cast<LeakTestAlarmPane *>(vSplitter->widget(i)))
            pane->applyAlarmPreferences(alarms);
    }
}

void PlotDock::openAlarmSetup()
{
    if (vSplitter->count() < 2)
        return;
    // Only the leak-test pane has a setup to open here; with an annunciator pane or a plot at
    // index 1 the call does nothing.
    if (auto *pane = qobject_cast<LeakTestAlarmPane *>(vSplitter->widget(1)))
        pane->openAlarmSetup();
}

// The target unit comes first, the source second. An empty result means no factor exists, which is
// different from 1.0 for equal units, so each caller has to choose its own fallback.
std::optional<double> PlotDock::thresholdFactor(int toUnit, int fromUnit) const
{
    if (toUnit == fromUnit)
        return 1.0;
    // Only Amps need the RGA's sensitivity; pressures convert among themselves.
    if (fromUnit != 4 && toUnit != 4)
        return ScanDataManager::conversionFactor(toUnit, fromUnit, 1.0);
    // The sensitivity comes from the RGA now shown, so the same pair of units can convert at one
    // time and not at another.
    if (!scanDataManager || !scanDataManager->convertibleWithShownRga(toUnit, fromUnit))
        return std::nullopt;
    return scanDataManager->conversionFactorFromShownRga(toUnit, fromUnit);
}

void PlotDock::convertAlarmThresholds(int oldUnit, int newUnit)
{
    const double factor = thresholdFactor(newUnit, oldUnit).value_or(1.0);
    heldThresholdUnit = newUnit;
    for (WidgetViewCfg *cfg : std::as_const(viewCfgs)) {
        if (cfg->isMassTableViewCfg())
            static_cast<MassTableViewCfg *>(cfg)->scaleAlarmThresholds(factor);
    }
}

void PlotDock::applyFileDataUnit(int unit)
{
    // The file's values stay in its unit, and so do the thresholds.
    lastFileDataUnit = unit;
}

void PlotDock::connectAnnunciator(AnnunciatorPane *pane, int cfgPosition)
{
    // The position is captured instead of the configuration pointer, and checked again on each
    // signal, because the list's content may differ by then.
    connect(pane, &AnnunciatorPane::sizeChanged, this, [this, cfgPosition] {
        if (cfgPosition >= viewCfgs.size() || !viewCfgs.at(cfgPosition)->isAnnunciatorViewCfg())
            return;
        const QList<int> sizes = vSplitter->sizes();
        int sum = 0;
        for (int size : sizes)
            sum += size;
        // The lower widget's share of the total: sizes 300 and 100 store 0.25. A single widget or
        // a splitter without height stores 0, which also avoids dividing by zero.
        const double ratio = sizes.size() < 2 || sum < 1 ? 0.0 : double(sizes.last()) / sum;
        static_cast<AnnunciatorViewCfg *>(viewCfgs.at(cfgPosition))->setHeightRatio(ratio);
    });
}

void PlotDock::updateAnnunciators()
{
    if (auto *pane = qobject_cast<AnnunciatorPane *>(lowerWidget()))
        pane->updateData();
}

void PlotDock::applyAnnunciatorViewCfg(AnnunciatorViewCfg *cfg)
{
    auto *pane
        = vSplitter->count() > 1 ? qobject_cast<AnnunciatorPane *>(vSplitter->widget(1)) : nullptr;
    // A negative ratio leaves the splitter as it is.
    if (!pane || !cfg || cfg->heightRatio() < 0)
        return;
    // The pane is silenced while the splitter moves, so that passing sizes are not written back
    // over the ratio being applied.
    pane->blockSignalsAndTimer(true);
    const auto flags = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
    // Pending layout work has to finish before the sizes are read; user input and socket events
    // are held back so that neither can interfere halfway.
    QCoreApplication::processEvents(flags);
    int total = 0;
    for (int size : vSplitter->sizes())
        total += size;
    // With a total of 400 and a ratio of 0.25 the lower widget gets 100 and the upper 300. The
    // fraction cut off here goes to the upper one, so the total is kept.
    const int lower = int(total * cfg->heightRatio());
    vSplitter->setSizes({qMax(0, total - lower), lower});
    QCoreApplication::processEvents(flags);
    pane->blockSignalsAndTimer(false);
}

void PlotDock::applyLegacyDisplayAttributes(int plotIndex, const CDisplayAttributes &record,
                                            int fileUnit)
{
    auto *plot = qobject_cast<VoidPlot *>(vSplitter->widget(plotIndex));
    if (!plot)
        return;
    KvbQtPlot::PlotAttributes attributes;
    QwtText title(fixedText(record.title, sizeof(record.title)), QwtText::PlainText);
    attributes.plotTitle = title;
    applyPlotTitle(plot, attributes);
    // The earlier software's title is text, never markup.
    QwtText shown = plot->title();
    shown.setText(shown.text(), QwtText::PlainText);
    plot->setTitle(shown);

    auto showPaneOnly = [this](bool withMassTable) {
        toggleMassTable(withMassTable);
        toggleAnnunciatorPanel(true);
        // Gives all the height to the lower widget. It has to follow the toggle above, which
        // brings in the pane that is to fill the space.
        vSplitter->setSizes({0, INT_MAX});
        if (showToolBarAction)
            showToolBarAction->setChecked(false);
        toggleNavigationPanel(false);
        viewChanged = true;
    };
    // The flags are tested one after another, not as alternatives, so a later one overrides an
    // earlier: with both table and panel set, the mass table ends up hidden.
    if (record.tableFlag)
        showPaneOnly(true);
    if (record.panelFlag)
        showPaneOnly(false);
    if (record.trendFlag) {
        toggleMassTable(false);
        toggleAnnunciatorPanel(false);
    }

    auto *multi = stepData ? qobject_cast<MultiMassCfg *>(stepData->cfg()) : nullptr;
    MassTableViewCfg *massCfg = massTableViewCfg();
    if (!(record.tableFlag || record.panelFlag || record.leakFlag) || !multi || !massCfg)
        return;
    const int held = thresholdUnit();
    const double factor
        = fileUnit < 0 || held < 0 ? 1.0 : thresholdFactor(held, fileUnit).value_or(1.0);
    // The order of the names fixes each threshold's place in the list, from HH down to LL and then
    // the audio reference.
    for (const SingleMassCfg *entry : multi->gases()) {
        AlarmThresholds thresholds;
        for (const char *name :
             {"Alarm_HH", "Alarm_H", "Alarm_L", "Alarm_LL", "Alarm_AudioRef"}) {
            const double threshold = thresholdProperty(entry, name);
            // Only values above -1 are scaled. The mark for "not set" must pass unchanged: with a
            // factor of 100 it would become -100.
            thresholds << (threshold > -1.0 ? threshold * factor : threshold);
        }
        // A mass that already has a row keeps its other settings and changes only its thresholds;
        // an unknown mass gets a new row.
        if (massCfg->massCfgs().contains(entry->mass()))
            massCfg->setAlarmThresholds(entry->mass(), thresholds);
        else
            massCfg->setMassCfg(entry->mass(), MassTableRowCfg(thresholds));
    }
}
