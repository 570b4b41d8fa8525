#pragma once

#include "PeakTuneScanRate.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

#include <climits>

class ConfigurationManager;
class DeviceProxy;
class PeakTuneCfg;
class QDoubleSpinBox;
class QTableWidget;
class QTableWidgetItem;

// Automatic peak tuning of a series Z20 instrument: edits the table of
// target masses and the wanted peak width, sends them with the command to
// tune before every run, asks for the results after every cycle and puts the
// starting settings back on Reset and when it closes.
class AutoPeakTunePane : public QFrame
{
    Q_OBJECT

public:
    AutoPeakTunePane(DeviceProxy *proxy, ConfigurationManager *configurations,
                     QWidget *parent = nullptr);
    ~AutoPeakTunePane() override;

    // After a new connection: the starting width and scan filter are read again.
    void requestDeviceSettings();
    // Reset: the masses and the width the pane started with.
    void restoreInitial();
    // The pre-run check: refuses masses that are too few or too close, else
    // sends the tuning settings.
    void checkBeforeRun(QString &errMsg);

    QTableWidget *massTable() const { return m_massTable; }
    double initialWidth() const { return m_initialWidth; }
    int initialScanFilter() const { return m_initialScanFilter; }

    static constexpr int MinMass = 12;
    static constexpr int MaxMass = 200;
    static constexpr int MaxRows = 10;

Q_SIGNALS:
    void modified();

public Q_SLOTS:
    void updateMassTable(QTableWidgetItem *item);
    void onScanFilterAvailable(int value);
    void updatePeakWidthSpinBox(double width);
    void setRgaPeakWidth(double width);
    void setScanRate(double rate);
    void setDiscreteScanRate(int index);
    void onRgaModelChanged(int modelNumber);
    void onMassesAdjusted();
    void onRunEnded();
    void onCycleEnded();
    void setOriginalCellValue(int row, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupForm();
    void refreshMassTable();
    void applyAutoTuneSettings();
    bool clearCurrentCell();

    QPointer<DeviceProxy> m_proxy;
    ConfigurationManager *m_configurations;
    QPointer<PeakTuneCfg> m_cfg;
    const int m_minRowCount = 5;
    double m_initialWidth = -1000.0;
    int m_initialScanFilter = INT_MIN;
    QList<int> m_initialMasses;
    QString m_cellTextBeforeEdit;

    QTableWidget *m_massTable = nullptr;
    QDoubleSpinBox *m_peakWidthSpinBox = nullptr;
    PeakTuneScanRate m_scanRate;
};
