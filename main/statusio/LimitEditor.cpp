/*
 * Edits a pair of limits that travel as plain doubles, with limitNotSet standing for an empty
 * field in both directions. setLimits() turns the marker into an empty text and minimumValue() and
 * maximumValue() turn an empty text back into it. The caller sets range, captions and limits, adds
 * the mass row through setMass() where needed, and reads the values after the dialog was accepted.
 * The Form struct only points at the widgets; the dialog owns them as their parent.
 */
#include "LimitEditor.h"

#include "NumberFields.h"
#include "NumberText.h"
#include "SpinBoxes.h"
#include "foundation/NumberFieldCheck.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int validatorDecimals = 20;

double fieldValue(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    // Tested before the conversion: otherwise a field left empty would come out as 0, which is a
    // real limit, and not as one that is off.
    if (text.isEmpty())
        return limitNotSet;
    bool ok = false;
    const double value = NumberText::toDouble(text, &ok);
    return ok ? value : 0.0;
}

// The exact comparison works because the marker is handed on unchanged and never calculated with.
// Other values are written with six significant digits, so 0.12345678 appears as 0.123457 and is
// read back that way.
QString fieldText(double value)
{
    return value == limitNotSet ? QString() : NumberText::fieldText(value, 'g', 6);
}

} // namespace

LimitEditor::LimitEditor(const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Form>())
{
    // Must come first, as it creates the widgets and validators the following lines use.
    setupForm();
    setWindowTitle(title);
    setValueRange(m_low, m_high);
    m_ui->massLabel->hide();
    m_ui->massSpinBox->hide();
    // QDialog::accept is virtual, so OK still runs the number check in accept() below.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

LimitEditor::~LimitEditor() = default;

void LimitEditor::setupForm()
{
    setObjectName(QStringLiteral("LimitEditor"));
    auto *grid = new QGridLayout;
    m_ui->massLabel = new QLabel(tr("Mass (AMU)"), this);
    m_ui->massSpinBox = new SpinBox(this);
    m_ui->massSpinBox->setObjectName(QStringLiteral("massSpinBox"));
    // The instrument takes masses 1 to 320; mass 0 would be sent as such.
    m_ui->massSpinBox->setRange(1, 320);
    m_ui->minimumLabel = new QLabel(this);
    m_ui->minimumLineEdit = new QLineEdit(this);
    m_ui->minimumLineEdit->setObjectName(QStringLiteral("minimumLineEdit"));
    m_ui->maximumLabel = new QLabel(this);
    m_ui->maximumLineEdit = new QLineEdit(this);
    m_ui->maximumLineEdit->setObjectName(QStringLiteral("maximumLineEdit"));
    grid->addWidget(m_ui->massLabel, 0, 0);
    grid->addWidget(m_ui->massSpinBox, 0, 1);
    grid->addWidget(m_ui->minimumLabel, 1, 0);
    grid->addWidget(m_ui->minimumLineEdit, 1, 1);
    grid->addWidget(m_ui->maximumLabel, 2, 0);
    grid->addWidget(m_ui->maximumLineEdit, 2, 1);

    m_minimumValidator = new FieldValidator(this);
    m_maximumValidator = new FieldValidator(this);
    m_ui->minimumLineEdit->setValidator(m_minimumValidator);
    m_ui->maximumLineEdit->setValidator(m_maximumValidator);

    m_ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                           Qt::Horizontal, this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->addLayout(grid);
    layout->addWidget(m_ui->buttonBox);

    setTabOrder(m_ui->massSpinBox, m_ui->minimumLineEdit);
    setTabOrder(m_ui->minimumLineEdit, m_ui->maximumLineEdit);
    setTabOrder(m_ui->maximumLineEdit, m_ui->buttonBox);
}

double LimitEditor::minimumValue() const
{
    return fieldValue(m_ui->minimumLineEdit);
}

double LimitEditor::maximumValue() const
{
    return fieldValue(m_ui->maximumLineEdit);
}

// Gives the spin box value even while the row is hidden, so it means something only after
// setMass().
int LimitEditor::mass() const
{
    return m_ui->massSpinBox->value();
}

// Changes what the validators accept from now on; texts already in the fields are not altered.
void LimitEditor::setValueRange(double low, double high)
{
    m_low = low;
    m_high = high;
    m_minimumValidator->setRange(low, high, validatorDecimals);
    m_maximumValidator->setRange(low, high, validatorDecimals);
}

// The spin box holds the value to its range: 0 becomes 1 and 400 becomes 320.
void LimitEditor::setMass(int mass)
{
    m_ui->massSpinBox->setValue(mass);
    m_ui->massLabel->show();
    m_ui->massSpinBox->show();
}

// setText() is not held back by a validator, so a limit outside the range is shown as it is.
void LimitEditor::setLimits(double low, double high)
{
    m_ui->minimumLineEdit->setText(fieldText(low));
    m_ui->maximumLineEdit->setText(fieldText(high));
}

void LimitEditor::setLimitLabels(const QString &minimumCaption, const QString &maximumCaption)
{
    m_ui->minimumLabel->setText(minimumCaption);
    m_ui->maximumLabel->setText(maximumCaption);
}

void LimitEditor::accept()
{
    if (numberFieldsAccepted(this))
        QDialog::accept();
}
