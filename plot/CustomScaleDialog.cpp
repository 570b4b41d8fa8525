/*
 * Shows the current axis bounds as text, lets the user edit them and closes with OK only when they
 * form valid ranges. The scale type decides whether X is read as a number or as a time in whole
 * seconds, both in the constructor and in the readers. The enabled state of the right-axis group,
 * set once in the constructor, later tells the OK handler whether to check those fields.
 */
#include "CustomScaleDialog.h"

#include "DialogHooks.h"
#include "NumberText.h"
#include "TimeUtility.h"
#include "ui_CustomScaleDialog.h"

#include <cmath>
#include <limits>

namespace {

// Picks the notation by size so that small bounds keep their digits: 0.05 takes the exponent form,
// while 0.1 and 25 take the fixed one. Zero is below 0.1 and takes the exponent form too.
QString yText(double value)
{
    return NumberText::fieldText(value, std::abs(value) < 0.1 ? 'e' : 'f', 2);
}

// Leaves value untouched when the text does not convert, so callers must initialise it; yValue
// relies on this to return 0.0.
bool toNumber(const QLineEdit *edit, double &value)
{
    bool ok = false;
    const double number = NumberText::toDouble(edit->text(), &ok);
    if (ok)
        value = number;
    return ok;
}

bool toSeconds(const QLineEdit *edit, int &value)
{
    return TimeUtility::timeTextToSeconds(edit->text(), value);
}

} // namespace

