/*
 * Keeps the bottom axis of a curve plot in step with two settings, the time format and the
 * reference time. Each format has its own scale engine, while one TimeScaleDraw serves both and
 * writes the labels. The plot owns the reference and lends its address to the drawer and the local
 * engine, so a change must reach both. After a draw the drawer reports a changed label pattern,
 * which comes back here as the suffix of the axis title. Left clicks on the canvas and marker keys
 * are passed to calls of the base classes.
 */
#include "TimeCurvePlot.h"

#include "PlotSettingsDialog.h"
#include "TimeScaleDraw.h"
#include "TimeScaleEngines.h"
#include "TimeUtility.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>

#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>

#include <cmath>

TimeCurvePlot::TimeCurvePlot(QWidget *parent)
    : CurvePlot(parent)
    , m_elapsedTitle(tr("Elapsed Time"))
    , m_localTitle(tr("Local Time"))
{
    setContextMenuItems(contextMenuItems() | AutoScrollItem);
    setCustomPlotOptions(customPlotOptions() | TimeFormatOption | MarkerLabelSortingOption);
    m_customScaleXType = CustomScale::TimeScale;
    if (m_grid)
        m_grid->enableXMin(true);

    QwtText xTitle = VoidPlot::defaultAxisTitle(QwtPlot::xBottom);
    xTitle.setText(m_elapsedTitle);
    setAxisTitle(QwtPlot::xBottom, xTitle);

    setAxisAutoScale(QwtPlot::yLeft);
    setAxisScale(QwtPlot::xBottom, PlotDefault::XTimeMin, PlotDefault::XTimeUpper);

    // The axis widget owns the drawer once it is set and this pointer only borrows it, so giving
    // the axis another scale draw would leave m_timeScaleDraw dangling.
    m_timeScaleDraw = new TimeScaleDraw();
    setAxisScaleDraw(QwtPlot::xBottom, m_timeScaleDraw);
    connect(m_timeScaleDraw, &TimeScaleDraw::labelFormatChanged, this,
            &TimeCurvePlot::onTimeScaleLabelFormatChanged);
    setAxisScaleEngine(QwtPlot::xBottom, new ElapsedTimeScaleEngine());
    replot();
}

TimeCurvePlot::~TimeCurvePlot()
{
    delete m_referenceTime;
    m_referenceTime = nullptr;
}

int TimeCurvePlot::rtti() const
{
    return 3;
}

QwtText TimeCurvePlot::defaultAxisTitle(int axis) const
{
    QwtText title = CurvePlot::defaultAxisTitle(axis);
    // Follows the default format, not the one in use, so it can differ from the title shown.
    if (axis == QwtPlot::xBottom)
        title.setText(m_defaultTimeFormat == TimeUtility::LocalDateTime ? m_localTitle
                                                                        : m_elapsedTitle);
    return title;
}

void TimeCurvePlot::setTimeFormat(int format)
{
    if (format != TimeUtility::ElapsedTime && format != TimeUtility::LocalDateTime)
        return;
    m_timeFormat = format;
    QwtText title = axisTitle(QwtPlot::xBottom);
    title.setText(format == TimeUtility::LocalDateTime ? m_localTitle : m_elapsedTitle);

    // QwtPlot takes ownership of the new engine, deletes the old one and marks the scale for a new
    // division, so no engine pointer may be kept across a switch.
    if (format == TimeUtility::ElapsedTime) {
        setAxisScaleEngine(QwtPlot::xBottom, new ElapsedTimeScaleEngine());
    } else {
        auto *engine = new LocalTimeScaleEngine();
        engine->setReferenceTime(m_referenceTime);
        setAxisScaleEngine(QwtPlot::xBottom, engine);
    }
    setAxisTitle(QwtPlot::xBottom, title);

    m_timeScaleDraw->setTimeFormat(format);
    if (m_referenceTime)
        m_timeScaleDraw->setReferenceTime(m_referenceTime);
}

void TimeCurvePlot::updateTimeFormat(int format)
{
    if (format == m_timeFormat)
        return;
    setTimeFormat(format);
    Q_EMIT timeFormatChanged(format);
}

void TimeCurvePlot::setReferenceTime(const QDateTime *reference)
{
    if (!reference || !reference->isValid()) {
        delete m_referenceTime;
        m_referenceTime = nullptr;
    } else if (!m_referenceTime) {
        // Stored as local time because the labels and the midnight that ticks are aligned to come
        // from this object's own date and clock.
        m_referenceTime = new QDateTime(reference->toLocalTime());
    } else {
        *m_referenceTime = reference->toLocalTime();
    }
    m_timeScaleDraw->setReferenceTime(m_referenceTime);

    // With elapsed time the cast fails and nothing more is due: setTimeFormat gives the reference
    // to the local engine when it creates one.
    auto *engine = dynamic_cast<LocalTimeScaleEngine *>(axisScaleEngine(QwtPlot::xBottom));
    if (!engine)
        return;
    engine->setReferenceTime(m_referenceTime);
    // setAxisScale turns automatic scaling off, so only an axis with fixed bounds may take this
    // way.
    if (!axisAutoScale(QwtPlot::xBottom)) {
        // Re-divides the same bounds so that the ticks follow the new day.
        const QwtScaleDiv &division = axisScaleDiv(QwtPlot::xBottom);
        setAxisScale(QwtPlot::xBottom, division.lowerBound(), division.upperBound());
        updateAxes();
    }
}

