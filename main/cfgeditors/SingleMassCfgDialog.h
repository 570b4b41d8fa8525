#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class MultiMassCfg;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class SingleMassCfg;

// Asks for one gas of a pressure-versus-time step. Names are completed from
// the gas library, which also gives their principal mass. A gas equal to
// another of the step is refused.
class SingleMassCfgDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SingleMassCfgDialog(QWidget *parent = nullptr);
    // gas null: a new gas; step may be null.
    SingleMassCfgDialog(const SingleMassCfg *gas, const MultiMassCfg *step, QWidget *parent);
    ~SingleMassCfgDialog() override;

    // The name typed, or "Mass <mass>" when empty.
    QString gasName() const;
    int mass() const;
    double scanRate() const;
    bool isGasDisabled() const;
    bool appliesToAll() const;

public Q_SLOTS:
    void on_OkButton_clicked();
    void on_CancelButton_clicked();
    void autoFillMass(const QString &name);

private:
    struct Form;

    void setUp();

    Form *m_ui = nullptr;
    const SingleMassCfg *m_gas = nullptr;
    const MultiMassCfg *m_step = nullptr;
    QMap<QString, int> m_principalMasses;
};
