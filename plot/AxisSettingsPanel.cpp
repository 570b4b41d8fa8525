/*
 * Edits the title, tick labels and scale type of a plot's axes, with one tab per axis. Each tab
 * keeps two sets of values: the defaults, which restoreDefaults() writes into the controls, and
 * the formats last set, which serve as the base when the controls are read back. The panel decides
 * at construction which axes get a tab and forwards calls by axis number, ignoring setters for an
 * axis without one. Nothing here writes to the plot; the caller has to read the values and apply
 * them.
 */
#include "AxisSettingsPanel.h"

#include "GuiHelper.h"
#include "PlotDefaults.h"
#include "SettingsControls.h"
#include "VoidPlot.h"
#include "ui_AxisSettingsPanel.h"
#include "ui_AxisSettingsTab.h"

namespace {
// The property in which a font button carries its font as QFont::toString() text, so fonts can be
// compared and read back as strings.
const char *const FontProperty = "fontString";
}

// AxisSettingsTab

AxisSettingsTab::AxisSettingsTab(int axis, VoidPlot *plot, QWidget *parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Ui::AxisSettingsTab>())
    , m_axis(axis)
    , m_plot(plot)
{
    m_ui->setupUi(this);
    if (m_plot) {
        m_defaultTitle = m_plot->defaultAxisTitle(axis);
        m_defaultTickFormat = m_plot->defaultTickLabel(axis);
        const bool dark = m_plot->isDarkMode();
        // The theme's colors replace those that came with the plot's defaults, so restoring
        // defaults fits the mode active when the tab was built.
        m_defaultTitle.setColor(dark ? PlotDefault::DarkMode::TitleTextColor
                                     : PlotDefault::TitleTextColor);
        m_defaultTickFormat.color
            = dark ? PlotDefault::DarkMode::AxisLabelColor : PlotDefault::AxisLabelColor;
    }
    m_currentTitle = m_defaultTitle;
    m_currentTickFormat = m_defaultTickFormat;
    m_defaultScale = 1;
    // A spin box clamps values to its current range, so the range must be set before
    // restoreDefaults() writes the default rotation.
    m_ui->labelRotationSpinBox->setRange(PlotDefault::AxisLabelRotationMin,
                                         PlotDefault::AxisLabelRotationMax);
    restoreDefaults();

    connect(m_ui->titleFontButton, &QAbstractButton::clicked, this,
            &AxisSettingsTab::onTitleFontButtonClicked);
    connect(m_ui->titleColorToolButton, &QAbstractButton::clicked, this,
            &AxisSettingsTab::onTitleColorButtonClicked);
    connect(m_ui->labelFontButton, &QAbstractButton::clicked, this,
            &AxisSettingsTab::onTickLabelFontButtonClicked);
    connect(m_ui->labelColorToolButton, &QAbstractButton::clicked, this,
            &AxisSettingsTab::onTickLabelColorButtonClicked);
}

// Defaulted here because destroying the unique_ptr needs the complete Ui type, which the generated
// header above provides.
AxisSettingsTab::~AxisSettingsTab() = default;

QwtText AxisSettingsTab::title() const
{
    return Graphora::Internal::titleFromControls(m_currentTitle, m_ui->titleTextEdit,
                                                 m_ui->titleFontButton, m_ui->titleColorToolButton);
}

void AxisSettingsTab::setTitle(const QwtText &title)
{
    Graphora::Internal::showTitle(title, m_ui->titleTextEdit, m_ui->titleFontButton,
                                  m_ui->titleColorToolButton);
    m_currentTitle = title;
}

// Takes over only the font and color. The default text stays the one read from the plot, and the
// controls change only at the next restoreDefaults().
void AxisSettingsTab::setDefaultTitle(const QwtText &title)
{
    m_defaultTitle.setFont(title.font());
    m_defaultTitle.setColor(title.color());
}

// Starts from the format last set and overlays what the controls hold. An empty font property or
// an empty color text keeps the earlier value; the rotation is taken from the spin box in every
// case.
TickLabelFormat AxisSettingsTab::tickLabel() const
{
    TickLabelFormat format = m_currentTickFormat;
    const QString font = m_ui->labelFontButton->property(FontProperty).toString();
    if (!font.isEmpty() && font != format.font.toString())
        format.font.fromString(font);
    if (!m_ui->labelColorToolButton->text().isEmpty())
        format.color = QColor(m_ui->labelColorToolButton->text());
    format.rotation = m_ui->labelRotationSpinBox->value();
    return format;
}