void TimeCurvePlot::setInitialXInterval()
{
    setAxisScale(QwtPlot::xBottom, PlotDefault::XTimeMin, PlotDefault::XTimeUpper);
}

void TimeCurvePlot::updateTimeAxisTitle(const QString &labelFormat)
{
    applyTimeAxisTitle(labelFormat);
}

void TimeCurvePlot::onTimeScaleLabelFormatChanged(const QString &labelFormat)
{
    applyTimeAxisTitle(labelFormat);
}

void TimeCurvePlot::applyTimeAxisTitle(const QString &labelFormat)
{
    QString text = m_timeFormat == TimeUtility::LocalDateTime ? m_localTitle : m_elapsedTitle;
    if (!labelFormat.isEmpty())
        text += QStringLiteral(" (%1)").arg(labelFormat);
    QwtText title = axisTitle(QwtPlot::xBottom);
    // The report comes from within a draw of the axis, so an unchanged text returns before it
    // touches the title again.
    if (title.text() == text)
        return;
    title.setText(text);
    setAxisTitle(QwtPlot::xBottom, title);
}

double TimeCurvePlot::xRange() const
{
    return axisScaleDiv(QwtPlot::xBottom).range();
}

QString TimeCurvePlot::axisValueText(int axis, double value) const
{
    if (axis != QwtPlot::xBottom)
        return CurvePlot::axisValueText(axis, value);
    return m_timeFormat == TimeUtility::LocalDateTime ? localTimeText(value)
                                                      : elapsedTimeText(value);
}

QString TimeCurvePlot::elapsedTimeText(double value) const
{
    if (value < 0.0 || !std::isfinite(value))
        return QString();
    value = qMin(value, TimeUtility::MaxSeconds);
    const bool millis = value > 1e-12 && xRange() < 4.0;
    const int decimals = millis ? 3 : 0;
    // Rounded to the decimals shown before the split: never ":60".
    const double scale = millis ? 1000.0 : 1.0;
    // On a 3 s range 59.9996 becomes 60.000 and carries into the minute; on a wide one 86399.7
    // becomes 86400, giving one day and a remainder of 0.
    const double rounded = std::round(value * scale) / scale;
    const int days = int(rounded / 86400.0);
    const QString text = TimeUtility::secondsToTimeText(rounded - days * 86400.0, 2, decimals);
    if (days > 0)
        return QStringLiteral("%1d ").arg(days) + text;
    return text;
}

QString TimeCurvePlot::localTimeText(double value) const
{
    if (!m_referenceTime || value < 0.0 || !std::isfinite(value))
        return QString();
    // The cast cuts to whole milliseconds and the text drops what it does not show: on a wide
    // range 2.7 s after 10:00:00 reads 10:00:02, where elapsed time would round to 3.
    const QDateTime time
        = m_referenceTime->addMSecs(qint64(qMin(value, TimeUtility::MaxSeconds) * 1000.0));
    if (value > 1e-12 && xRange() < 4.0)
        return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

void TimeCurvePlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    CurvePlot::loadToPlotSettingDialog(dialog);
    dialog.setTimeFormat(timeFormat());
}

void TimeCurvePlot::saveFromPlotSettingDialog(const PlotSettingsDialog &dialog)
{
    // The format goes first because it replaces the engine and title of the bottom axis; the base
    // class then works on the new ones.
    updateTimeFormat(dialog.timeFormat());
    CurvePlot::saveFromPlotSettingDialog(dialog);
}

bool TimeCurvePlot::eventFilter(QObject *watched, QEvent *event)
{
    CurvePlot::eventFilter(watched, event);
    if (watched == canvas()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (isMouseLeftClicked(mouse))
                onMouseLeftClicked(mouse);
            break;
        }
        default:
            break;
        }
    }
    // The base class's answer is dropped as well, so this filter never holds an event back from
    // the watched object.
    return false;
}

void TimeCurvePlot::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape) {
        clearSelectionMarker();
        return;
    }
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        selectSampleWithKey();
        return;
    }
    if (modifiers == Qt::ControlModifier) {
        // Runs for each key pressed with Ctrl alone, also one that shifts nothing; such a key ends
        // here and does not reach the base class.
        alignMarkers();
        int direction = -1;
        switch (key) {
        case Qt::Key_Left:
            direction = ShiftLeft;
            break;
        case Qt::Key_Right:
            direction = ShiftRight;
            break;
        case Qt::Key_Home:
            direction = ShiftFirst;
            break;
        case Qt::Key_End:
            direction = ShiftLast;
            break;
        default:
            break;
        }
        if (direction >= 0) {
            shiftMarkers(VoidPlot::ShiftDirection(direction));
            selectSampleWithKey();
        }
        return;
    }
    VoidPlot::keyPressEvent(event);
}
