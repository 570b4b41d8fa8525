#pragma once

#include <QJsonObject>
#include <QObject>

class ScanDataManager;

// The owner of the per-step docks. Here only what the main window and the
// file manager need of it; the docks come with their own work.
class DockManager : public QObject
{
    Q_OBJECT

public:
    DockManager(ScanDataManager *scanData, QObject *parent);

    void raiseRgaPlotDocks() { }
    bool hasUnsavedChanges() const { return false; }

    // The docks' view objects as the array "dockWidgets".
    void saveViews(QJsonObject &jObj) const;
    // 206 when the object has no "dockWidgets"; else rebuilds the docks, 0.
    int restoreViews(const QJsonObject &jObj);
    // Every plot dock switches to the unit.
    void setDataUnit(int unit);
    int dataUnit() const { return m_dataUnit; }

private:
    ScanDataManager *m_scanData = nullptr;
    int m_dataUnit = -1;
};
