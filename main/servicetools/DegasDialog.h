#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class DeviceProxy;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

// Degasses the ion source of the connected RGA for a chosen number of
// minutes with a count-down. Every end of a degas closes the dialog; while
// one runs, Escape and the window's close button do nothing.
class DegasDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DegasDialog(DeviceProxy *proxy, QWidget *parent = nullptr);
    ~DegasDialog() override;

    // Scales the count-down's one-second tick (tests shorten it).
    void setTimeScale(double scale);

public Q_SLOTS:
    void run();
    void updateTime();
    void onDegasFinished();
    void onDeviceError(int code, QString text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Form
    {
        QLabel *degasTimeLabel = nullptr;
        QSpinBox *degasTimeSpinBox = nullptr;
        QProgressBar *progressBar = nullptr;
        QLabel *timeremainingLabel = nullptr;
        QPushButton *controlButton = nullptr;
    };

    void setupForm();
    QString remainingText(int seconds) const;
    bool isZ20() const;
    void finish();

    DeviceProxy *m_proxy;
    std::unique_ptr<Form> m_ui;
    QString m_startText;
    QString m_stopText;
    int m_totalSeconds = 0;
    int m_remainingSeconds = 0;
    QTimer *m_timer;
};
