/*
 * Holds the general plot settings in its widgets and reads them back from there; it does not write
 * to the plot. Construction picks defaults from the plot's title and its light or dark mode, then
 * shows them through restoreDefaults. Afterwards a caller sets the current values, lets the user
 * edit, and collects the results through the getters. The setDefault methods change only the
 * stored defaults, which reach the widgets at the next restoreDefaults. Hiding a group affects its
 * visibility alone, so its getters keep answering.
 */
#include "GeneralSettingsPanel.h"

#include "DoubleValidator.h"
#include "GuiHelper.h"
#include "NumberText.h"
#include "PlotDefaults.h"
#include "SettingsControls.h"
#include "TimeUtility.h"
#include "VoidPlot.h"
#include "ui_GeneralSettingsPanel.h"

// The order matters: setupUi creates the widgets, the defaults are filled in next, and
// restoreDefaults comes after both because it copies the defaults into the widgets. A null plot is
// accepted and gives an empty title with the light colours.
GeneralSettingsPanel::GeneralSettingsPanel(VoidPlot *plot, QWidget *parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Ui::GeneralSettingsPanel>())
    , m_plot(plot)
{
    m_ui->setupUi(this);
    if (m_plot)
        m_defaultTitle = m_plot->defaultPlotTitle();
    // The title keeps the plot's text and font, but its colour is replaced by the one for the
    // mode, so the default does not depend on a colour chosen earlier.
    if (m_plot && m_plot->isDarkMode()) {
        m_defaultTitle.setColor(PlotDefault::DarkMode::TitleTextColor);
        m_defaultCanvasColor = PlotDefault::DarkMode::CanvasBackground;
        m_defaultMajorGridColor = PlotDefault::DarkMode::GridMajorColor;
        m_defaultMinorGridColor = PlotDefault::DarkMode::GridMinorColor;
        m_defaultChartColor = PlotDefault::DarkMode::CurveColor;
    } else {
        m_defaultTitle.setColor(PlotDefault::TitleTextColor);
        m_defaultCanvasColor = PlotDefault::CanvasBackground;
        m_defaultMajorGridColor = PlotDefault::GridMajorColor;
        m_defaultMinorGridColor = PlotDefault::GridMinorColor;
        m_defaultChartColor = PlotDefault::ChartColor;
    }
    m_defaultLineWidth = PlotDefault::PenSize;
    m_defaultBaseline = PlotDefault::BarChartBaseline;
    // Gives barChartBaseline an answer before setBarChartBaseline has been called.
    m_fallbackBaseline = m_defaultBaseline;
    m_baselineBottom = PlotDefault::BarChartBaselineMin;
    m_baselineTop = PlotDefault::BarChartBaselineMax;
    m_defaultTimeFormat = PlotDefault::TimeFormat;
    // plotTitle needs a title to start from even if setPlotTitle is never called.
    m_currentTitle = m_defaultTitle;

    // Set ahead of restoreDefaults, since a spin box clamps each value to the range it has at that
    // moment.
    m_ui->chartLineWidthSpinBox->setRange(PlotDefault::MinPenSize, PlotDefault::MaxPenSize);
    m_ui->barChartBaseLineInfoButton->setToolTip(
        tr("The baseline value affects the direction of the bar.") + QStringLiteral("\r\n")
        + tr("The bar displays upward if the data value is greater than") + QStringLiteral("\r\n")
        + tr("the baseline and downward if it is less than the baseline."));
    installBaselineValidator();
    restoreDefaults();

    connect(m_ui->titleFontButton, &QAbstractButton::clicked, this,
            &GeneralSettingsPanel::onTitleFontButtonClicked);
    connect(m_ui->titleColorToolButton, &QAbstractButton::clicked, this,
            &GeneralSettingsPanel::onTitleColorButtonClicked);
    connect(m_ui->canvasColorToolButton, &QAbstractButton::clicked, this,
            &GeneralSettingsPanel::onCanvasColorButtonClicked);
    connect(m_ui->majorGridColorToolButton, &QAbstractButton::clicked, this,
            &GeneralSettingsPanel::onMajorGridColorButtonClicked);
    connect(m_ui->minorGridColorToolButton, &QAbstractButton::clicked, this,
            &GeneralSettingsPanel::onMinorGridColorButtonClicked);
    connect(m_ui->chartColorToolButton, &QAbstractButton::clicked, this,
            &GeneralSettingsPanel::onChartColorButtonClicked);
}

// Defined here, where the generated Ui class is complete, because unique_ptr needs the full type
// to delete it.
GeneralSettingsPanel::~GeneralSettingsPanel() = default;

// Builds a validator from the stored limits and puts it on the edit. The line edit does not own
// its validator; the panel does, as its parent. Input that is not acceptable is corrected by
// DoubleValidator::fixup: with limits 0 and 10, a typed 50 becomes 10.
void GeneralSettingsPanel::installBaselineValidator()
{
    auto *validator = new DoubleValidator(this);
    validator->setRange(m_baselineBottom, m_baselineTop);
    m_ui->barChartBaselineEdit->setValidator(validator);
}

