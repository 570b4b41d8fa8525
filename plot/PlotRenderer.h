#pragma once

#include "GraphoraGlobal.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QSizeF>

#include <qwt_plot_renderer.h>

class QwtPlot;

// Renders a plot into an image, a PDF or an SVG document, with the logo in the
// top right corner of the canvas, and asks where to export it.
class GRAPHORA_EXPORT PlotRenderer : public QwtPlotRenderer
{
    Q_OBJECT

public:
    explicit PlotRenderer(QObject *parent = nullptr);
    ~PlotRenderer() override;

    // Asks for a file and renders the plot into it. False when there is no
    // plot, the dialog was cancelled or the file could not be written whole;
    // then an existing file keeps its bytes and lastError says why (empty
    // when nothing was tried).
    bool exportTo(QwtPlot *plot, const QString &documentName, const QSizeF &sizeMM, int resolution);
    QString lastError() const { return m_lastError; }

    void renderCanvas(const QwtPlot *plot, QPainter *painter, const QRectF &canvasRect,
                      const QwtScaleMap *maps) const override;

    virtual void renderLogo(const QwtPlot *plot, QPainter *painter, const QRectF &canvasRect) const;
    virtual QImage logoImage(int height) const;

private:
    QByteArray renderDocumentBytes(QwtPlot *plot, const QString &format, const QSizeF &sizeMM,
                                   int resolution, QString *error);

    QMap<QString, QString> m_imageFilters; // extension -> dialog filter
    QString m_lastError;
};
