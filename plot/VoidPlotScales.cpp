/*
 * Sets the axis ranges of the plot: automatic, from bounds given in a dialog or a stored menu
 * entry, from a box drawn on the canvas, or by a drag that scales around the press point. The
 * custom scales share one settings object, created on first use. A drag works from the scale
 * divisions and the point recorded at the press, so those must be in place before dragZoomTo runs.
 * Switching the left axis to log also changes how a drag computes its bounds.
 */
#include "VoidPlot.h"

#include "CustomScaleDialog.h"
#include "DialogHooks.h"
#include "PlotLibraryInternals.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

#include <QAction>
#include <QMenu>
#include <QPalette>

#include <cmath>
#include <limits>

namespace Graphora::Internal {

// Hands out a reference to one process-wide point, so the code that records the press and
// dragZoomTo, which reads it, work on the same object.
PressPoint &pressPoint()
{
    static PressPoint point;
    return point;
}

} // namespace Graphora::Internal

void VoidPlot::zoomFullScale()
{
    setAxisAutoScale(QwtAxis::XBottom);
    setAxisAutoScale(QwtAxis::YLeft);
    replot();
}

void VoidPlot::editCustomScale()
{
    // These two mark the absence of a right axis. min() is the smallest positive normal double,
    // not the most negative one, so the pair is no open range around zero.
    constexpr double NoRightLower = std::numeric_limits<double>::min();
    constexpr double NoRightUpper = std::numeric_limits<double>::max();
    const QwtScaleDiv &x = axisScaleDiv(QwtAxis::XBottom);
    const QwtScaleDiv &y = axisScaleDiv(QwtAxis::YLeft);
    const bool rightShown = isAxisVisible(QwtAxis::YRight);
    double rightLower = NoRightLower;
    double rightUpper = NoRightUpper;
    if (rightShown) {
        rightLower = axisScaleDiv(QwtAxis::YRight).lowerBound();
        rightUpper = axisScaleDiv(QwtAxis::YRight).upperBound();
    }

    CustomScaleDialog dialog(m_customScaleXType, x.lowerBound(), x.upperBound(), y.lowerBound(),
                             y.upperBound(), rightLower, rightUpper, this);
    dialog.setModal(true);
    setCustomScaleDialogHelper(&dialog);
    if (Graphora::execDialog(&dialog) != QDialog::Accepted)
        return;

    setAxisScale(QwtAxis::XBottom, dialog.xLower(), dialog.xUpper());
    setAxisScale(QwtAxis::YLeft, dialog.yLower(), dialog.yUpper());
    if (rightShown) {
        rightLower = dialog.yRightLower();
        rightUpper = dialog.yRightUpper();
        setAxisScale(QwtAxis::YRight, rightLower, rightUpper);
    }
    customScalePostProcess();
    replotLater();

    createCustomScaleSettings();
    if (m_customScaleSettings)
        m_customScaleSettings->add(dialog.xLower(), dialog.xUpper(), dialog.yLower(),
                                   dialog.yUpper(), rightLower, rightUpper);
}

void VoidPlot::loadCustomScaleMenu(QMenu &menu)
{
    createCustomScaleSettings();
    if (!m_customScaleSettings)
        return;
    menu.addSeparator();
    m_customScaleSettings->load();
    for (const CustomScaleEntry &entry : m_customScaleSettings->entries()) {
        QAction *action = menu.addAction(entry.label);
        // The entry is captured by value, since the action can fire long after the loop's
        // reference is gone. Naming the plot as context drops the connection when the plot is
        // destroyed.
        connect(action, &QAction::triggered, this, [this, entry] { applyCustomScale(entry); });
    }
}

void VoidPlot::applyCustomScale(const CustomScaleEntry &entry)
{
    setAxisScale(QwtAxis::XBottom, entry.xLower, entry.xUpper);
    setAxisScale(QwtAxis::YLeft, entry.yLower, entry.yUpper);
    if (isAxisVisible(QwtAxis::YRight) && entry.hasRightAxis())
        setAxisScale(QwtAxis::YRight, entry.yRightLower, entry.yRightUpper);
    customScalePostProcess();
    replotLater();
}

void VoidPlot::createCustomScaleSettings()
{
    if (!m_customScaleSettings)
        m_customScaleSettings = new CustomScaleSettings(m_customScaleXType, this);
}

// Empty here; it runs after a custom scale is set and before the replot is requested, for the
// dialog and the menu alike.
void VoidPlot::customScalePostProcess()
{
}

void VoidPlot::setAxisLogScaleEngine(int axis)
{
    setAxisScaleEngine(axis, new QwtLogScaleEngine(10));
}

void VoidPlot::setAxisLinearScaleEngine(int axis)
{
    setAxisScaleEngine(axis, new QwtLinearScaleEngine(10));
}

void VoidPlot::prepareDataForLogScale(bool on)
{
    m_logScale = on;
}

void VoidPlot::toggleLogScale(bool on)
{
    prepareDataForLogScale(on);
    m_grid->enableYMin(on);
    m_logScale = on;
    if (on) {
        setAxisMaxMajor(QwtAxis::YLeft, PlotDefault::YAxisLogScaleMaxMajor);
        setAxisMaxMinor(QwtAxis::YLeft, PlotDefault::YAxisLogScaleMaxMinor);
        setAxisLogScaleEngine(QwtAxis::YLeft);
    } else {
        setAxisMaxMajor(QwtAxis::YLeft, PlotDefault::YAxisLinearScaleMaxMajor);
        setAxisMaxMinor(QwtAxis::YLeft, PlotDefault::YAxisLinearScaleMaxMinor);
        setAxisLinearScaleEngine(QwtAxis::YLeft);
    }
    // Bounds from the other scale may not suit this one: a lower bound of 0, for instance, has no
    // place on a log axis. So the range is worked out anew.
    setAxisAutoScale(QwtAxis::YLeft);
    Q_EMIT logScaleToggled(on);
    replot();
}

