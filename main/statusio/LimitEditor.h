#pragma once

#include <QDialog>

#include <limits>
#include <memory>

class QDialogButtonBox;
class QDoubleValidator;
class QLabel;
class QLineEdit;
class QSpinBox;

// Marks a limit that is off wherever a limit travels as a plain double: the
// smallest positive normal double, a value no instrument limit takes.
inline constexpr double limitNotSet = std::numeric_limits<double>::min();

// Takes the minimum and maximum of one conditional-output event and, for the
// mass reading, its mass. An empty field is a limit that is off.
class LimitEditor : public QDialog
{
    Q_OBJECT

public:
    explicit LimitEditor(const QString &title, QWidget *parent = nullptr);
    ~LimitEditor() override;

    // Closes the dialog unless a number field holds a text it took for no
    // number; the box that refuses it names the field.
    void accept() override;

    // The trimmed text as a number; limitNotSet when empty, 0 when no number.
    double minimumValue() const;
    double maximumValue() const;
    int mass() const;

    void setValueRange(double low, double high);
    // Shows the mass row.
    void setMass(int mass);
    // limitNotSet clears its field.
    void setLimits(double low, double high);
    void setLimitLabels(const QString &minimumCaption, const QString &maximumCaption);

private:
    struct Form
    {
        QLabel *massLabel = nullptr;
        QSpinBox *massSpinBox = nullptr;
        QLabel *minimumLabel = nullptr;
        QLineEdit *minimumLineEdit = nullptr;
        QLabel *maximumLabel = nullptr;
        QLineEdit *maximumLineEdit = nullptr;
        QDialogButtonBox *buttonBox = nullptr;
    };

    void setupForm();

    std::unique_ptr<Form> m_ui;
    QDoubleValidator *m_minimumValidator = nullptr;
    QDoubleValidator *m_maximumValidator = nullptr;
    double m_low = -100000.0;
    double m_high = 100000.0;
};
