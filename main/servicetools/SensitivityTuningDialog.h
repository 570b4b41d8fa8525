#pragma once

#include <QDialog>
#include <QMessageBox>

class DeviceProxy;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QWidget;

// Finds the RGA's partial- or total-pressure sensitivity (A/Torr) from one
// ion current reading and a reference pressure read from a gauge, and
// writes it into the instrument on Save (in mA/Torr).
class SensitivityTuningDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SensitivityTuningDialog(DeviceProxy *proxy, QWidget *parent = nullptr);
    ~SensitivityTuningDialog() override;

    // Scales the reading time-out (tests shorten it).
    void setTimeScale(double scale);

public Q_SLOTS:
    void onPartialPressureSelected(bool selected);
    void measureIonCurrent();
    void calculateSensitivity(double ionCurrent);
    void updateCalculation();
    void reset();
    void save();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupForm();
    bool isPresetCisMode() const;
    // A modal box offering Help next to its dismissal; Help opens the topic.
    void advancedModeRequired(QMessageBox::Icon icon, const QString &text);
    QPushButton *saveButton() const;
    void showFactor(double ionCurrent);
    double keptReading() const;

    DeviceProxy *m_proxy;
    QTimer *m_timer = nullptr;
    const double m_offset = 0.0;
    double m_keptAtMeasure = 0.0;
    QRadioButton *m_ppRadioButton = nullptr;
    QRadioButton *m_tpRadioButton = nullptr;
    QWidget *m_massContainer = nullptr;
    QSpinBox *m_massSpinBox = nullptr;
    QLineEdit *m_refPressureLineEdit = nullptr;
    QLineEdit *m_ionCurrentEdit = nullptr;
    QPushButton *m_measureButton = nullptr;
    QLineEdit *m_sensitivityFactorEdit = nullptr;
    QLabel *m_offsetLabel = nullptr;
    QLabel *m_cisWarningLabel = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
