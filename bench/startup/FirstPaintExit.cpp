// Preloaded into the programs that the start-up benches time: ends the
// process once its main window has painted for the first time, so that the
// process's run time is its time to first paint. With
// BENCH_FIRST_PAINT_OF=trend it waits instead for the first painted plot
// canvas that draws a curve with samples.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <cstdlib>

namespace {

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
        // Runs once this paint has been flushed to the screen.
        QTimer::singleShot(0, [] { std::_Exit(0); });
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
