/*
 * Asks for a scaling factor and whether scaling is on, and holds the dialog open until the factor
 * is acceptable. The constructor builds the widgets, then puts the present settings into them. OK
 * runs the overridden accept(), which checks the input before the base class closes the dialog;
 * the caller reads the two getters afterwards.
 */
#include "PressureReductionDialog.h"

#include "NumberFields.h"
#include "NumberText.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Prompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <limits>

namespace {
// For a floating-point type min() is the smallest positive normal value, about 1.18e-38, and not
// the most negative one, so the range starts just above 0.
constexpr double smallestFactor = std::numeric_limits<float>::min();
constexpr double largestFactor = std::numeric_limits<float>::max();
} // namespace

PressureReductionDialog::PressureReductionDialog(bool enabled, double factor, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Form>())
{
    // Comes first: the pointers in the form are null until it has run. The widgets are children of
    // the dialog, which deletes them; the form just points at them.
    setupForm();
    m_ui->scalingFactorLineEdit->setTextMargins(3, 3, 3, 3);
    auto *validator
        = new FieldValidator(smallestFactor, largestFactor, 30, m_ui->scalingFactorLineEdit);
    m_ui->scalingFactorLineEdit->setValidator(validator);
    m_ui->scalingFactorLineEdit->setText(NumberText::fieldText(factor, 'g', 6));
    m_ui->scalingFactorLineEdit->setFocus();
    m_ui->enablePRCheckBox->setChecked(enabled);
}

PressureReductionDialog::~PressureReductionDialog() = default;

void PressureReductionDialog::setupForm()
{
    setObjectName(QStringLiteral("PressureReductionDialog"));
    resize(168, 73);
    setWindowTitle(tr("Pressure Reduction Control"));
    auto *gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_ui->enablePRCheckBox = new QCheckBox(tr("Enable Pressure Reduction Scaling"), this);
    m_ui->enablePRCheckBox->setObjectName(QStringLiteral("enablePRCheckBox"));
    gridLayout->addWidget(m_ui->enablePRCheckBox, 0, 0, 1, 2);
    m_ui->scalingFactorLabel = new QLabel(tr("Scaling Factor"), this);
    m_ui->scalingFactorLabel->setObjectName(QStringLiteral("scalingFactorLabel"));
    gridLayout->addWidget(m_ui->scalingFactorLabel, 1, 0);
    m_ui->scalingFactorLineEdit = new QLineEdit(this);
    m_ui->scalingFactorLineEdit->setObjectName(QStringLiteral("scalingFactorLineEdit"));
    gridLayout->addWidget(m_ui->scalingFactorLineEdit, 1, 1);
    m_ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                           Qt::Horizontal, this);
    m_ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    gridLayout->addWidget(m_ui->buttonBox, 2, 0, 1, 2);
    // Goes to the override, so that OK can be refused; Cancel goes straight to the base class and
    // skips the checks.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &PressureReductionDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool PressureReductionDialog::isScalingEnabled() const
{
    return m_ui->enablePRCheckBox->isChecked();
}

double PressureReductionDialog::scalingFactor() const
{
    bool ok = false;
    const double factor = NumberText::toDouble(m_ui->scalingFactorLineEdit->text(), &ok);
    // 1 is the neutral factor, so an unreadable text stands for no scaling.
    return ok ? factor : 1.0;
}

void PressureReductionDialog::accept()
{
    if (!numberFieldsAccepted(this))
        return;
    // The test applies whether or not the box is checked. Text that is no number reads as 1 here
    // and passes, so refusing it is left to the field check above.
    if (scalingFactor() <= 0.0) {
        Prompts::messageBox(this, QMessageBox::Warning, windowTitle(),
                            tr("The scaling factor must be greater than 0 and at most %1.")
                                .arg(NumberText::fieldText(largestFactor, 'g', 6)));
        m_ui->scalingFactorLineEdit->setFocus();
        return;
    }
    QDialog::accept();
}