void AxisSettingsTab::setTickLabel(const TickLabelFormat &format)
{
    if (m_ui->labelFontButton->property(FontProperty).toString() != format.font.toString())
        GuiHelper::setButtonFont(m_ui->labelFontButton, format.font);
    GuiHelper::setButtonColor(m_ui->labelColorToolButton, format.color);
    // An invalid rotation is not shown, so the spin box keeps its previous value, and that is what
    // tickLabel() then returns.
    if (format.isRotationValid())
        m_ui->labelRotationSpinBox->setValue(format.rotation);
    m_currentTickFormat = format;
}

void AxisSettingsTab::setDefaultTickLabel(const TickLabelFormat &format)
{
    if (format != m_defaultTickFormat)
        m_defaultTickFormat = format;
}

// Scales are coded as 1 for logarithmic and 0 for linear throughout the tab and the panel.
int AxisSettingsTab::scale() const
{
    return m_ui->logRadioButton->isChecked() ? 1 : 0;
}

void AxisSettingsTab::setScale(int scale)
{
    if (scale == 1)
        m_ui->logRadioButton->setChecked(true);
    else
        m_ui->linearRadioButton->setChecked(true);
}

// Only remembered until restoreDefaults(). Until this is called, the default is the logarithmic
// scale set in the constructor.
void AxisSettingsTab::setDefaultScale(int scale)
{
    m_defaultScale = scale;
}

void AxisSettingsTab::setScaleEnabled(bool enabled)
{
    m_ui->scaleGroupBox->setEnabled(enabled);
}

void AxisSettingsTab::setScaleVisible(bool visible)
{
    m_ui->scaleGroupBox->setVisible(visible);
}

// Resets the controls only; the formats last set stay as they are, and later reads pick up the
// defaults from the controls. A default scale other than 0 or 1 leaves the radio buttons alone,
// whereas setScale() treats everything but 1 as linear.
void AxisSettingsTab::restoreDefaults()
{
    m_ui->titleTextEdit->setText(m_defaultTitle.text());
    GuiHelper::setButtonFont(m_ui->titleFontButton, m_defaultTitle.font());
    GuiHelper::setButtonColor(m_ui->titleColorToolButton, m_defaultTitle.color());
    GuiHelper::setButtonFont(m_ui->labelFontButton, m_defaultTickFormat.font);
    GuiHelper::setButtonColor(m_ui->labelColorToolButton, m_defaultTickFormat.color);
    m_ui->labelRotationSpinBox->setValue(m_defaultTickFormat.rotation);
    if (m_defaultScale == 1)
        m_ui->logRadioButton->setChecked(true);
    else if (m_defaultScale == 0)
        m_ui->linearRadioButton->setChecked(true);
}

void AxisSettingsTab::onTitleFontButtonClicked()
{
    GuiHelper::chooseButtonFont(m_ui->titleFontButton);
}

void AxisSettingsTab::onTitleColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->titleColorToolButton);
}

void AxisSettingsTab::onTickLabelFontButtonClicked()
{
    GuiHelper::chooseButtonFont(m_ui->labelFontButton);
}

void AxisSettingsTab::onTickLabelColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->labelColorToolButton);
}

// AxisSettingsPanel

