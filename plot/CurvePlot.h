#pragma once

#include "VoidPlot.h"

#include <QList>
#include <QMultiMap>
#include <QPointF>

#include <memory>

class QwtPlotCurve;
class QwtSymbol;

// The line plot: an ordered list of curves, each with an optional series
// marker parallel to it, the data marker that follows the mouse or the arrow
// keys along the curves, a selection marker on one sample of the first curve,
// checkable legend entries with a menu that edits a curve's line and symbol,
// and a line width it can impose on every curve.
//
// The virtual operations added here follow VoidPlot's and precede those of
// the time curve plot; the program's plots override them by position.
// Append, never reorder.
class GRAPHORA_EXPORT CurvePlot : public VoidPlot
{
    Q_OBJECT

public:
    explicit CurvePlot(QWidget *parent = nullptr);
    ~CurvePlot() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    int rtti() const override;

protected:
    void shiftMarkers(VoidPlot::ShiftDirection direction) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void saveFromPlotSettingDialog(const PlotSettingsDialog &dialog) override;
    void setAllMarkersAttrs(int attrs) override;
    void hideAllMarkers() override;

public:
    // 1-4
    virtual void updatePenWidth(int width);
    virtual void applyPenWidthToAll();
    virtual QwtSymbol *createSymbol(const KvbQtPlot::CurveAttributes &attrs) const;
    virtual void createLegendContextMenu(QwtPlotCurve *curve, QContextMenuEvent *event);

protected:
    // 5-17
    virtual int markerLabelWidth(const QString &text);
    virtual void setLegend(QwtPlotCurve *curve);
    virtual void sortMarkerItems(const QMultiMap<QwtPlotCurve *, QString> &items,
                                 QList<QString> &lines);
    virtual void displayMarkers(int pos, const QPointF &point);
    virtual void refreshMarkers();
    virtual void displaySelectionMarker(int index);
    virtual void displaySelectionMarker(int pos, const QPointF &point);
    virtual void alignMarkers();
    virtual void selectSample(int pos, const QPointF &point);
    virtual void selectSample(int pos);
    virtual void selectSampleWithKey();
    virtual bool editCurveAttributes(QwtPlotCurve *curve);
    virtual bool isAnyCurveVisible() const;

Q_SIGNALS:
    void penWidthChanged(int width);
    void sampleSelected(int index);

protected Q_SLOTS:
    void togglePlotItem(const QVariant &itemInfo, bool on, int index) override;

public:
    // withMarker false for a companion curve the data marker leaves alone.
    void appendCurve(QwtPlotCurve *curve, bool withMarker);
    void removeCurve(int index);
    void removeCurve(QwtPlotCurve *curve);
    void removeCurves();
    QList<QwtPlotCurve *> &curves();
    const QList<QwtPlotCurve *> &curves() const;

    int penWidth() const;
    // Stores the width only: no signal, no curve changes.
    void setPenWidth(int width);

    // A negative style, a width or size below 1 and an invalid colour each
    // keep what the curve has.
    void setLineAttributes(int index, int style, int width, const QColor &color);
    void setSymbolAttributes(int index, int style, int size, const QColor &color);

protected:
    void clearSelectionMarker();
    bool isSeriesMarkerAtEnd() const;

private:
    void takeCurveAt(int index);
    bool isListed(const QwtPlotCurve *curve) const;
    void emitSampleSelectedLater(int index);

    struct Private;
    std::unique_ptr<Private> d;
};
