#pragma once

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class Preferences;
class RgaParams;
class QWidget;

// What the scan plots need of the program around them: the preferences, the
// connected RGA's parameter set, the auxiliary query options, the last data
// folder and the common gases. The main window registers one; without a host
// (a plot used outside the program) the plots have no preferences, no peak
// labels and no RGA identification.
class ScanPlotHost : public QObject
{
    Q_OBJECT

public:
    explicit ScanPlotHost(QObject *parent = nullptr);
    ~ScanPlotHost() override;

    // The registered host, or null. A host unregisters itself when destroyed.
    static ScanPlotHost *instance();
    static void setInstance(ScanPlotHost *host);

    // Parent of the dialogs the plots open; may be null.
    virtual QWidget *dialogParent() const = 0;
    virtual Preferences *preferences() const = 0;
    // Null when no RGA is connected or its set is gone.
    virtual RgaParams *rgaParams() const = 0;
    // Auxiliary signal id -> non-zero when queried each cycle; may be null.
    virtual QSharedPointer<QMap<int, int>> ssQueryOpts() const = 0;
    virtual QString lastDataFileLocation() const = 0;
    // The first common gas, by ascending mass, within mass +- tolerance.
    virtual QString commonGasNameAt(double mass, double tolerance) const = 0;

Q_SIGNALS:
    void commonGasesUpdated();
};
