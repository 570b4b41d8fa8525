#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Switches the scaling of the run's pressure data on or off and takes its
// factor. OK is refused, with a message naming the range, for a factor that
// reads as a number not above 0: it would scale all pressure data by it.
class PressureReductionDialog : public QDialog
{
    Q_OBJECT

public:
    PressureReductionDialog(bool enabled, double factor, QWidget *parent = nullptr);
    ~PressureReductionDialog() override;

    bool isScalingEnabled() const;
    // The typed factor; 1 when the text is no number.
    double scalingFactor() const;

public Q_SLOTS:
    void accept() override;

private:
    struct Form
    {
        QCheckBox *enablePRCheckBox = nullptr;
        QLabel *scalingFactorLabel = nullptr;
        QLineEdit *scalingFactorLineEdit = nullptr;
        QDialogButtonBox *buttonBox = nullptr;
    };

    void setupForm();

    std::unique_ptr<Form> m_ui;
};
