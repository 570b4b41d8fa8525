/*
 * Builds the form that edits one gas of a step and checks the entry before accepting it. Form
 * creates the widgets, setUp fills them from the gas and step passed in, and the getters read the
 * widgets afresh on each call, so a caller collects the result from the dialog once it is
 * accepted. Neither the gas nor the step is changed here; both are borrowed pointers that must
 * stay valid while the dialog is in use. The step sets the mass limit, picks the scan rate control
 * and supplies the gases that an entry may not duplicate.
 */
#include "SingleMassCfgDialog.h"

#include "EditorHooks.h"
#include "EditorWidgets.h"
#include "MassRangeCfgUi.h"
#include "SpinBoxes.h"

#include "foundation/HelpMapper.h"
#include "gaslibrary/GasLibrary.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/StepConfig.h"
#include "scan/StepLimits.h"

#include "foundation/NumberFieldCheck.h"
#include "foundation/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

// Holds pointers only. The widgets end up as children of the dialog through its layouts, so
// deleting the Form frees none of them.
struct SingleMassCfgDialog::Form
{
    QLabel *nameLabel = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLabel *massLabel = nullptr;
    QSpinBox *massBox = nullptr;
    QLabel *scanRateLabel = nullptr;
    QComboBox *scanRateComboBox = nullptr;
    QDoubleSpinBox *scanRateSpinBox = nullptr;
    QCheckBox *applyToAllCheckBox = nullptr;
    QCheckBox *disabledCheckBox = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void setupUi(QDialog *dialog);
};

using EditorWidgets::named;

void SingleMassCfgDialog::Form::setupUi(QDialog *dialog)
{
    const auto tr = [](const char *text) { return SingleMassCfgDialog::tr(text); };
    dialog->setObjectName(QStringLiteral("SingleMassCfgDialog"));
    dialog->resize(403, 158);
    dialog->setModal(true);
    dialog->setWindowTitle(tr("Single Mass Configuration"));
    auto *grid = new QGridLayout(dialog);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    // Stacks a label over one or two inputs in the grid's top row. The scan rate column gets both
    // its combo box and its spin box; setUp hides one of them, and a hidden widget takes no space
    // in the layout.
    const auto column = [grid](int c, QLabel *label, QWidget *input, QWidget *second = nullptr) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(label);
        box->addWidget(input);
        if (second)
            box->addWidget(second);
        grid->addLayout(box, 0, c);
    };
    nameLabel = named<QLabel>(dialog, "nameLabel");
    nameLabel->setText(tr("Name"));
    nameEdit = named<QLineEdit>(dialog, "nameEdit");
    nameEdit->setMaxLength(StepLimits::maxNameLength);
    nameEdit->setPlaceholderText(tr("Untitled"));
    column(0, nameLabel, nameEdit);
    massLabel = named<QLabel>(dialog, "massLabel");
    massLabel->setText(tr("Mass (AMU)"));
    massBox = named<SpinBox>(dialog, "massBox");
    column(1, massLabel, massBox);
    scanRateLabel = named<QLabel>(dialog, "scanRateLabel");
    scanRateLabel->setText(tr("Scan Rate (AMU/s)"));
    scanRateComboBox = named<QComboBox>(dialog, "scanRateComboBox");
    scanRateSpinBox = named<DoubleSpinBox>(dialog, "scanRateSpinBox");
    scanRateSpinBox->setDecimals(2);
    scanRateSpinBox->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    column(2, scanRateLabel, scanRateComboBox, scanRateSpinBox);

    applyToAllCheckBox = named<QCheckBox>(dialog, "applyToAllCheckBox");
    applyToAllCheckBox->setText(tr("Apply Scan Rate to All"));
    grid->addWidget(applyToAllCheckBox, 1, 0, 1, 3);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    disabledCheckBox = named<QCheckBox>(dialog, "disabledCheckBox");
    disabledCheckBox->setText(tr("Disable (Exclude from Scans)"));
    OkButton = named<QPushButton>(dialog, "OkButton");
    OkButton->setText(tr("OK"));
    OkButton->setDefault(true);
    CancelButton = named<QPushButton>(dialog, "CancelButton");
    CancelButton->setText(tr("Cancel"));
    buttons->addWidget(disabledCheckBox);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 2, 0, 1, 3);

    // setTabOrder links two widgets at a time, so the loop chains neighbours: name to mass, mass
    // to combo box, and so on. Both scan rate inputs can stay in the chain because Tab skips a
    // hidden widget.
    QWidget *order[] = {nameEdit,           massBox,          scanRateComboBox, scanRateSpinBox,
                        applyToAllCheckBox, disabledCheckBox, OkButton,         CancelButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Binds on_OkButton_clicked and on_CancelButton_clicked by matching object names, so it must
    // run after the buttons exist. Renaming a button or its slot alone breaks the link without a
    // compile error.
    QMetaObject::connectSlotsByName(dialog);
}

SingleMassCfgDialog::SingleMassCfgDialog(QWidget *parent)
    : SingleMassCfgDialog(nullptr, nullptr, parent)
{
}