AxisSettingsPanel::AxisSettingsPanel(VoidPlot *plot, QWidget *parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Ui::AxisSettingsPanel>())
    , m_plot(plot)
{
    m_ui->setupUi(this);
    // Clears the pages that come with the form. removeTab() does not delete the page, so that is
    // done by hand, and index 0 is used each time because the remaining tabs move up.
    while (m_ui->tabWidget->count() > 0) {
        QWidget *page = m_ui->tabWidget->widget(0);
        m_ui->tabWidget->removeTab(0);
        delete page;
    }

    m_xBottomTab = new AxisSettingsTab(QwtAxis::XBottom, m_plot, this);
    // The top and right axes get a tab only if they are visible at this moment; the bottom and
    // left axes have one even without a plot.
    if (m_plot && m_plot->isAxisVisible(QwtAxis::XTop))
        m_xTopTab = new AxisSettingsTab(QwtAxis::XTop, m_plot, this);
    m_yLeftTab = new AxisSettingsTab(QwtAxis::YLeft, m_plot, this);
    if (m_plot && m_plot->isAxisVisible(QwtAxis::YRight))
        m_yRightTab = new AxisSettingsTab(QwtAxis::YRight, m_plot, this);

    // A plain "X-Axis" or "Y-Axis" label is enough unless both axes of that direction have a tab.
    if (m_xTopTab) {
        m_ui->tabWidget->addTab(m_xTopTab, tr("X-Top-Axis"));
        m_ui->tabWidget->addTab(m_xBottomTab, tr("X-Bottom-Axis"));
    } else {
        m_ui->tabWidget->addTab(m_xBottomTab, tr("X-Axis"));
    }
    if (m_yRightTab) {
        m_ui->tabWidget->addTab(m_yLeftTab, tr("Y-Left-Axis"));
        m_ui->tabWidget->addTab(m_yRightTab, tr("Y-Right-Axis"));
    } else {
        m_ui->tabWidget->addTab(m_yLeftTab, tr("Y-Axis"));
    }
    m_ui->tabWidget->setCurrentIndex(0);

    // Axes without a tab are entered as null, so users of this map must check the pointer.
    m_tabs = {{QwtAxis::XBottom, m_xBottomTab},
              {QwtAxis::YLeft, m_yLeftTab},
              {QwtAxis::YRight, m_yRightTab},
              {QwtAxis::XTop, m_xTopTab}};
}

AxisSettingsPanel::~AxisSettingsPanel() = default;

QwtText AxisSettingsPanel::axisTitle(int axis) const
{
    const AxisSettingsTab *found = tab(axis);
    return found ? found->title() : QwtText();
}

void AxisSettingsPanel::setAxisTitle(int axis, const QwtText &title)
{
    if (AxisSettingsTab *found = tab(axis))
        found->setTitle(title);
}

void AxisSettingsPanel::setDefaultAxisTitle(int axis, const QwtText &title)
{
    if (AxisSettingsTab *found = tab(axis))
        found->setDefaultTitle(title);
}

TickLabelFormat AxisSettingsPanel::tickLabel(int axis) const
{
    const AxisSettingsTab *found = tab(axis);
    return found ? found->tickLabel() : TickLabelFormat();
}

void AxisSettingsPanel::setTickLabel(int axis, const TickLabelFormat &format)
{
    if (AxisSettingsTab *found = tab(axis))
        found->setTickLabel(format);
}

void AxisSettingsPanel::setDefaultTickLabel(int axis, const TickLabelFormat &format)
{
    if (AxisSettingsTab *found = tab(axis))
        found->setDefaultTickLabel(format);
}

// Returns -1 for an axis without a tab, which keeps it apart from linear (0) and makes
// isLogScale() false.
int AxisSettingsPanel::axisScale(int axis) const
{
    const AxisSettingsTab *found = tab(axis);
    return found ? found->scale() : -1;
}

bool AxisSettingsPanel::isLogScale(int axis) const
{
    return axisScale(axis) == 1;
}

void AxisSettingsPanel::setAxisScale(int axis, int scale)
{
    if (AxisSettingsTab *found = tab(axis))
        found->setScale(scale);
}

void AxisSettingsPanel::setDefaultAxisScale(int axis, int scale)
{
    if (AxisSettingsTab *found = tab(axis))
        found->setDefaultScale(scale);
}

void AxisSettingsPanel::setAxisScaleEnabled(int axis, bool enabled)
{
    if (AxisSettingsTab *found = tab(axis))
        found->setScaleEnabled(enabled);
}

void AxisSettingsPanel::setAxisScaleVisible(int axis, bool visible)
{
    if (AxisSettingsTab *found = tab(axis))
        found->setScaleVisible(visible);
}

void AxisSettingsPanel::restoreDefaults()
{
    for (AxisSettingsTab *found : std::as_const(m_tabs)) {
        if (found)
            found->restoreDefaults();
    }
}