void VoidPlot::toggleDragZoom(bool on)
{
    m_dragZoom = on;
    m_zoomPicker->setEnabled(!on);
    Q_EMIT dragZoomToggled(on);
}

void VoidPlot::zoomInBox(const QRectF &rect)
{
    // The size test needs pixels, so the box, given in axis units, is converted first. Both sides
    // must reach 10: a box of 200 by 9 pixels changes nothing.
    const double left = transform(QwtAxis::XBottom, rect.left());
    const double right = transform(QwtAxis::XBottom, rect.right());
    const double top = transform(QwtAxis::YLeft, rect.top());
    const double bottom = transform(QwtAxis::YLeft, rect.bottom());
    // A box this small is a slip of the mouse, not a zoom. Counted in whole
    // pixels: the box came from them, and back 10 may come out a hair short.
    if (std::round(std::abs(right - left)) < 10.0 || std::round(std::abs(bottom - top)) < 10.0)
        return;
    setAxisScale(QwtAxis::XBottom, rect.left(), rect.right());
    setAxisScale(QwtAxis::YLeft, rect.top(), rect.bottom());
    replotLater();
}

void VoidPlot::dragZoomTo(const QPoint &position, Qt::KeyboardModifiers modifiers)
{
    const QWidget *area = canvas();
    // The move is taken as a share of the canvas: 100 pixels to the right on a canvas 400 wide
    // give 0.25. The vertical difference is reversed because widget y grows downward, so moving up
    // counts as positive.
    const double dx = double(position.x() - m_mousePressPosition.x()) / area->width();
    const double dy = double(m_mousePressPosition.y() - position.y()) / area->height();
    const Graphora::Internal::PressPoint &press = Graphora::Internal::pressPoint();
    if (modifiers == Qt::NoModifier) {
        rescale(QwtAxis::XBottom, dx, press.x);
        rescale(QwtAxis::YLeft, dy, press.yLeft);
    } else if (modifiers == Qt::ControlModifier) {
        rescale(QwtAxis::XBottom, dx, press.x);
        rescale(QwtAxis::YRight, dy, press.yRight);
    }
    replotLater();
}

// Computes from the bounds saved at the press, not the current ones, so repeated calls during one
// drag do not add up. With bounds 0 to 100 and center 50, a factor of 0.25 gives f = 0.5 and a
// range of 25 to 75; a factor of -0.1 gives f = -1 and -50 to 150.
void VoidPlot::rescale(int axis, double factor, double center)
{
    const QwtScaleDiv *saved = nullptr;
    if (axis == QwtAxis::XBottom)
        saved = m_pressScaleDivs[0];
    else if (axis == QwtAxis::YLeft)
        saved = m_pressScaleDivs[1];
    else if (axis == QwtAxis::YRight)
        saved = m_pressScaleDivs[2];
    if (!saved)
        return;
    double lower = saved->lowerBound();
    const double upper = saved->upperBound();

    // Right or up zooms in around the press point, left or down zooms out five
    // times as fast; the factor never reaches 1.
    double f = 2.0 * factor;
    if (f < 0.0)
        f *= 5.0;
    // At 1 both bounds would meet at the center, and beyond it they would cross; 0.99 leaves a
    // hundredth of the range.
    f = std::min(f, 0.99);

    double newLower;
    double newUpper;
    // On a log axis the same shift is done on logarithms: 1 to 10000 around 100 with f = 0.5
    // becomes 10 to 1000. A lower bound of 0 or less has no logarithm, so m_logScaleMinY takes its
    // place.
    if (m_logScale && axis == QwtAxis::YLeft) {
        if (lower <= 0.0)
            lower = m_logScaleMinY;
        newLower = std::exp(std::log(lower) + f * std::log(center / lower));
        newUpper = std::exp(std::log(upper) - f * std::log(upper / center));
    } else {
        newLower = lower + (center - lower) * f;
        newUpper = upper - (upper - center) * f;
    }
    setAxisScale(axis, newLower, newUpper);
}

// Ignores 0 and negative values, because rescale takes the logarithm of this bound.
void VoidPlot::setLogScaleMinY(double value)
{
    if (value > 0.0)
        m_logScaleMinY = value;
}

TickLabelFormat VoidPlot::tickLabel(int axis) const
{
    TickLabelFormat format;
    format.font = axisFont(axis);
    format.rotation = PlotDefault::AxisLabelRotation;
    if (const QwtScaleWidget *widget = axisWidget(axis)) {
        format.color = widget->palette().color(QPalette::Text);
        format.rotation = int(widget->scaleDraw()->labelRotation());
    }
    return format;
}

// Applies just the parts that differ; an invalid color or rotation keeps the present one. However
// many parts change, the signal is emitted once, and not at all if none did.
void VoidPlot::setTickLabel(int axis, const TickLabelFormat &format)
{
    QwtScaleWidget *widget = axisWidget(axis);
    if (!widget)
        return;
    bool changed = false;
    if (format.font != axisFont(axis)) {
        setAxisFont(axis, format.font);
        changed = true;
    }
    if (format.color.isValid() && format.color != widget->palette().color(QPalette::Text)) {
        QPalette palette = widget->palette();
        palette.setBrush(QPalette::All, QPalette::Text, QBrush(format.color));
        widget->setPalette(palette);
        changed = true;
    }
    if (format.isRotationValid() && format.rotation != int(widget->scaleDraw()->labelRotation())) {
        setAxisLabelRotation(axis, format.rotation);
        changed = true;
    }
    if (changed)
        Q_EMIT tickLabelChanged(axis, format);
}
