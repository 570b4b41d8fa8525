// Preloaded into the programs that the start-up benches time: ends the
// process once its main window has painted for the first time, so that the
// process's run time is its time to first paint. With
// BENCH_FIRST_PAINT_OF=trend it waits instead for the first painted plot
// canvas that draws a curve with samples. On X the process ends once the
// server has taken in that paint, so that every program is timed to the
// same point whether or not it asks the server for something before then.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// A round trip: the server answers only after every earlier request.
void waitForDisplayServer()
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool drawsSamples(const QWidget *canvas)
{
    const auto *plot = qobject_cast<const QwtPlot *>(canvas->parentWidget());
    if (!plot || plot->canvas() != canvas)
        return false;
    for (const QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        if (item->isVisible() && static_cast<const QwtPlotCurve *>(item)->dataSize() > 0)
            return true;
    }
    return false;
}

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(bool trend, QObject *parent)
        : QObject(parent)
        , m_trend(trend)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto *widget = static_cast<QWidget *>(watched);
        if (!qobject_cast<QMainWindow *>(widget->window()))
            return false;
        if (m_trend && !drawsSamples(widget))
            return false;
        m_seen = true;
        // Runs once this paint has been flushed to the display server.
        QTimer::singleShot(0, [] {
            waitForDisplayServer();
            std::_Exit(0);
        });
        return false;
    }

private:
    bool m_trend;
    bool m_seen = false;
};

void watchFirstPaint()
{
    const bool trend = qgetenv("BENCH_FIRST_PAINT_OF") == "trend";
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new FirstPaintWatch(trend, app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstPaint)
