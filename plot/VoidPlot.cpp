/*
 * Sets up a Qwt plot with grid, markers and mouse tools, and leaves the data to subclasses through
 * empty hooks. Mouse events on the canvas pass through eventFilter(), which remembers where a
 * button went down and tells a drag zoom from a request for the context menu. A title is drawn as
 * the title rule shows it while members keep its whole text, which plotTitle() and
 * customAxisTitle() give back and the tool tips show. Colour setters store and signal a change
 * without redrawing; replotLater() gathers redraw requests into one.
 */
#include "VoidPlot.h"
#include "InsideCanvasMarker.h"
#include "NumberText.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QTimer>

#include <qwt_legend.h>
#include <qwt_picker_machine.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>
#include <qwt_text_label.h>

#include "NumberScaleDraw.h"
#include "PlotLibraryInternals.h"
#include "ScaleEngines.h"
#include "TitleLength.h"

#include <cmath>

namespace {

// Within this many pixels a press and a release count as one spot.
constexpr int ClickTolerance = 2;

// The tolerance holds for each direction by itself: an offset of (2, 2) still counts, (3, 0) does
// not.
bool isNearPress(const QPoint &position, const QPoint &press)
{
    return qAbs(position.x() - press.x()) <= ClickTolerance
        && qAbs(position.y() - press.y()) <= ClickTolerance;
}

// Qwt lays tick labels out by the box of their digits; the descent below it,
// where a decimal comma has its tail, hangs out. At the ends of a vertical
// axis it would be cut off by the axis's edge and 1,5 would read 1.5: the
// axis keeps room for it in its font.
class EndLabelRoom : public QObject
{
public:
    explicit EndLabelRoom(QwtScaleWidget *axis)
        : QObject(axis)
    {
        axis->installEventFilter(this);
        fit(axis);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter is installed on the axis alone, so the cast holds; returning false lets the
        // axis handle the font change too.
        if (event->type() == QEvent::FontChange)
            fit(static_cast<QwtScaleWidget *>(watched));
        return false;
    }

private:
    static void fit(QwtScaleWidget *axis)
    {
        const QFontMetricsF metrics(axis->font());
        // A label sits centred on its tick, so beyond the last tick it needs half the digits'
        // height and the descent: ascent 12 and descent 3 give 9 pixels at each end.
        const int room = int(std::ceil(metrics.ascent() / 2 + metrics.descent()));
        axis->setMinBorderDist(room, room);
    }
};

// Gives the target the text of the source, with the source's text format
// (QwtText keeps the format only inside its text engine), keeping the look.
void takeTextOf(QwtText &target, const QwtText &source)
{
    // Starting from the source brings its text engine along; the look is then put back item by
    // item, so a further look attribute that must survive needs its own line here.
    QwtText result = source;
    result.setFont(target.font());
    result.setColor(target.color());
    result.setRenderFlags(target.renderFlags());
    result.setBackgroundBrush(target.backgroundBrush());
    result.setBorderPen(target.borderPen());
    result.setBorderRadius(target.borderRadius());
    target = result;
}

// The title as it shows: its text as the program's rule shows it.
QwtText titleAsShown(const QwtText &whole)
{
    const QString shown = Graphora::shownTitleText(whole.text());
    if (shown == whole.text())
        return whole;
    QwtText title = whole;
    title.setText(shown);
    return title;
}

// Whether a title shows cut short the whole text it was given; false once
// other code gave it another text.
bool showsCutShort(const QwtText &shown, const QString &whole)
{
    // With a rule that cuts "Long title" to "Long", a drawn "Long" gives true, while "Long title"
    // (drawn whole) and "Other" (set by other code) give false.
    return !whole.isEmpty() && shown.text() != whole
        && shown.text() == Graphora::shownTitleText(whole);
}

} // namespace

