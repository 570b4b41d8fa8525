#pragma once

#include "GraphoraGlobal.h"
#include "SpacedLabelScaleDraw.h"

#include <QObject>
#include <QString>

#include <memory>

class QDateTime;

// Tick labels of a time axis whose values are seconds from a reference:
// elapsed time (format 1) or the local clock time (format 2). After every
// draw it reports the format of the labels shown ("hh:mm:ss", "day hh:mm",
// "week", ...) when that changed. Labels that would run together are thinned
// out.
class GRAPHORA_EXPORT TimeScaleDraw : public QObject, public SpacedLabelScaleDraw
{
    Q_OBJECT

public:
    TimeScaleDraw();
    ~TimeScaleDraw() override;

    int timeFormat() const { return m_timeFormat; }
    // The reference is taken only together with the local format.
    void setTimeFormat(int format, const QDateTime *reference = nullptr);
    void setReferenceTime(const QDateTime *reference);
    QString labelFormat() const { return *m_labelFormat; }

    void draw(QPainter *painter, const QPalette &palette) const override;
    QwtText label(double value) const override;

Q_SIGNALS:
    void labelFormatChanged(const QString &format);

private:
    QString elapsedLabel(double value, double range) const;
    QString localLabel(double value, double range) const;
    void reportLabelFormat() const;

    int m_timeFormat = 1;
    const QDateTime *m_reference = nullptr;
    // Updated from the constant draw.
    std::unique_ptr<QString> m_labelFormat;
};
