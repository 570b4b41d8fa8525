#pragma once

#include "GraphoraGlobal.h"

#include <QList>
#include <QSettings>
#include <QString>

namespace CustomScale {
enum XScaleType { MassScale = 0, TimeScale = 1 };
} // namespace CustomScale

// One saved custom scale: its label, built from the bounds, and the bounds of
// x, the left y axis and the right y axis (0 and 0: no right-axis bounds).
struct GRAPHORA_EXPORT CustomScaleEntry
{
    QString label;
    double xLower = 1.0;
    double xUpper = 10.0;
    double yLower = 1e-14;
    double yUpper = 1e-6;
    double yRightLower = 0.0;
    double yRightUpper = 0.0;

    bool hasRightAxis() const { return yRightLower != 0.0 || yRightUpper != 0.0; }
};

// The most recent custom scales of one kind of x axis, most recent first,
// kept in the application's settings store; every plot with the same kind of
// x axis offers the same list.
class GRAPHORA_EXPORT CustomScaleSettings : public QSettings
{
    Q_OBJECT

public:
    CustomScaleSettings(CustomScale::XScaleType type, QObject *parent);
    ~CustomScaleSettings() override;

    // Records a scale in front and saves the list. The right bounds
    // (smallest positive double, largest double) mean that the plot shows no
    // right axis; they are stored as 0 and 0.
    void add(double xLower, double xUpper, double yLower, double yUpper, double yRightLower,
             double yRightUpper);
    void load();
    void save();

    const QList<CustomScaleEntry> &entries() const { return m_entries; }
    CustomScale::XScaleType xType() const { return m_type; }
    QString rootKey() const { return m_rootKey; }
    void setRootKey(const QString &key) { m_rootKey = key; }
    void setMaxItems(int count) { m_maxItems = count; }

    // The texts of the bounds as the label shows them.
    static QString xBoundText(CustomScale::XScaleType type, double value);
    static QString yBoundText(double value);

private:
    QString groupName() const;
    void load(QSettings &store);
    void writeEntries(QSettings &store) const;

    QList<CustomScaleEntry> m_entries;
    QString m_rootKey;
    int m_maxItems = 5;
    CustomScale::XScaleType m_type;
    bool m_loaded = false;
};
