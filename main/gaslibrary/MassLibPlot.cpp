/*
 * Draws library gases as groups of bars over mass, and keeps the titles, the y axis wording and
 * the text export in step with the chosen display option. The owner sets the option, reference
 * pressure and title and hands over finished samples; no bar is computed here. When the y axis is
 * about to switch between linear and logarithmic, dataRequested asks the owner for samples that
 * suit it. The sub-title holds the whole gas name and the visible title is derived from it, so the
 * sub-title has to be set first.
 */
#include "MassLibPlot.h"

#include "GasLibViewSupport.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "scan/ViewFileManager.h"
#include "scanplots/PlotPrefAppliers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <qwt_plot_multi_barchart.h>

#include <cmath>

namespace {

// Width of one column in the text export. Shorter text is padded on the left; longer text is not
// cut and pushes the rest of its line along.
constexpr int FieldWidth = 25;

QString defaultTitleText()
{
    return MassLibPlot::tr("Mass Spectrum");
}

// For example, 0 gives "0" and 1e-12 gives "1e-12", while 0.5 gives "5.0000e-01".
QString valueText(double value)
{
    // Tiny values keep their digits; the rest go out alike in exponent form.
    if (std::abs(value) <= 1e-12)
        return QString::number(value, 'g', 6);
    return QString::number(value, 'e', 4);
}

} // namespace

MassLibPlot::MassLibPlot(QWidget *parent)
    : MultiBarPlot(parent)
    , m_normalizedTitle(tr("Relative Intensity"))
    , m_pressureTitle(tr("Intensity (Torr)"))
{
    // The title proper is the sub-title: a gas name of any length shows cut
    // short, whole in the tool tip and in the plot settings.
    setSubTitle(defaultTitleText());
    // shownSubTitle() reads the sub-title, so this has to follow setSubTitle().
    setTitle(titleWithText(title(), shownSubTitle()));
    setCustomPlotOptions(customPlotOptions() & ~BarChartBaselineOption);

    // The axis texts come from members set in the initialiser list and from m_displayOption, which
    // starts as Normalized, so the y axis first reads "Relative Intensity".
    setAxisTitle(QwtAxis::XBottom, defaultAxisTitle(QwtAxis::XBottom));
    setAxisTitle(QwtAxis::YLeft, defaultAxisTitle(QwtAxis::YLeft));
    setAxisAutoScale(QwtAxis::XBottom);
    setAxisAutoScale(QwtAxis::YLeft);

    // The bars stand on the same value that bounds the logarithmic axis, since zero has no place
    // on such an axis.
    setBarChartBaseLine(minLogValue);
    setLogScaleMinY(minLogValue);

    // The dock offers the log scale only while it shows pressures.
    setContextMenuItems(contextMenuItems() & ~LogScaleItem);

    // Without preferences the plot keeps the look set above, and later uses of the pointer test it
    // first.
    m_preferences = GasLibViews::preferences();
    if (m_preferences) {
        applyPlotPrefs(m_preferences->plot);
        connect(m_preferences, &Preferences::plotChanged, this, &MassLibPlot::applyPlotPrefs);
    }
}

MassLibPlot::~MassLibPlot() = default;

int MassLibPlot::rtti() const
{
    return Rtti;
}

QString MassLibPlot::plotName() const
{
    return QStringLiteral("GasLibrary");
}

// Puts new text into an existing look: only font, colour and render flags are carried over.
QwtText MassLibPlot::titleWithText(const QwtText &look, const QString &text) const
{
    // Gas names are shown as they are, never read as rich text.
    QwtText result(text, QwtText::PlainText);
    result.setFont(look.font());
    result.setColor(look.color());
    result.setRenderFlags(look.renderFlags());
    return result;
}

// Falls back to the default wording for an empty title, so the result always has text.
QwtText MassLibPlot::defaultPlotTitle() const
{
    return titleWithText(MultiBarPlot::defaultPlotTitle(),
                         m_titleText.isEmpty() ? defaultTitleText() : m_titleText);
}

// The y wording follows m_displayOption, so the option has to be stored before this is asked. Axes
// without a wording of their own get an empty text.
QwtText MassLibPlot::defaultAxisTitle(int axis) const
{
    const QwtText look = MultiBarPlot::defaultAxisTitle(axis);
    switch (axis) {
    case QwtAxis::YLeft:
        return titleWithText(look,
                             m_displayOption == ReferencePartialPressure ? m_pressureTitle
                                                                         : m_normalizedTitle);
    case QwtAxis::XBottom:
        return titleWithText(look, tr("Mass (AMU)"));
    default:
        return titleWithText(look, QString());
    }
}

