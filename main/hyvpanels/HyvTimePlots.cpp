/*
 * Draws the pressures and the temperatures of a measurement history against time, as two
 * specializations of AbstractHyvTimePlot that supply titles, units and left axis behaviour. The
 * pressure plot listens to the history and rewrites its axis title when the unit changes. The
 * temperature plot bounds its left axis by m_yCeiling, which updateData() raises as values arrive,
 * reset() puts back to 1, and the scale engines receive whenever they are installed or switched.
 */
#include "AbstractHyvTimePlot.h"
#include "HyvMeasData.h"
#include "HyvMeasIds.h"

#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanplots/PlotPrefAppliers.h"

#include "ScaleEngines.h"

#include <cmath>

// HyvPvstPlot

HyvPvstPlot::HyvPvstPlot(HyvMeasData *history, Preferences *preferences, QWidget *parent)
    : AbstractHyvTimePlot(history, preferences, parent)
{
    // Titles are set here because virtual calls made during the base constructor would not reach
    // this class's overrides.
    setSubTitle(defaultPlotTitle().text());
    updateTitle(-1, 0);
    setAxisTitle(QwtPlot::yLeft, defaultAxisTitle(QwtPlot::yLeft));
    // Applied after the defaults, so that these do not overwrite what the preferences set.
    if (m_preferences)
        applyPlotAxesPrefs(*this, m_preferences->plot.axes);
    if (history)
        connect(history, &HyvMeasData::pressureUnitChanged, this,
                &HyvPvstPlot::onPressureUnitChanged);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::HyvPvstPlot);
    HelpMapper::setHelpId(canvas(), HelpMapper::HelpId::HyvPvstPlot);
}

HyvPvstPlot::~HyvPvstPlot()
{
    // The canvas is a widget of its own with its own help entry. It still exists here, as the base
    // class is destroyed after this body.
    HelpMapper::removeHelpId(canvas());
    HelpMapper::removeHelpId(this);
}

QString HyvPvstPlot::plotName() const
{
    return QStringLiteral("HyvPressures");
}

QwtText HyvPvstPlot::defaultPlotTitle() const
{
    QwtText text = AbstractHyvTimePlot::defaultPlotTitle();
    text.setText(tr("HYV Pressure vs. Time"));
    return text;
}

QwtText HyvPvstPlot::defaultAxisTitle(int axis) const
{
    // Starting from the base text keeps its font and other attributes; only the wording of the
    // left axis changes.
    QwtText text = AbstractHyvTimePlot::defaultAxisTitle(axis);
    if (axis == QwtPlot::yLeft)
        text.setText(QStringLiteral("%1 (%2)").arg(tr("Pressure"), dataUnit()));
    return text;
}

QString HyvPvstPlot::dataUnit() const
{
    // Without a history the unit is empty and the default axis title reads "Pressure ()".
    return measData() ? measData()->pressureUnitText() : QString();
}

void HyvPvstPlot::onPressureUnitChanged(PressureUnit oldUnit, PressureUnit newUnit)
{
    if (oldUnit == newUnit)
        return;
    // Edits the present title instead of rebuilding the default, so other wording in it survives.
    // A title without the old unit in parentheses stays as it is.
    QwtText title = axisTitle(QwtPlot::yLeft);
    QString text = title.text();
    text.replace(parenthesized(Pref::hyvPressureUnitNames.value(oldUnit)),
                 parenthesized(Pref::hyvPressureUnitNames.value(newUnit)));
    title.setText(text);
    setAxisTitle(QwtPlot::yLeft, title);
    prepareDataForLogScale(isLogScale());
    refreshMarkers();
    replotLater();
}

// HyvTvstPlot

HyvTvstPlot::HyvTvstPlot(HyvMeasData *history, Preferences *preferences, QWidget *parent)
    : AbstractHyvTimePlot(history, preferences, parent)
{
    setSubTitle(defaultPlotTitle().text());
    updateTitle(-1, 0);
    setAxisTitle(QwtPlot::yLeft, defaultAxisTitle(QwtPlot::yLeft));
    installLeftEngine();
    if (m_preferences)
        applyPlotAxesPrefs(*this, m_preferences->plot.axes);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::HyvTvstPlot);
    HelpMapper::setHelpId(canvas(), HelpMapper::HelpId::HyvTvstPlot);
}

HyvTvstPlot::~HyvTvstPlot()
{
    HelpMapper::removeHelpId(canvas());
    HelpMapper::removeHelpId(this);
}

QString HyvTvstPlot::plotName() const
{
    return QStringLiteral("HyvTemperatures");
}

