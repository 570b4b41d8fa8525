#pragma once

#include <QDialog>

class QRadioButton;
class QSpinBox;
class QWidget;

// "Intensity Attenuation": whether imported spectra are attenuated at high
// masses, and by which mass constant. The choice is remembered for the rest
// of the process, never in the settings: the apply flag as soon as it is
// toggled, the mass only when the dialog is accepted.
class AttenuationInput : public QDialog
{
    Q_OBJECT

public:
    static constexpr bool DefaultApply = true;
    static constexpr int DefaultMass = 70;

    explicit AttenuationInput(QWidget *parent = nullptr);

    // 1 / mass while "Apply Attenuation" is chosen, else 0.
    double attenuationConstant() const;

    void accept() override;

    // Back to the program-start choice (for tests).
    static void resetRememberedChoice();

private:
    void onApplyToggled(bool checked);
    void onDoNotApplyToggled(bool checked);

    QRadioButton *m_applyButton = nullptr;
    QRadioButton *m_doNotApplyButton = nullptr;
    QWidget *m_constantRow = nullptr;
    QSpinBox *m_massSpinBox = nullptr;
};