// The order matters in several places: label formats are complete before they are copied, the
// mouse tools exist before the plot's own event filter is installed, and the defaults are taken
// last.
VoidPlot::VoidPlot(QWidget *parent)
    : QwtPlot(parent)
{
    for (QwtScaleDiv *&division : m_pressScaleDivs)
        division = new QwtScaleDiv(0.0, 0.0);

    // Makes the text's own font the one its label draws with, so that title().font(), and the
    // default title copied from it below, tell the real font.
    QwtText plotTitle = title();
    if (plotTitle.font() != titleLabel()->font()) {
        plotTitle.setFont(titleLabel()->font());
        setTitle(plotTitle);
    }

    setMinimumHeight(PlotDefault::PlotMinHeight);
    // A plot draws in the width left to it beside tables and panels: its
    // axes' preferred width never becomes a minimum that widens the window.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    setCanvasBackground(QBrush(PlotDefault::CanvasBackground));

    for (int axis : {QwtAxis::XBottom, QwtAxis::XTop, QwtAxis::YLeft, QwtAxis::YRight})
        setAxisScaleDraw(axis, new NumberScaleDraw);
    for (int axis : {QwtAxis::YLeft, QwtAxis::YRight})
        new EndLabelRoom(axisWidget(axis));

    setAxisMaxMajor(QwtAxis::XBottom, PlotDefault::XAxisLinearScaleMaxMajor);
    setAxisMaxMinor(QwtAxis::XBottom, PlotDefault::XAxisLinearScaleMaxMinor);
    for (int axis : {QwtAxis::YLeft, QwtAxis::YRight}) {
        setAxisMaxMajor(axis, PlotDefault::YAxisLinearScaleMaxMajor);
        setAxisMaxMinor(axis, PlotDefault::YAxisLinearScaleMaxMinor);
    }
    setAxisScale(QwtAxis::YLeft, PlotDefault::YLower, PlotDefault::YUpper);
    setAxisScaleEngine(QwtAxis::XBottom, new PositiveLinearScaleEngine);

    QFont axisTitleFont = axisTitle(QwtAxis::XBottom).font();
    axisTitleFont.setWeight(QFont::Normal);
    for (int axis : {QwtAxis::XBottom, QwtAxis::XTop, QwtAxis::YLeft, QwtAxis::YRight}) {
        QwtText text = axisTitle(axis);
        text.setFont(axisTitleFont);
        setAxisTitle(axis, text);
    }

    if (auto *frame = qobject_cast<QFrame *>(canvas())) {
        frame->setFrameShadow(QFrame::Plain);
        frame->setFrameShape(QFrame::StyledPanel);
    }
    axisWidget(QwtAxis::XBottom)->setMargin(0);
    axisWidget(QwtAxis::YLeft)->setMargin(0);

    // Attached items are deleted by Qwt with the plot, which is why the destructor leaves out the
    // grid and the marker.
    m_grid = new QwtPlotGrid;
    m_grid->setMajorPen(PlotDefault::GridMajorColor, 0, Qt::SolidLine);
    m_grid->setMinorPen(PlotDefault::GridMinorColor, 0, Qt::SolidLine);
    m_grid->attach(this);

    auto *magnifier = new QwtPlotMagnifier(canvas());
    // Without a mouse button the magnifier answers only the wheel and its keys, leaving the right
    // button to the zoom box, the drag zoom and the menu.
    magnifier->setMouseButton(Qt::NoButton);

    m_panner = new QwtPlotPanner(canvas());
    m_panner->setCursor(Qt::ClosedHandCursor);
    // The right axis is left out: panning the canvas does not move its scale.
    m_panner->setAxisEnabled(QwtAxis::YRight, false);
    m_panner->setMouseButton(Qt::LeftButton, Qt::NoModifier);
    m_panner->setEnabled(true);

    m_zoomPicker = new QwtPlotPicker(QwtAxis::XBottom, QwtAxis::YLeft, QwtPicker::RectRubberBand,
                                     QwtPicker::AlwaysOff, canvas());
    m_zoomPicker->setStateMachine(new QwtPickerDragRectMachine);
    m_zoomPicker->setRubberBandPen(QPen(PlotDefault::PickerRubberBandPenColor));
    m_zoomPicker->setMousePattern(QwtEventPattern::MouseSelect1, Qt::RightButton, Qt::NoModifier);
    // Qwt binds this pattern to Return by default; Key_unknown keeps the keyboard from starting a
    // zoom box.
    m_zoomPicker->setKeyPattern(QwtEventPattern::KeySelect1, Qt::Key_unknown);

    // A click or Tab can then focus the plot, which keyPressEvent() needs to receive keys.
    setFocusPolicy(Qt::StrongFocus);

    m_markerLabel.setColor(PlotDefault::MarkerLabelColor);
    m_markerLabel.setFont(axisFont(QwtAxis::YLeft));
    m_markerLabel.setBackgroundBrush(QBrush(PlotDefault::MarkerLabelBgColor));
    // The wide border in the background colour pads the text.
    m_markerLabel.setBorderPen(
        QPen(PlotDefault::MarkerLabelBgColor, 10.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    m_markerLabel.setBorderRadius(3.0);
    m_markerLabel.setRenderFlags(Qt::AlignLeft);

    QColor markerColor = PlotDefault::MarkerColor;
    // A fully transparent colour would draw no visible marker line, so it is made opaque; partly
    // transparent colours stay.
    if (markerColor.alpha() == 0)
        markerColor.setAlpha(255);
    m_dataMarker = new Graphora::Internal::InsideCanvasMarker;
    m_dataMarker->hide();
    m_dataMarker->setLineStyle(QwtPlotMarker::VLine);
    m_dataMarker->setLabelAlignment(Qt::AlignRight);
    m_dataMarker->setSpacing(15);
    m_dataMarker->setLinePen(QPen(markerColor, PlotDefault::MarkerWidth));
    m_dataMarker->attach(this);

    // Copied once the marker label is complete, so the two differ only in background and border
    // colour.
    m_selectionMarkerLabel = m_markerLabel;
    m_selectionMarkerLabel.setBackgroundBrush(QBrush(PlotDefault::SelectionMarkerLabelBgColor));
    m_selectionMarkerLabel.setBorderPen(QPen(PlotDefault::SelectionMarkerLabelBgColor, 10.0,
                                             Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    m_peakLabelFormat.setTextRotation(PlotDefault::PeakLabelRotation);
    m_peakLabelFormat.setFont(axisFont(QwtAxis::YLeft));
    m_peakLabelFormat.setColor(m_darkMode ? PlotDefault::DarkMode::PeakLabelColor
                                          : PlotDefault::PeakLabelColor);

    initializeOptions();

    m_replotTimer = new QTimer(this);
    m_replotTimer->setSingleShot(true);
    m_replotTimer->setInterval(PlotDefault::ReplotDelay);
    connect(m_replotTimer, &QTimer::timeout, this, &QwtPlot::replot);

    setEnabled(true);
    canvas()->setMouseTracking(true);
    // Qt calls the filter installed last first. Installed here, after the magnifier, panner and
    // picker, the plot's filter sees the canvas's mouse events before they do, so the press
    // position and scales are stored before a tool can change the axes.
    canvas()->installEventFilter(this);

    connect(m_zoomPicker, qOverload<const QRectF &>(&QwtPlotPicker::selected), this,
            &VoidPlot::zoomInBox);

    // The defaults take the fonts set above, but the title colour goes into these copies alone,
    // not into the titles shown. One axis title and one tick label, from the bottom axis, stand
    // for all axes.
    m_defaultPlotTitle = title();
    m_defaultPlotTitle.setColor(PlotDefault::TitleTextColor);
    m_defaultAxisTitle = axisTitle(QwtAxis::XBottom);
    m_defaultAxisTitle.setColor(PlotDefault::TitleTextColor);
    m_defaultTickLabel = tickLabel(QwtAxis::XBottom);
    m_defaultMarkerLabel = m_markerLabel;
    m_defaultPeakLabelFormat = m_peakLabelFormat;
}

VoidPlot::~VoidPlot()
{
    removeActions();
    for (QwtScaleDiv *&division : m_pressScaleDivs) {
        delete division;
        division = nullptr;
    }
}

void VoidPlot::initializeOptions()
{
    // Writes the members directly, so no setter or signal runs for them; the actions are created
    // last, when the options have their values.
    m_logScale = false;
    m_dragZoom = false;
    m_peakLabelVisible = false;
    m_autoScroll = true;
    m_customScaleXType = CustomScale::MassScale;
    m_logScaleMinY = PlotDefault::YLower;
    m_chartColor = PlotDefault::ChartColor;
    m_markerLabelAlignment = Qt::AlignTop;
    m_markerLabelSortOption = Graphora::SortDefault;
    m_moveMarkerKeyModifier = 0;
    m_markerVisible = true;
    m_markerLabelVisible = true;
    m_customPlotOptions = 0x187;
    m_contextMenuItems = 0x3ef;
    createActions();
}

// Empty hooks: the plots that hold data fill them.

void VoidPlot::reset(bool)
{
}

void VoidPlot::initializeData()
{
}

void VoidPlot::updateData()
{
}

int VoidPlot::rtti() const
{
    return 0;
}

QString VoidPlot::plotName() const
{
    return {};
}

void VoidPlot::onMouseLeftClicked(QMouseEvent *)
{
}

void VoidPlot::shiftMarkers(VoidPlot::ShiftDirection)
{
}

void VoidPlot::setCustomScaleDialogHelper(QWidget *)
{
}

void VoidPlot::setPlotSettingDialogHelper(QWidget *)
{
}

void VoidPlot::updatePeakLabels(const PeakLabelFormat &)
{
}

void VoidPlot::appendContextMenu(QMenu &)
{
}

QString VoidPlot::axisValueText(int, double value) const
{
    return NumberText::format(value, 'g', 6);
}

QwtText VoidPlot::defaultPlotTitle() const
{
    return m_defaultPlotTitle;
}

QwtText VoidPlot::defaultAxisTitle(int) const
{
    return m_defaultAxisTitle;
}

TickLabelFormat VoidPlot::defaultTickLabel(int) const
{
    return m_defaultTickLabel;
}

QwtText VoidPlot::defaultMarkerLabel() const
{
    return m_defaultMarkerLabel;
}

PeakLabelFormat VoidPlot::defaultPeakLabelFormat() const
{
    return m_defaultPeakLabelFormat;
}

// start() restarts a running timer, so a burst of calls ends in one replot, ReplotDelay after the
// last of them. Calls that keep coming faster than the delay keep pushing it back.
void VoidPlot::replotLater()
{
    m_replotTimer->start();
}

// Flags: each reports its value only while its action exists.

bool VoidPlot::isLogScale() const
{
    return m_logScale && m_logScaleAct;
}

bool VoidPlot::isDragZoom() const
{
    return m_dragZoom && m_dragZoomAct;
}

bool VoidPlot::isPeakLabelVisible() const
{
    return m_peakLabelVisible && m_peakLabelAct;
}

bool VoidPlot::isAutoScroll() const
{
    return m_autoScroll && m_autoScrollAct;
}

// The setters store first, so that a programmatic change runs the toggle slot
// through the action only where the action's state changes.
void VoidPlot::setLogScale(bool on)
{
    m_logScale = on;
    if (m_logScaleAct)
        m_logScaleAct->setChecked(on);
}

void VoidPlot::setDragZoom(bool on)
{
    m_dragZoom = on;
    if (m_dragZoomAct)
        m_dragZoomAct->setChecked(on);
}

void VoidPlot::setPeakLabelVisible(bool on)
{
    m_peakLabelVisible = on;
    if (m_peakLabelAct)
        m_peakLabelAct->setChecked(on);
}

void VoidPlot::setAutoScroll(bool on)
{
    m_autoScroll = on;
    if (m_autoScrollAct)
        m_autoScrollAct->setChecked(on);
}

void VoidPlot::toggleAutoScroll(bool on)
{
    m_autoScroll = on;
    Q_EMIT autoScrollToggled(on);
}

// Called with the value already stored, as when setPeakLabelVisible() stored it first, it emits
// nothing; toggleAutoScroll() has no such test and emits each time.
void VoidPlot::togglePeakLabels(bool on)
{
    if (on == m_peakLabelVisible)
        return;
    m_peakLabelVisible = on;
    Q_EMIT peakLabelVisibilityToggled(on);
}

void VoidPlot::enableDarkMode(bool on)
{
    if (on == m_darkMode)
        return;
    m_darkMode = on;
    Q_EMIT darkModeEnabled(on);
}

// Colours; none redraws by itself.

void VoidPlot::setCanvasBgColor(const QColor &color)
{
    if (canvasBackground().color() == color)
        return;
    setCanvasBackground(QBrush(color));
    Q_EMIT canvasBgColorChanged(color);
}

void VoidPlot::setMajorGridColor(const QColor &color)
{
    if (m_grid->majorPen().color() == color)
        return;
    m_grid->setMajorPen(color, 0, Qt::SolidLine);
    Q_EMIT majorGridColorChanged(color);
}

void VoidPlot::setMinorGridColor(const QColor &color)
{
    if (m_grid->minorPen().color() == color)
        return;
    m_grid->setMinorPen(color, 0, Qt::SolidLine);
    Q_EMIT minorGridColorChanged(color);
}

void VoidPlot::setChartColor(const QColor &color)
{
    // An invalid colour is refused here, while the canvas and grid setters only compare.
    if (!color.isValid() || color == m_chartColor)
        return;
    m_chartColor = color;
    Q_EMIT chartColorChanged(m_chartColor);
}

// Titles

void VoidPlot::setPlotTitle(const QwtText &newTitle)
{
    if (newTitle == plotTitle())
        return;
    if (m_subTitleSet)
        m_subTitle = newTitle.text();
    // The whole text is stored before setTitle(), since that may lay out the plot and
    // updateLayout() reads it for the tool tips. The call after it covers two long titles cut to
    // the same text, for which Qwt sees no change and lays out nothing.
    m_wholeTitle = m_subTitleSet ? QString() : newTitle.text();
    setTitle(titleAsShown(newTitle));
    showTitleToolTips();
    Q_EMIT plotTitleChanged(newTitle);
}

// Takes over only what newTitle really brings: an empty text or an invalid colour leaves the
// current one. The emitted title always carries the new font, but text and colour only where they
// changed, so a receiver can tell a new colour from a new text.
void VoidPlot::setAxisCustomTitle(int axis, const QwtText &newTitle)
{
    if (!QwtAxis::isValid(axis))
        return;
    QwtText current = customAxisTitle(axis);
    QwtText emitted;
    emitted.setFont(newTitle.font());
    bool changed = false;
    if (!newTitle.isEmpty() && newTitle.text() != current.text()) {
        // takeTextOf() keeps the old font and colour in current, so the two comparisons below
        // still test against the look before the call.
        takeTextOf(current, newTitle);
        takeTextOf(emitted, newTitle);
        changed = true;
    }
    if (newTitle.font() != current.font()) {
        current.setFont(newTitle.font());
        changed = true;
    }
    if (newTitle.color().isValid() && newTitle.color() != current.color()) {
        current.setColor(newTitle.color());
        emitted.setColor(newTitle.color());
        changed = true;
    }
    if (!changed)
        return;
    m_wholeAxisTitles[axis] = current.text();
    setAxisTitle(axis, titleAsShown(current));
    showTitleToolTips();
    Q_EMIT axisTitleChanged(axis, emitted);
}

QwtText VoidPlot::customAxisTitle(int axis) const
{
    QwtText title = axisTitle(axis);
    if (QwtAxis::isValid(axis) && showsCutShort(title, m_wholeAxisTitles[axis]))
        title.setText(m_wholeAxisTitles[axis]);
    return title;
}

// Only stores the text and refreshes the tool tip; the drawn title stays until replaceSubTitle()
// or other code sets it.
void VoidPlot::setSubTitle(const QString &text)
{
    m_subTitle = text;
    m_subTitleSet = true;
    m_wholeTitle.clear();
    showTitleToolTips();
}

QString VoidPlot::shownSubTitle() const
{
    return Graphora::shownTitleText(m_subTitle);
}

void VoidPlot::replaceSubTitle(const QString &text)
{
    QwtText shown = title();
    // What follows the old sub title in the drawn title is kept: "Run 1 (3 scans)" with "Run 1"
    // replaced by "Run 2" becomes "Run 2 (3 scans)". The old one must be read before setSubTitle()
    // overwrites it; a title that does not begin with it is replaced whole.
    const QString old = shownSubTitle();
    const QString added
        = m_subTitleSet && shown.text().startsWith(old) ? shown.text().mid(old.size()) : QString();
    setSubTitle(text);
    shown.setText(shownSubTitle() + added);
    setTitle(shown);
}

// The look comes from the drawn title, the text from the stored whole one; with a sub title set,
// text added after it is not part of the result.
QwtText VoidPlot::plotTitle() const
{
    QwtText whole = title();
    if (m_subTitleSet)
        whole.setText(m_subTitle);
    else if (showsCutShort(whole, m_wholeTitle))
        whole.setText(m_wholeTitle);
    return whole;
}

// The tool tip of a title gives the whole text that the title shows cut
// short. A tool tip that other code gave the title's widget stays.
void VoidPlot::showTitleToolTips()
{
    // The given text is the tool tip this method set last. A widget whose tool tip differs has got
    // one from elsewhere and is skipped.
    const auto follow = [](QWidget *widget, QString &given, const QString &toolTip) {
        if (widget->toolTip() != given)
            return;
        widget->setToolTip(toolTip);
        given = toolTip;
    };
    QString whole;
    if (m_subTitleSet)
        whole = m_subTitle;
    else if (showsCutShort(title(), m_wholeTitle))
        whole = m_wholeTitle;
    follow(titleLabel(), m_titleToolTip, Graphora::titleToolTip(whole));
    for (int axis = 0; axis < QwtAxis::AxisPositions; ++axis) {
        const QString &wholeAxis = m_wholeAxisTitles[axis];
        follow(axisWidget(axis), m_axisToolTips[axis],
               showsCutShort(axisTitle(axis), wholeAxis) ? Graphora::titleToolTip(wholeAxis)
                                                      : QString());
    }
}

// Legend

void VoidPlot::enableLegend(QwtPlot::LegendPosition position)
{
    if (m_plotLegend)
        return;
    m_plotLegend = new QwtLegend(this);
    m_plotLegend->setDefaultItemMode(QwtLegendData::Checkable);
    insertLegend(m_plotLegend, position, -1);
    connect(m_plotLegend, &QwtLegend::checked, this, &VoidPlot::togglePlotItem);
}

void VoidPlot::disableLegend()
{
    if (!m_plotLegend)
        return;
    m_plotLegend->disconnect();
    insertLegend(nullptr); // deletes the legend the plot owns
    // enableLegend() tests this pointer, so it must be null before a legend can be added again.
    m_plotLegend = nullptr;
}

void VoidPlot::togglePlotItem(const QVariant &itemInfo, bool on, int)
{
    if (QwtPlotItem *item = infoToItem(itemInfo))
        item->setVisible(on);
    replotLater();
}

// Canvas events

bool VoidPlot::eventFilter(QObject *watched, QEvent *event)
{
    if (!isEnabled() || watched != canvas())
        return QwtPlot::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_mousePressPosition = mouse->position().toPoint();
        if (mouse->button() == Qt::RightButton) {
            m_rightButtonHeld = true;
            m_contextMenuPending = false;
            const int axes[3] = {QwtAxis::XBottom, QwtAxis::YLeft, QwtAxis::YRight};
            // Copies the scales as they are at the press, in the order bottom, left, right,
            // together with the values under the pointer, because the axes can change while the
            // button is held.
            for (int i = 0; i < 3; ++i)
                *m_pressScaleDivs[i] = axisScaleDiv(axes[i]);
            Graphora::Internal::PressPoint &press = Graphora::Internal::pressPoint();
            press.x = invTransform(QwtAxis::XBottom, m_mousePressPosition.x());
            press.yLeft = invTransform(QwtAxis::YLeft, m_mousePressPosition.y());
            press.yRight = invTransform(QwtAxis::YRight, m_mousePressPosition.y());
        }
        return false;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Equality, not a bit test: the drag zoom pauses while a second button is held.
        if (m_dragZoom && m_dragZoomAct && mouse->buttons() == Qt::RightButton)
            dragZoomTo(mouse->position().toPoint(), mouse->modifiers());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            m_rightButtonHeld = false;
            // The waiting flag is cleared even when the pointer has moved more than
            // ClickTolerance, so a drag drops the menu for good.
            if (m_contextMenuPending) {
                m_contextMenuPending = false;
                const QPoint position = mouse->position().toPoint();
                QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, position,
                                            mouse->globalPosition().toPoint(), mouse->modifiers());
                if (isNearPress(position, m_mousePressPosition))
                    createContextMenu(&menuEvent);
            }
        }
        return QwtPlot::eventFilter(watched, event);
    }
    case QEvent::ContextMenu: {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        // Platforms that ask for the menu on the press would leave no way to
        // drag: the menu then waits for the release.
        if (menuEvent->reason() == QContextMenuEvent::Mouse && m_rightButtonHeld) {
            m_contextMenuPending = true;
            return false;
        }
        // Where the menu is asked for after the release, m_rightButtonHeld is false by now and the
        // menu opens from here, unless the pointer was dragged away.
        if (isNearPress(menuEvent->pos(), m_mousePressPosition))
            createContextMenu(menuEvent);
        return false;
    }
    default:
        return QwtPlot::eventFilter(watched, event);
    }
}