QwtText HyvTvstPlot::defaultPlotTitle() const
{
    QwtText text = AbstractHyvTimePlot::defaultPlotTitle();
    text.setText(tr("HYV Temperature vs. Time"));
    return text;
}

QwtText HyvTvstPlot::defaultAxisTitle(int axis) const
{
    QwtText text = AbstractHyvTimePlot::defaultAxisTitle(axis);
    if (axis == QwtPlot::yLeft)
        text.setText(QStringLiteral("%1 (%2)").arg(tr("Temperature"), hyvDegreeUnitText));
    return text;
}

QString HyvTvstPlot::dataUnit() const
{
    return hyvDegreeUnitText;
}

// Always creates a new engine for the present scale type. The plot takes ownership and deletes the
// former engine, so no pointer to that one may be kept across this call.
void HyvTvstPlot::installLeftEngine()
{
    if (isLogScale())
        setAxisScaleEngine(QwtPlot::yLeft, new BoundLogScaleEngine(logScaleMinY(), m_yCeiling));
    else
        setAxisScaleEngine(QwtPlot::yLeft, new BoundLinearScaleEngine(-200.0, m_yCeiling));
}

void HyvTvstPlot::setAxisLogScaleEngine(int axis)
{
    if (axis != QwtPlot::yLeft) {
        AbstractHyvTimePlot::setAxisLogScaleEngine(axis);
        return;
    }
    // The cast yields null while another kind of engine is installed; only then is a new one
    // needed.
    if (auto *engine = dynamic_cast<BoundLogScaleEngine *>(axisScaleEngine(axis)))
        engine->setCeiling(m_yCeiling);
    else
        setAxisScaleEngine(axis, new BoundLogScaleEngine(logScaleMinY(), m_yCeiling));
}

void HyvTvstPlot::setAxisLinearScaleEngine(int axis)
{
    if (axis != QwtPlot::yLeft) {
        AbstractHyvTimePlot::setAxisLinearScaleEngine(axis);
        return;
    }
    if (auto *engine = dynamic_cast<BoundLinearScaleEngine *>(axisScaleEngine(axis)))
        engine->setCeiling(m_yCeiling);
    else
        setAxisScaleEngine(axis, new BoundLinearScaleEngine(-200.0, m_yCeiling));
}

void HyvTvstPlot::updateData()
{
    AbstractHyvTimePlot::updateData();
    for (const QwtPlotCurve *curve : curves()) {
        const size_t n = curve->dataSize();
        // An empty curve has no last point, and the index below would become -1.
        if (n == 0)
            continue;
        const double y = curve->sample(int(n) - 1).y();
        // Values of 255 and above, and NaN, which fails the comparison, do not raise the ceiling.
        if (y < 255.0)
            m_yCeiling = std::max(m_yCeiling, y);
    }
    QwtScaleEngine *engine = axisScaleEngine(QwtPlot::yLeft);
    double engineCeiling = 0.0;
    if (auto *linear = dynamic_cast<BoundLinearScaleEngine *>(engine))
        engineCeiling = linear->ceiling();
    else if (auto *log = dynamic_cast<BoundLogScaleEngine *>(engine))
        engineCeiling = log->ceiling();
    else
        return;
    // Leaves the engine alone until a value exceeds its ceiling, so the axis bound does not move
    // with each update.
    if (m_yCeiling <= engineCeiling)
        return;
    // Adds 1 to 5 degrees of headroom and keeps the fraction: 23.4 becomes 23.4 + 5 - 3 = 25.4,
    // and 25.0 becomes 30.0.
    m_yCeiling = m_yCeiling + 5.0 - double(int(m_yCeiling) % 5);
    if (auto *linear = dynamic_cast<BoundLinearScaleEngine *>(engine))
        linear->setCeiling(m_yCeiling);
    else if (auto *log = dynamic_cast<BoundLogScaleEngine *>(engine))
        log->setCeiling(m_yCeiling);
}

void HyvTvstPlot::reset(bool removeCurves)
{
    // Must precede installLeftEngine(), which hands this value to the new engine. updateData()
    // only raises the ceiling, so without this step old peaks would still stretch the axis.
    m_yCeiling = 1.0;
    installLeftEngine();
    AbstractHyvTimePlot::reset(removeCurves);
}

QString HyvTvstPlot::axisValueText(int axis, double value) const
{
    // Only the left axis carries temperatures, so values on the other axes go to the base class
    // untested.
    if (axis == QwtPlot::yLeft && isHyvNotConnected(value))
        return QStringLiteral("N/C");
    return AbstractHyvTimePlot::axisValueText(axis, value);
}
