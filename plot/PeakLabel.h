#pragma once

#include "GraphoraGlobal.h"
#include "PlotAttributes.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QVariant>

#include <qwt_plot_item.h>

#include <memory>

// A short text drawn above a data point and rotated by whole degrees: the
// label of a peak. The owning plot decides which peaks get one and gives it
// the plot's peak-label format. The text is plain: gas names come from the
// user and never carry markup.
class GRAPHORA_EXPORT PeakLabel : public QwtPlotItem
{
public:
    explicit PeakLabel(const QString &text = QString());
    PeakLabel(const QString &text, const PeakLabelFormat &format);
    PeakLabel(const QString &text, const QFont &font, const QColor &color, double rotation);
    PeakLabel(const PeakLabel &other);
    PeakLabel &operator=(const PeakLabel &) = delete;
    ~PeakLabel() override;

    int rtti() const override;
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

    const QColor &color() const;
    const QFont &font() const;
    const PeakLabelFormat &format() const;
    const QPen &pen() const;
    QString text() const;
    double textRotation() const;
    QVariant userData(int role) const;
    QPointF value() const;
    double xValue() const;
    double yValue() const;

    void setColor(const QColor &color);
    void setFont(const QFont &font);
    void setFormat(const PeakLabelFormat &format);
    void setPen(const QPen &pen);
    void setText(const QString &text);
    void setTextRotation(double rotation);
    void setValue(const QPointF &value);
    void setValue(double x, double y);
    void setUserData(int role, const QVariant &value);

    static constexpr int Rtti = 1100;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