CustomScaleDialog::CustomScaleDialog(CustomScale::XScaleType type, double xLower, double xUpper,
                                     double yLower, double yUpper, double yRightLower,
                                     double yRightUpper, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CustomScaleDialog>())
    , m_type(type)
{
    // Must come first, as it creates the widgets used below. It also connects the
    // on_okButton_clicked and on_cancelButton_clicked slots by name, so renaming a slot or its
    // button breaks the connection without a compile error.
    m_ui->setupUi(this);
    setWhatsThis(QStringLiteral(" "));

    if (type == CustomScale::MassScale) {
        m_ui->xAxisLowerEdit->setText(NumberText::fieldText(xLower, 'f', 2));
        m_ui->xAxisUpperEdit->setText(NumberText::fieldText(xUpper, 'f', 2));
        m_ui->xAxisGroupBox->setTitle(tr("X-Axis:"));
    } else if (type == CustomScale::TimeScale) {
        m_ui->xAxisGroupBox->setTitle(tr("X-Axis: Time (hh:mm:ss)"));
        // The mask goes in before the text, so that the time set below is laid out in its
        // positions.
        for (QLineEdit *edit : {m_ui->xAxisLowerEdit, m_ui->xAxisUpperEdit})
            edit->setInputMask(QStringLiteral("000:00:00"));
        m_ui->xAxisLowerEdit->setText(TimeUtility::secondsToTimeText(xLower, 3, 0));
        m_ui->xAxisUpperEdit->setText(TimeUtility::secondsToTimeText(xUpper, 3, 0));
    }

    m_ui->yAxisLowerEdit->setText(yText(yLower));
    m_ui->yAxisUpperEdit->setText(yText(yUpper));

    // Exact comparison is right for these marker values, which are passed and never computed.
    // min() is the smallest positive normal double, not the most negative one.
    if (yRightLower == std::numeric_limits<double>::min()
        && yRightUpper == std::numeric_limits<double>::max()) {
        m_ui->yRightAxisGroupBox->setEnabled(false);
    } else {
        m_ui->yRightAxisLowerEdit->setText(yText(yRightLower));
        m_ui->yRightAxisUpperEdit->setText(yText(yRightUpper));
    }
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
CustomScaleDialog::~CustomScaleDialog() = default;

// Reads X by scale type: 0:01:30 on a time scale gives 90.0, and other types share the plain
// number reader with Y.
double CustomScaleDialog::xValue(const QLineEdit *edit) const
{
    if (m_type == CustomScale::TimeScale) {
        int seconds = 0;
        toSeconds(edit, seconds);
        return seconds;
    }
    return yValue(edit);
}

double CustomScaleDialog::yValue(const QLineEdit *edit)
{
    double value = 0.0;
    toNumber(edit, value);
    return value;
}

double CustomScaleDialog::xLower() const
{
    return xValue(m_ui->xAxisLowerEdit);
}

double CustomScaleDialog::xUpper() const
{
    return xValue(m_ui->xAxisUpperEdit);
}

double CustomScaleDialog::yLower() const
{
    return yValue(m_ui->yAxisLowerEdit);
}

double CustomScaleDialog::yUpper() const
{
    return yValue(m_ui->yAxisUpperEdit);
}

double CustomScaleDialog::yRightLower() const
{
    return yValue(m_ui->yRightAxisLowerEdit);
}

double CustomScaleDialog::yRightUpper() const
{
    return yValue(m_ui->yRightAxisUpperEdit);
}

// Checks the texts first and the order of the bounds afterwards, collecting at most one message.
// An empty message at the end is the only way to accept; otherwise the message is shown and the
// dialog stays open with its texts.
void CustomScaleDialog::on_okButton_clicked()
{
    // Each failing check replaces the message of an earlier one; the bounds
    // are compared only when every text converted.
    QString message;
    double xLowerValue = 0.0;
    double xUpperValue = 0.0;
    if (m_type == CustomScale::TimeScale) {
        int lower = 0;
        int upper = 0;
        if (!toSeconds(m_ui->xAxisLowerEdit, lower))
            message = tr("Invalid X-axis lowerbound value");
        if (!toSeconds(m_ui->xAxisUpperEdit, upper))
            message = tr("Invalid X-axis upperbound value");
        // From here on both scale types are compared as doubles.
        xLowerValue = lower;
        xUpperValue = upper;
    } else {
        if (!toNumber(m_ui->xAxisLowerEdit, xLowerValue))
            message = tr("Invalid X-axis lowerbound value");
        if (!toNumber(m_ui->xAxisUpperEdit, xUpperValue))
            message = tr("Invalid X-axis upperbound value");
    }

    double yLowerValue = 0.0;
    double yUpperValue = 0.0;
    if (!toNumber(m_ui->yAxisLowerEdit, yLowerValue))
        message = tr("Invalid Y-axis lowerbound value");
    if (!toNumber(m_ui->yAxisUpperEdit, yUpperValue))
        message = tr("Invalid Y-axis upperbound value");

    // A disabled group means no right axis, and its fields would fail the conversion if they were
    // empty.
    if (m_ui->yRightAxisGroupBox->isEnabled()) {
        double lower = 0.0;
        double upper = 0.0;
        if (!toNumber(m_ui->yRightAxisLowerEdit, lower))
            message = tr("Invalid right Y-axis lowerbound value");
        if (!toNumber(m_ui->yRightAxisUpperEdit, upper))
            message = tr("Invalid right Y-axis upperbound value");
        // An error found here also keeps the X and Y ranges below from being compared.
        if (message.isEmpty() && lower >= upper)
            message = tr("Invalid right Y-axis boudaries. The lowerbound value must be less "
                         "than the upperbound value");
    }

    if (message.isEmpty()) {
        // Equal bounds are refused too, since 5 to 5 spans nothing. If X and Y are both out of
        // order, the Y message is the one shown.
        if (xLowerValue >= xUpperValue)
            message = tr("Invalid X-axis boudaries. The lowerbound value must be less than the "
                         "upperbound value");
        if (yLowerValue >= yUpperValue)
            message = tr("Invalid Y-axis boudaries. The lowerbound value must be less than the "
                         "upperbound value");
    }

    if (message.isEmpty()) {
        accept();
        return;
    }
    Graphora::critical(this, tr("Error"), message);
}

void CustomScaleDialog::on_cancelButton_clicked()
{
    reject();
}