// Combines the title last set with what the text edit and the two buttons show now. Edits by the
// user stay in those controls and do not alter m_currentTitle, so calling this repeatedly is
// harmless.
QwtText GeneralSettingsPanel::plotTitle() const
{
    return Graphora::Internal::titleFromControls(m_currentTitle, m_ui->titleTextEdit,
                                                 m_ui->titleFontButton, m_ui->titleColorToolButton);
}

// The title is also kept whole, because the controls show just its text, font and colour and
// plotTitle uses it as the base.
void GeneralSettingsPanel::setPlotTitle(const QwtText &title)
{
    Graphora::Internal::showTitle(title, m_ui->titleTextEdit, m_ui->titleFontButton,
                                  m_ui->titleColorToolButton);
    m_currentTitle = title;
}

// Takes over font and colour only. The default text remains the one read from the plot at
// construction.
void GeneralSettingsPanel::setDefaultPlotTitle(const QwtText &title)
{
    m_defaultTitle.setFont(title.font());
    m_defaultTitle.setColor(title.color());
}

void GeneralSettingsPanel::setPlotTitleOptionsVisible(bool visible)
{
    m_ui->plotTitleGroupBox->setVisible(visible);
}

// The button's text is the store for the colour, here and in the other colour getters. It must
// stay a name that QColor can parse; any other text gives an invalid colour.
QColor GeneralSettingsPanel::canvasColor() const
{
    return QColor(m_ui->canvasColorToolButton->text());
}

void GeneralSettingsPanel::setCanvasColor(const QColor &color)
{
    GuiHelper::setButtonColor(m_ui->canvasColorToolButton, color);
}

void GeneralSettingsPanel::setDefaultCanvasColor(const QColor &color)
{
    m_defaultCanvasColor = color;
}

QColor GeneralSettingsPanel::majorGridColor() const
{
    return QColor(m_ui->majorGridColorToolButton->text());
}

void GeneralSettingsPanel::setMajorGridColor(const QColor &color)
{
    GuiHelper::setButtonColor(m_ui->majorGridColorToolButton, color);
}

void GeneralSettingsPanel::setDefaultMajorGridColor(const QColor &color)
{
    m_defaultMajorGridColor = color;
}

QColor GeneralSettingsPanel::minorGridColor() const
{
    return QColor(m_ui->minorGridColorToolButton->text());
}

void GeneralSettingsPanel::setMinorGridColor(const QColor &color)
{
    GuiHelper::setButtonColor(m_ui->minorGridColorToolButton, color);
}

void GeneralSettingsPanel::setDefaultMinorGridColor(const QColor &color)
{
    m_defaultMinorGridColor = color;
}

void GeneralSettingsPanel::setCanvasOptionsVisible(bool visible)
{
    m_ui->canvasGroupBox->setVisible(visible);
}

QColor GeneralSettingsPanel::chartColor() const
{
    return QColor(m_ui->chartColorToolButton->text());
}

void GeneralSettingsPanel::setChartColor(const QColor &color)
{
    GuiHelper::setButtonColor(m_ui->chartColorToolButton, color);
}

void GeneralSettingsPanel::setDefaultChartColor(const QColor &color)
{
    m_defaultChartColor = color;
}

void GeneralSettingsPanel::setChartColorVisible(bool visible)
{
    m_ui->chartColorLabel->setVisible(visible);
    m_ui->chartColorToolButton->setVisible(visible);
}

int GeneralSettingsPanel::lineChartWidth() const
{
    return m_ui->chartLineWidthSpinBox->value();
}

// The spin box limits the width to MinPenSize and MaxPenSize, so lineChartWidth can return a
// different number from the one passed in.
void GeneralSettingsPanel::setLineChartWidth(int width)
{
    if (width != m_ui->chartLineWidthSpinBox->value())
        m_ui->chartLineWidthSpinBox->setValue(width);
}

void GeneralSettingsPanel::setDefaultLineChartWidth(int width)
{
    m_defaultLineWidth = width;
}

void GeneralSettingsPanel::setLineChartWidthVisible(bool visible)
{
    m_ui->chartLineWidthLabel->setVisible(visible);
    m_ui->chartLineWidthSpinBox->setVisible(visible);
}

bool GeneralSettingsPanel::isApplyLineWidthChecked() const
{
    return m_ui->applyLineWidthToAllCheckBox->isChecked();
}

void GeneralSettingsPanel::setApplyLineWidthToAll(bool on)
{
    m_ui->applyLineWidthToAllCheckBox->setChecked(on);
}

void GeneralSettingsPanel::setApplyLineWidthVisible(bool visible)
{
    m_ui->applyLineWidthToAllCheckBox->setVisible(visible);
}