QString MassLibPlot::axisValueText(int axis, double value) const
{
    if (axis == QwtAxis::XBottom)
        return tr("Mass: %L1").arg(value, 0, 'f', 0);
    return MultiBarPlot::axisValueText(axis, value);
}

// Only the text of the y title is replaced, so a font or colour given to the axis stays. The bars
// are left alone: the owner supplies samples that fit the option.
void MassLibPlot::setDisplayOption(int option)
{
    if (option == Normalized || option == ReferencePartialPressure)
        m_displayOption = option;
    QwtText yTitle = axisTitle(QwtAxis::YLeft);
    yTitle.setText(defaultAxisTitle(QwtAxis::YLeft).text(), QwtText::PlainText);
    setAxisTitle(QwtAxis::YLeft, yTitle);
}

void MassLibPlot::setTitleText(const QString &text)
{
    // Stored first, because defaultPlotTitle() reads it. An empty text stays empty in titleText()
    // although the default is shown.
    m_titleText = text;
    setSubTitle(defaultPlotTitle().text());
    setTitle(titleWithText(title(), shownSubTitle()));
}

void MassLibPlot::setTitleText(const QwtText &text)
{
    setTitleText(text.text());
}

void MassLibPlot::resetTitle()
{
    setTitleText(defaultTitleText());
}

void MassLibPlot::setLogScaleMenuVisible(bool on)
{
    setContextMenuItems(on ? contextMenuItems() | LogScaleItem
                           : contextMenuItems() & ~LogScaleItem);
}

void MassLibPlot::setChartSamples(QList<QwtSetSample> *samples)
{
    updateMultiBarChart(samples);
}

// Slots connected directly run before this returns, so the new bars can be in place when the axis
// changes.
void MassLibPlot::prepareDataForLogScale(bool on)
{
    Q_EMIT dataRequested(on);
}

void MassLibPlot::setCustomScaleDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotCustomScale);
}

void MassLibPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    MultiBarPlot::loadToPlotSettingDialog(dialog);
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
}

void MassLibPlot::setPlotSettingDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotSettings);
}

// Follows the plot preferences except for the time format and the peak label.
void MassLibPlot::applyPlotPrefs(const Pref::Plot &prefs)
{
    followPlotPrefs(*this, m_followedPrefs, prefs,
                    PlotPrefAll & ~PlotPrefTimeFormat & ~PlotPrefPeakLabel);
}

// Text exports

QStringList MassLibPlot::textData() const
{
    // With no bars the text ends after the file header and the section name.
    QStringList lines = textFileHeader();
    lines << QString() << QStringLiteral("GAS LIBRARY") << QString() << QString();
    if (barChart()->barTitles().isEmpty())
        return lines;

    if (m_displayOption == ReferencePartialPressure) {
        lines << QStringLiteral("Reference Partial Pressure, %1 Torr")
                     .arg(QString::number(m_referencePressure, 'e', 4))
              << QString();
    }
    // The title chosen in the plot settings, whole.
    const QString heading = QStringLiteral("%1 Fragments")
                                .arg(subTitle().isEmpty() ? defaultPlotTitle().text() : subTitle());
    // The rule is as long as the heading: "Argon Fragments" gets 15 dashes.
    lines << heading << QString(heading.size(), QLatin1Char('-')) << QString();
    lines << QStringLiteral("%1%2")
                 .arg(axisTitle(QwtAxis::XBottom).text() + QLatin1Char(','), FieldWidth)
                 .arg(axisTitle(QwtAxis::YLeft).text(), FieldWidth);

    static const QRegularExpression trailingComma(QStringLiteral(",\\s*$"));
    const size_t count = barChart()->dataSize();
    for (size_t i = 0; i < count; ++i) {
        const QwtSetSample sample = barChart()->sample(i);
        // Each line is a mass and one value per gas. The comma is added before padding, so it
        // counts towards the field width; the one after the last value is removed below.
        QString line = QStringLiteral("%1").arg(
            QString::number(sample.value, 'f', 0) + QLatin1Char(','), FieldWidth);
        for (double value : sample.set)
            line += QStringLiteral("%1").arg(valueText(value) + QLatin1Char(','), FieldWidth);
        line.remove(trailingComma);
        lines << line;
    }
    return lines;
}

void MassLibPlot::copyTextDataToClipboard()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(textData().join(QStringLiteral("\r\n")));
}

void MassLibPlot::exportTextDataToFile()
{
    // The clipboard copy has no such test and yields just the header lines when there are no bars.
    if (barChart()->barTitles().isEmpty()) {
        Alert::warning(this, tr("Export Data"), tr("Not enough data to save"));
        return;
    }
    ViewFileManager::exportTextData(this, textData());
}
