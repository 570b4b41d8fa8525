#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

#include <functional>

class MassRangeCfg;
class PlotDataBuffer;
class Preferences;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QwtPlotMarker;
class VoidPlot;
struct SpectrumScan;

// What the analog and the histogram preview attach alike: the masses of the
// configuration with the shown scan's values over the intensity series, the
// horizontal selection line, and the selecting input (Shift with the mouse
// selects the level at the pointer; a left click, Return or Enter the marked
// sample; Ctrl with a scan key asks for another scan). The plot owns it.
class ScanPreviewTools : public QObject
{
    Q_OBJECT

public:
    // The configuration stays the caller's.
    ScanPreviewTools(VoidPlot *plot, const MassRangeCfg *configuration, int dataUnit);

    const QList<double> &masses() const { return m_masses; }
    int dataUnit() const { return m_dataUnit; }
    QString dataUnitName() const;
    // Lower bound of the log y axis: none for the scan's detector 2.
    double logScaleLowerBound(const Preferences *preferences) const;

    // Draws scan (which stays the caller's; null for none) over the masses
    // on the intensity series, a data curve or bar chart.
    template<typename Series> void bindIntensity(Series *intensity, const SpectrumScan *scan)
    {
        bind(
            intensity, [intensity] { intensity->updateSamples(); }, scan);
    }
    void setScan(const SpectrumScan *scan);

    // The plot's selection marker and the marker of its intensity series,
    // as they are when asked.
    using MarkerOf = std::function<QwtPlotMarker *()>;
    void setMarkers(MarkerOf selectionLine, MarkerOf seriesMarker);
    // (0, 0) hides the line.
    void moveSelectionLine(const QPointF &point);
    // A canvas mouse event after the base had it; leftClicked is the plot's
    // own test of the event.
    void handleCanvasEvent(QObject *watched, QEvent *event,
                           const std::function<bool(QMouseEvent *)> &leftClicked);
    // False when the key is the base's to handle.
    bool handleKey(const QKeyEvent *event);

Q_SIGNALS:
    void sampleSelected(const QPointF &point);
    void nextScanRequested(int step);
    // The plot redraws later.
    void selectionLineMoved();

private:
    void bind(PlotDataBuffer *intensity, std::function<void()> updateSamples,
              const SpectrumScan *scan);
    void selectMarkedSample();

    VoidPlot *m_plot = nullptr;
    const MassRangeCfg *m_configuration = nullptr;
    int m_dataUnit = 0;
    QList<double> m_masses;
    PlotDataBuffer *m_intensity = nullptr;
    std::function<void()> m_updateSamples;
    MarkerOf m_selectionLine;
    MarkerOf m_seriesMarker;
};
