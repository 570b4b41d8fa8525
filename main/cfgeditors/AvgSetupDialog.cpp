/*
 * Lets the user choose no, linear or exponential averaging together with a scan count. The caller
 * presets both through the setters and reads them back through the getters, with the function
 * coded as 0 for linear, 1 for exponential and -1 for none. The radio buttons themselves hold the
 * choice, and each change of theirs runs updateScanRow() to adapt the count row.
 */
#include "AvgSetupDialog.h"

#include "foundation/NumberFieldCheck.h"

#include "SpinBoxes.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

AvgSetupDialog::AvgSetupDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Average Setup"));
    setMinimumSize(300, 150);

    auto *layout = new QVBoxLayout(this);

    auto *functionRow = new QHBoxLayout;
    m_noneButton = new QRadioButton(tr("None"), this);
    m_noneButton->setObjectName(QStringLiteral("noneButton"));
    m_linearButton = new QRadioButton(tr("Linear"), this);
    m_linearButton->setObjectName(QStringLiteral("linearButton"));
    m_exponentialButton = new QRadioButton(tr("Exponential"), this);
    m_exponentialButton->setObjectName(QStringLiteral("exponentialButton"));
    // The group makes the three buttons exclusive, so checking one unchecks the others.
    auto *group = new QButtonGroup(this);
    for (QRadioButton *button : {m_noneButton, m_linearButton, m_exponentialButton}) {
        group->addButton(button);
        functionRow->addWidget(button);
    }
    layout->addLayout(functionRow);

    m_scanRow = new QWidget(this);
    m_scanRow->setObjectName(QStringLiteral("scanRow"));
    auto *scanLayout = new QHBoxLayout(m_scanRow);
    scanLayout->setContentsMargins(40, 0, 0, 0);
    m_countLabel = new QLabel(tr("Average over"), m_scanRow);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_countBox = new SpinBox(m_scanRow);
    m_countBox->setObjectName(QStringLiteral("countBox"));
    m_countBox->setRange(2, 999);
    m_countBox->setValue(3);
    m_scansLabel = new QLabel(tr("scans"), m_scanRow);
    m_scansLabel->setObjectName(QStringLiteral("scansLabel"));
    scanLayout->addWidget(m_countLabel);
    scanLayout->addWidget(m_countBox);
    scanLayout->addWidget(m_scansLabel);
    scanLayout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_scanRow);

    layout->addSpacerItem(new QSpacerItem(20, 20));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept() is virtual, so this connection reaches the override below and its check of the
    // number fields.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected before the first setChecked() so that the initial choice already runs
    // updateScanRow() and the count row starts disabled.
    for (QRadioButton *button : {m_noneButton, m_linearButton, m_exponentialButton})
        connect(button, &QRadioButton::toggled, this, [this] { updateScanRow(); });
    m_noneButton->setChecked(true);
}

void AvgSetupDialog::setAveragingFunction(int function)
{
    switch (function) {
    case 0:
        m_linearButton->setChecked(true);
        break;
    case 1:
        m_exponentialButton->setChecked(true);
        break;
    // Codes other than 0 and 1 select None, so the -1 from averagingFunction() maps back to the
    // same choice.
    default:
        m_noneButton->setChecked(true);
        break;
    }
}

int AvgSetupDialog::averagingFunction() const
{
    if (m_linearButton->isChecked())
        return 0;
    if (m_exponentialButton->isChecked())
        return 1;
    return -1;
}

void AvgSetupDialog::setAveragingNScan(int n)
{
    // The box's range bounds n: a 1 ends up as 2.
    m_countBox->setValue(n);
}

int AvgSetupDialog::averagingNScan() const
{
    return m_countBox->value();
}

void AvgSetupDialog::updateScanRow()
{
    // Reads the buttons instead of the signal's argument, because a switch emits toggled() for the
    // button going off as well as for the one going on. With None the row stays visible but
    // disabled and keeps its last wording.
    if (m_noneButton->isChecked()) {
        m_scanRow->setEnabled(false);
        return;
    }
    m_scanRow->setEnabled(true);
    const bool exponential = m_exponentialButton->isChecked();
    m_countLabel->setText(exponential ? tr("Depth") : tr("Average over"));
    m_scansLabel->setVisible(!exponential);
}

void AvgSetupDialog::accept()
{
    // If the check fails, the dialog stays open and the user can correct the entry; Cancel
    // bypasses it.
    if (numberFieldsAccepted(this))
        QDialog::accept();
}
