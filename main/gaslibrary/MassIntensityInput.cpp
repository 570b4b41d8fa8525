/*
 * Builds the dialog that asks for one fragment and hands its two values back through mass() and
 * intensity(). The spin box bounds the mass by itself, while the intensity is free text whose
 * check waits for accept(). Both getters read the fields on demand, so the dialog must still exist
 * when they are called.
 */
#include "MassIntensityInput.h"

#include "foundation/NumberFieldCheck.h"

#include "NumberFields.h"
#include "NumberText.h"
#include "SpinBoxes.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>

MassIntensityInput::MassIntensityInput(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("massIntensityInput"));
    setWindowTitle(tr("Add Mass"));

    m_massSpinBox = new SpinBox(this);
    m_massSpinBox->setObjectName(QStringLiteral("massSpinBox"));
    // The same range as MassData::isValidFragmentMass(); the two have to change together, or the
    // dialog could offer masses that the readers drop.
    m_massSpinBox->setRange(1, 1000);
    m_massSpinBox->setValue(1);

    m_intensityLineEdit = new QLineEdit(this);
    m_intensityLineEdit->setObjectName(QStringLiteral("intensityLineEdit"));
    // Keeps out a minus sign and extra decimals; a value above 1 only counts
    // as unfinished input.
    auto *validator = new FieldValidator(1e-20, 1.0, 20, m_intensityLineEdit);
    m_intensityLineEdit->setValidator(validator);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Mass Value"), this), 0, 0);
    grid->addWidget(m_massSpinBox, 0, 1);
    grid->addWidget(new QLabel(tr("Intensity"), this), 1, 0);
    grid->addWidget(m_intensityLineEdit, 1, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         Qt::Horizontal, this);
    // accept() is virtual, so this connection reaches the override below and Ok goes through its
    // check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

int MassIntensityInput::mass() const
{
    return m_massSpinBox->value();
}

double MassIntensityInput::intensity() const
{
    return NumberText::toDouble(m_intensityLineEdit->text());
}

void MassIntensityInput::accept()
{
    // Without the base call the dialog stays open for a correction.
    if (numberFieldsAccepted(this))
        QDialog::accept();
}
