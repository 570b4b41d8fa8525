#pragma once

#include <QObject>

class ScanDataManager;

// The owner of the per-step docks. Here only what the main window needs of it
// at construction; the docks come with their own work.
class DockManager : public QObject
{
    Q_OBJECT

public:
    DockManager(ScanDataManager *scanData, QObject *parent);

    void raiseRgaPlotDocks() {}

private:
    ScanDataManager *m_scanData = nullptr;
};
