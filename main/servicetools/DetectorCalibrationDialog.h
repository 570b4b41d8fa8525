#pragma once

#include <QDialog>

class DeviceProxy;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QTimer;

// Runs the RGA's detector (electrometer) calibration with a 120 s time-out.
// Stand-alone it ends on "Calibration is finished." and OK; chained before a
// tuning it closes itself as accepted. Anything but a completed calibration
// ends rejected, so that a chained tuning never starts uncalibrated.
class DetectorCalibrationDialog : public QDialog
{
    Q_OBJECT

public:
    // standAlone 1: stays open at the end; 0: accepted at once.
    DetectorCalibrationDialog(DeviceProxy *proxy, int standAlone, QWidget *parent = nullptr);
    ~DetectorCalibrationDialog() override;

    // Scales the one-second tick (tests shorten it).
    void setTimeScale(double scale);

public Q_SLOTS:
    void finish();
    void abort();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupForm();
    void tick();
    void showOkOnly();
    void notAvailable();

    DeviceProxy *m_proxy;
    int m_standAlone;
    int m_elapsed = 0;
    bool m_timedOut = false;
    QTimer *m_timer = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_waitLabel = nullptr;
    QLabel *m_timeElapsedLabel = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
