#pragma once

#include "FwComm.h"
#include "FwImage.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QThread;

namespace Ui {
class RgaFwUpdateDialog;
}

// Programs, verifies and reboots an RGA's firmware over its USB serial port.
// Each button runs one job on the dialog's worker thread; the ports come
// from the port provider, listed once at construction.
class RgaFwUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RgaFwUpdateDialog(QWidget *parent = nullptr);
    ~RgaFwUpdateDialog() override;

    // The serial ports the dialogs list and open, replaceable so that tests
    // never reach a device; a provider without functions restores the
    // platform's ports.
    static void setPortProvider(FwPortProvider provider);

public Q_SLOTS:
    void selectImage();
    void onProgram();
    void onVerify();
    void onReset();
    void onProgress(int percent);
    void onError(const QString &text);
    void onThreadFinished();
    // Escape must not close the dialog while the instrument is being flashed.
    void reject() override { }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool loadImage();
    bool checkPort();
    void startJob(FwComm *job, bool flashing);
    void setControlsEnabled(bool enabled);

    std::unique_ptr<Ui::RgaFwUpdateDialog> m_ui;
    std::unique_ptr<FwImage> m_image;
    FwPortProvider m_ports;
    QPointer<FwComm> m_job;
    QThread *m_thread;
    bool m_flashing = false;
};