// Parses the text as it stands, without asking the validator, so a number outside the range is
// returned unchanged. Text that is no number gives the fallback: after setBarChartBaseline(5), an
// emptied edit still yields 5.
double GeneralSettingsPanel::barChartBaseline() const
{
    bool ok = false;
    const double value = NumberText::toDouble(m_ui->barChartBaselineEdit->text(), &ok);
    // Unfinished input never turns the baseline into 0.
    return ok ? value : m_fallbackBaseline;
}

// The fallback keeps the number exactly as given, whereas the edit holds only its text form.
// setText is not checked by the validator, so the caller has to pass a baseline within the range.
void GeneralSettingsPanel::setBarChartBaseline(double baseline)
{
    m_ui->barChartBaselineEdit->setText(NumberText::fieldText(baseline, 'g', 6));
    m_fallbackBaseline = baseline;
}

// Replaces the validator for later typing; the text already in the edit is not adjusted to the new
// limits.
void GeneralSettingsPanel::setBarChartBaselineRange(double bottom, double top)
{
    m_baselineBottom = bottom;
    m_baselineTop = top;
    installBaselineValidator();
}

void GeneralSettingsPanel::setDefaultBarChartBaseline(double baseline)
{
    m_defaultBaseline = baseline;
}

void GeneralSettingsPanel::setBarChartBaselineVisible(bool visible)
{
    m_ui->barChartBaselineLabel->setVisible(visible);
    m_ui->barChartBaselineEdit->setVisible(visible);
    m_ui->barChartBaseLineInfoButton->setVisible(visible);
}

void GeneralSettingsPanel::setChartOptionsVisible(bool visible)
{
    m_ui->chartGroupBox->setVisible(visible);
}

int GeneralSettingsPanel::timeFormat() const
{
    return m_ui->localTimeRadioButton->isChecked() ? TimeUtility::LocalDateTime
                                                   : TimeUtility::ElapsedTime;
}

// Any value other than LocalDateTime selects elapsed time, which mirrors how timeFormat reads the
// buttons.
void GeneralSettingsPanel::setTimeFormat(int format)
{
    if (format == TimeUtility::LocalDateTime)
        m_ui->localTimeRadioButton->setChecked(true);
    else
        m_ui->elapsedTimeRadioButton->setChecked(true);
}

void GeneralSettingsPanel::setDefaultTimeFormat(int format)
{
    m_defaultTimeFormat = format;
}

void GeneralSettingsPanel::setTimeFormatVisible(bool visible)
{
    m_ui->timeGroupBox->setVisible(visible);
}

// Writes the stored defaults into the widgets and nowhere else; nothing reaches the plot until a
// caller reads the getters. Visibility and the apply-to-all check box are left as they are.
void GeneralSettingsPanel::restoreDefaults()
{
    m_ui->titleTextEdit->setText(m_defaultTitle.text());
    GuiHelper::setButtonFont(m_ui->titleFontButton, m_defaultTitle.font());
    GuiHelper::setButtonColor(m_ui->titleColorToolButton, m_defaultTitle.color());
    GuiHelper::setButtonColor(m_ui->canvasColorToolButton, m_defaultCanvasColor);
    GuiHelper::setButtonColor(m_ui->majorGridColorToolButton, m_defaultMajorGridColor);
    GuiHelper::setButtonColor(m_ui->minorGridColorToolButton, m_defaultMinorGridColor);
    GuiHelper::setButtonColor(m_ui->chartColorToolButton, m_defaultChartColor);
    m_ui->chartLineWidthSpinBox->setValue(m_defaultLineWidth);
    m_ui->barChartBaselineEdit->setText(NumberText::fieldText(m_defaultBaseline, 'g', 2));
    // Unlike setTimeFormat, a default that is neither of the two formats leaves the selection
    // untouched.
    if (m_defaultTimeFormat == TimeUtility::ElapsedTime)
        m_ui->elapsedTimeRadioButton->setChecked(true);
    else if (m_defaultTimeFormat == TimeUtility::LocalDateTime)
        m_ui->localTimeRadioButton->setChecked(true);
}

// Works on the button alone, as do the colour slots below; the getters pick up the choice from the
// button when they are called.
void GeneralSettingsPanel::onTitleFontButtonClicked()
{
    GuiHelper::chooseButtonFont(m_ui->titleFontButton);
}

void GeneralSettingsPanel::onTitleColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->titleColorToolButton);
}

void GeneralSettingsPanel::onCanvasColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->canvasColorToolButton);
}

void GeneralSettingsPanel::onMajorGridColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->majorGridColorToolButton);
}

void GeneralSettingsPanel::onMinorGridColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->minorGridColorToolButton);
}

void GeneralSettingsPanel::onChartColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->chartColorToolButton);
}