SingleMassCfgDialog::SingleMassCfgDialog(const SingleMassCfg *gas, const MultiMassCfg *step,
                                         QWidget *parent)
    : QDialog(parent)
    , m_ui(new Form)
    , m_gas(gas)
    , m_step(step)
{
    m_ui->setupUi(this);
    setUp();
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::SingleMassSettings);
}

SingleMassCfgDialog::~SingleMassCfgDialog()
{
    delete m_ui;
}

void SingleMassCfgDialog::setUp()
{
    Form &ui = *m_ui;
    setWindowTitle(tr("Single Mass Settings"));
    ui.scanRateSpinBox->setRange(0.08, 260.4);
    ui.scanRateComboBox->addItems(scanRateLabels());
    // The range comes before the value because a spin box forces its value into the range it has
    // at that moment.
    ui.massBox->setRange(1, 320);
    ui.massBox->setValue(1);
    if (m_gas) {
        ui.nameEdit->setText(m_gas->name());
        ui.massBox->setValue(m_gas->mass());
        ui.disabledCheckBox->setChecked(m_gas->isDisabled());
        // Both scan rate inputs are loaded, though only one will be visible. The spin box clamps
        // to its range, so a rate of 300 would be held as 260.4.
        ui.scanRateSpinBox->setValue(m_gas->scanRate());
        ui.scanRateComboBox->setCurrentIndex(noiseFloorFromScanRate(m_gas->scanRate()));
    } else {
        ui.scanRateSpinBox->setValue(5.0);
        ui.scanRateComboBox->setCurrentIndex(3);
    }
    const bool z20 = m_step && MassRangeCfgUi::isZ20Model(m_step->rgaModel());
    // Lowering the maximum also lowers the value already set: a gas of mass 250 in a step limited
    // to 200 opens showing 200. Without a step the limit stays at 320.
    if (m_step)
        ui.massBox->setMaximum(m_step->maxMass());
    ui.scanRateSpinBox->setVisible(z20);
    ui.scanRateComboBox->setVisible(!z20);

    // The map must be filled before the completer is built, since the completer takes a copy of
    // the keys at that point.
    GasLibrary::readPrincipalMasses(EditorHooks::gasLibraryPath(),
                                    m_step ? m_step->maxMass() : StepLimits::highestMass,
                                    m_principalMasses);
    auto *completer = new QCompleter(m_principalMasses.keys(), ui.nameEdit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    ui.nameEdit->setCompleter(completer);
    // The highlighted signal fires while the user moves through the suggestions, so the mass
    // follows before a name is chosen. The overload is named because the signal also exists with a
    // model index.
    connect(completer, qOverload<const QString &>(&QCompleter::highlighted), this,
            &SingleMassCfgDialog::autoFillMass);
}

QString SingleMassCfgDialog::gasName() const
{
    // The fallback name is made from the present mass, so an empty name with mass 18 gives "Mass
    // 18". A name of spaces is not empty and is returned as typed.
    const QString text = m_ui->nameEdit->text();
    return text.isEmpty() ? tr("Mass %1").arg(mass()) : text;
}

int SingleMassCfgDialog::mass() const
{
    return m_ui->massBox->value();
}

double SingleMassCfgDialog::scanRate() const
{
    if (!m_step)
        return scanRateTable.first();
    if (MassRangeCfgUi::isZ20Model(m_step->rgaModel()))
        return m_ui->scanRateSpinBox->value();
    // The index is -1 when nothing is selected; that, or an index past the table, gives the first
    // rate.
    const int choice = m_ui->scanRateComboBox->currentIndex();
    return choice >= 0 && choice < scanRateTable.size() ? scanRateTable.at(choice)
                                                        : scanRateTable.first();
}

bool SingleMassCfgDialog::isGasDisabled() const
{
    return m_ui->disabledCheckBox->isChecked();
}

bool SingleMassCfgDialog::appliesToAll() const
{
    return m_ui->applyToAllCheckBox->isChecked();
}

void SingleMassCfgDialog::on_OkButton_clicked()
{
    if (!numberFieldsAccepted(this))
        return;
    SingleMassCfg candidate(nullptr);
    candidate.setName(gasName());
    candidate.setMass(mass());
    candidate.setScanRate(scanRate());
    candidate.setDisabled(isGasDisabled());
    // An unchanged gas is accepted before the duplicate search. If the step's list holds the gas
    // being edited, the loop below would find it equal to itself and refuse it.
    if (m_gas && candidate == *m_gas) {
        accept();
        return;
    }
    if (m_step) {
        for (const SingleMassCfg *other : m_step->gases()) {
            if (candidate == *other) {
                Prompts::messageBox(this, QMessageBox::Critical, tr("Error"),
                                    tr("A gas with the same name and settings already exists."));
                // Returning without accept keeps the dialog open with the entries intact.
                return;
            }
        }
    }
    accept();
}

void SingleMassCfgDialog::on_CancelButton_clicked()
{
    reject();
}

void SingleMassCfgDialog::autoFillMass(const QString &name)
{
    // The lookup is case-sensitive, but the completer passes the name as the library spells it, so
    // a name typed in lower case still matches. A name not found leaves the mass alone.
    const auto found = m_principalMasses.constFind(name);
    if (found != m_principalMasses.cend())
        m_ui->massBox->setValue(found.value());
}
