#pragma once

#include "WaitCursor.h"

#include <QDialog>
#include <QList>
#include <QString>

class DeviceProxy;
class QDialogButtonBox;
class QPushButton;
class QTableWidget;
class QTimer;

// The series Z20 electronics calibration: runs the ticked built-in
// procedures one after another, each for its run time, and reads every
// result from event status register 0.
class MultiCalibration : public QDialog
{
    Q_OBJECT

public:
    enum Column { Col_ProcNum = 0, Col_ProcName, Col_Status };
    Q_ENUM(Column)

    explicit MultiCalibration(DeviceProxy *proxy, QWidget *parent = nullptr);
    ~MultiCalibration() override;

    // Scales the procedures' run times and the polling pace (tests shorten them).
    void setTimeScale(double scale);

public Q_SLOTS:
    void onCalButtonClicked();
    void runCalibration();
    void onEventStatusReplied(int reg, int value);
    void onRejected();

private:
    void fillTable();
    void startTimer(int ms);
    void setStatus(int row, const QString &text);
    QString status(int row) const;
    void setChecksEnabled(bool enabled);
    void askResult();

    QString m_calibrateText;
    QString m_stopText;
    QString m_cancelledText;
    QString m_pendingText;
    QString m_inProgressText;
    QString m_completeText;
    QString m_failedText;
    QTableWidget *m_table = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QPushButton *m_calButton = nullptr;
    QTimer *m_timer = nullptr;
    DeviceProxy *m_proxy;
    QList<int> m_queue;
    int m_inProgress = -1;
    int m_awaiting = 0;
    double m_timeScale = 1.0;
    WaitCursor m_waitCursor;
};
