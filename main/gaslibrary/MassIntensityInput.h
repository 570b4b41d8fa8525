#pragma once

#include <QDialog>

class QLineEdit;
class QSpinBox;

// "Add Mass": asks for one fragment, a mass and an intensity.
class MassIntensityInput : public QDialog
{
    Q_OBJECT

public:
    explicit MassIntensityInput(QWidget *parent = nullptr);

    // Closes the dialog unless a number field holds a text it took for no
    // number; the box that refuses it names the field.
    void accept() override;

    int mass() const;
    // 0 when the text is not a number (also when empty).
    double intensity() const;

private:
    QSpinBox *m_massSpinBox = nullptr;
    QLineEdit *m_intensityLineEdit = nullptr;
};
