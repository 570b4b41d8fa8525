#pragma once

#include <QMessageBox>

// Reminds the user to calibrate the detector before a tuning and offers to
// do so: accepted by "Continue"; the check box "Calibrate Detector" (ticked
// at first) is the message box's own.
class CalOptMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    explicit CalOptMessageBox(const QString &title, QWidget *parent = nullptr);
};