bool VoidPlot::isMouseLeftClicked(QMouseEvent *event)
{
    // The panner uses the same button, so a release more than ClickTolerance pixels from the press
    // is a pan, not a click.
    return event->type() == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton
        && event->modifiers() == Qt::NoModifier
        && isNearPress(QPoint(int(event->position().x()), int(event->position().y())),
                       m_mousePressPosition);
}

QSize VoidPlot::sizeHint() const
{
    m_sizeHints.check(*this);
    if (!m_sizeHints.size.isValid())
        m_sizeHints.size = QwtPlot::sizeHint();
    return m_sizeHints.size;
}

QSize VoidPlot::minimumSizeHint() const
{
    m_sizeHints.check(*this);
    if (!m_sizeHints.minimum.isValid())
        m_sizeHints.minimum = QwtPlot::minimumSizeHint();
    return m_sizeHints.minimum;
}

void VoidPlot::updateLayout()
{
    // A resize alone changes no hint; anything else that lays the plot out
    // again may have.
    if (!m_resizing)
        m_sizeHints.clear();
    QwtPlot::updateLayout();
    // A title set through Qwt directly gets its tool tip brought up to date at the next layout.
    showTitleToolTips();
}

void VoidPlot::resizeEvent(QResizeEvent *event)
{
    // QwtPlot::resizeEvent() calls updateLayout(), which keeps the size hints while this flag is
    // set.
    m_resizing = true;
    QwtPlot::resizeEvent(event);
    m_resizing = false;
}

void VoidPlot::changeEvent(QEvent *event)
{
    m_sizeHints.clear();
    QwtPlot::changeEvent(event);
}

void VoidPlot::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
            shiftMarkers(ShiftLeft);
            return;
        case Qt::Key_Right:
            shiftMarkers(ShiftRight);
            return;
        case Qt::Key_Home:
            shiftMarkers(ShiftFirst);
            return;
        case Qt::Key_End:
            shiftMarkers(ShiftLast);
            return;
        default:
            break;
        }
    }
    // Keys not taken above go to QWidget, which ignores them so that the parent gets them.
    QWidget::keyPressEvent(event);
}
