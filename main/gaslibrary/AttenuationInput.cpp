/*
 * Asks whether and how strongly high masses are attenuated, and hands the answer out as a single
 * constant. Two variables of the process carry the choice from one dialog to the next: the
 * constructor reads them, a toggle writes the flag at once and accepting writes the mass. The
 * enabled state of the constant's row mirrors the flag, and both toggle handlers test it to see
 * whether there is anything left to do.
 */
#include "AttenuationInput.h"

#include "foundation/NumberFieldCheck.h"

#include "SpinBoxes.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
bool s_apply = AttenuationInput::DefaultApply;
int s_mass = AttenuationInput::DefaultMass;
} // namespace

AttenuationInput::AttenuationInput(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Intensity Attenuation"));

    auto *intro = new QLabel(
        tr("Apply exponential attenuation to reduce the intensity of a high mass."), this);
    intro->setWordWrap(true);
    intro->setEnabled(false);

    auto *choiceFrame = new QFrame(this);
    choiceFrame->setFrameShape(QFrame::StyledPanel);
    m_applyButton = new QRadioButton(tr("Apply Attenuation"), choiceFrame);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_doNotApplyButton = new QRadioButton(tr("Do Not Apply"), choiceFrame);
    m_doNotApplyButton->setObjectName(QStringLiteral("doNotApplyButton"));
    auto *choiceLayout = new QHBoxLayout(choiceFrame);
    choiceLayout->addWidget(m_applyButton);
    choiceLayout->addWidget(m_doNotApplyButton);

    m_constantRow = new QWidget(this);
    m_constantRow->setObjectName(QStringLiteral("constantRow"));
    m_massSpinBox = new SpinBox(m_constantRow);
    m_massSpinBox->setObjectName(QStringLiteral("massSpinBox"));
    m_massSpinBox->setRange(1, 300);
    m_massSpinBox->setSingleStep(10);
    m_massSpinBox->setValue(300);
    // Set after the range, which would clamp it to 1 to 300.
    m_massSpinBox->setValue(s_mass);
    auto *rowLayout = new QHBoxLayout(m_constantRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new QLabel(tr("Attenuation Constant = 1 / Mass = 1 /"), m_constantRow));
    rowLayout->addWidget(m_massSpinBox);
    rowLayout->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto *example = new QLabel(tr("For example, Mass = 100 would reduce the intensity down to "
                                  "36.8% of the initial value every 100 AMU."),
                               this);
    example->setWordWrap(true);
    example->setEnabled(false);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AttenuationInput::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(choiceFrame);
    layout->addWidget(m_constantRow);
    layout->addWidget(example);
    layout->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addWidget(buttons);

    // Connected before the first check below, so that a remembered "Do Not Apply" also disables
    // the row, which starts enabled.
    connect(m_applyButton, &QRadioButton::toggled, this, &AttenuationInput::onApplyToggled);
    connect(m_doNotApplyButton, &QRadioButton::toggled, this,
            &AttenuationInput::onDoNotApplyToggled);

    if (s_apply)
        m_applyButton->setChecked(true);
    else
        m_doNotApplyButton->setChecked(true);
}

void AttenuationInput::onApplyToggled(bool checked)
{
    // One click toggles both buttons and so runs both handlers; whichever comes second finds the
    // row already right and leaves.
    if (checked == m_constantRow->isEnabled())
        return;
    m_constantRow->setEnabled(checked);
    s_apply = checked;
}

void AttenuationInput::onDoNotApplyToggled(bool checked)
{
    // This button means the opposite of the row's state, so unequal values are the settled case.
    if (checked != m_constantRow->isEnabled())
        return;
    m_constantRow->setEnabled(!checked);
    s_apply = !checked;
}

double AttenuationInput::attenuationConstant() const
{
    // The spin box starts at 1, so the division is defined. Mass 100 gives 0.01, and exp(-0.01 *
    // 100) is the 36.8% of the example text.
    return m_applyButton->isChecked() ? 1.0 / m_massSpinBox->value() : 0.0;
}

void AttenuationInput::accept()
{
    if (!numberFieldsAccepted(this))
        return;
    // Reached only when the fields were accepted; Cancel leaves the earlier mass for the next
    // dialog.
    s_mass = m_massSpinBox->value();
    QDialog::accept();
}

void AttenuationInput::resetRememberedChoice()
{
    // Only dialogs built afterwards see this; an open one keeps its controls.
    s_apply = DefaultApply;
    s_mass = DefaultMass;
}
