#pragma once

#include <QDialog>

class QLabel;
class QRadioButton;
class QSpinBox;
class QWidget;

// Asks for an averaging function and its scan count for data already on
// screen. It only collects the answer; the caller reads it after OK.
// No meta-object of its own: its texts belong to QDialog's context.
class AvgSetupDialog : public QDialog
{
public:
    explicit AvgSetupDialog(QWidget *parent);

    // Closes the dialog unless a number field holds a text it took for no
    // number; the box that refuses it names the field.
    void accept() override;

    // 0 linear, 1 exponential, anything else none.
    void setAveragingFunction(int function);
    // -1 none, 0 linear, 1 exponential.
    int averagingFunction() const;
    void setAveragingNScan(int n);
    int averagingNScan() const;

private:
    void updateScanRow();

    QRadioButton *m_noneButton = nullptr;
    QRadioButton *m_linearButton = nullptr;
    QRadioButton *m_exponentialButton = nullptr;
    QWidget *m_scanRow = nullptr;
    QLabel *m_countLabel = nullptr;
    QSpinBox *m_countBox = nullptr;
    QLabel *m_scansLabel = nullptr;
};
