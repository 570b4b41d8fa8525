/*
 * Fills the data label page from the plot's defaults and translates between its controls and typed
 * values. The constructor collects the defaults, sets up ranges and combo box entries, calls
 * restoreDefaults() and then connects the buttons to the choosers of GuiHelper. After that the
 * controls are the only store of current values: colours are parsed from button texts, alignment
 * and sort option are found by the text of a combo box, and visibility is the check state of a
 * group box. A colour or font picked by the user therefore needs no further step to appear in the
 * getters.
 */
#include "LabelSettingsPanel.h"

#include "GuiHelper.h"
#include "PlotAttributes.h"
#include "SettingsControls.h"
#include "VoidPlot.h"
#include "ui_LabelSettingsPanel.h"

namespace {

// The key of the first map entry whose text is the combo box's, else 0.
template<typename Key> Key keyOfText(const QMap<Key, QString> &map, const QString &text)
{
    // QMap runs in ascending key order, so of two entries with the same text the smaller key is
    // returned.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() == text)
            return it.key();
    }
    return Key(0);
}

// Selects by text, as the entries carry no key data; a key missing from the map leaves the
// selection alone.
template<typename Key> void selectKey(QComboBox *box, const QMap<Key, QString> &map, int key)
{
    const auto it = map.constFind(Key(key));
    if (it != map.cend())
        box->setCurrentText(it.value());
}

} // namespace

LabelSettingsPanel::LabelSettingsPanel(VoidPlot *plot, QWidget *parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Ui::LabelSettingsPanel>())
    , m_plot(plot)
{
    m_ui->setupUi(this);
    // Without a plot the fonts and the peak rotation keep their initial values, and the light mode
    // constants are used below.
    if (m_plot) {
        m_defaultMarkerLabelText = m_plot->defaultMarkerLabel();
        const PeakLabelFormat peak = m_plot->defaultPeakLabelFormat();
        m_defaultPeakLabelText.setFont(peak.font());
        m_defaultPeakLabelText.setColor(peak.color());
        m_defaultPeakLabelRotation = peak.textRotation();
    }
    if (m_plot && m_plot->isDarkMode()) {
        m_defaultMarkerColor = PlotDefault::DarkMode::MarkerColor;
        // Only the colour of the plot's marker label is replaced, its font stays.
        m_defaultMarkerLabelText.setColor(PlotDefault::DarkMode::MarkerLabelColor);
        m_defaultMarkerLabelBgColor = PlotDefault::DarkMode::MarkerLabelBgColor;
        // The light branch has no counterpart, so there the peak label keeps the colour read from
        // the plot's format.
        m_defaultPeakLabelText.setColor(PlotDefault::DarkMode::PeakLabelColor);
    } else {
        m_defaultMarkerColor = PlotDefault::MarkerColor;
        m_defaultMarkerLabelText.setColor(PlotDefault::MarkerLabelColor);
        m_defaultMarkerLabelBgColor = PlotDefault::MarkerLabelBgColor;
    }

    // Ranges and entries have to be in place before restoreDefaults(): a spin box clamps to its
    // range, and a combo box can select only a text it already lists.
    m_ui->markerWidthSpinBox->setRange(PlotDefault::MinMarkerWidth, PlotDefault::MaxMarkerWidth);
    // Entries follow the map's key order, and their texts must be unique for keyOfText() to find
    // the right key again.
    for (const QString &text : Graphora::MarkerLabelAlignments)
        m_ui->markerLabelAlignmentComboBox->addItem(text);
    for (const QString &text : Graphora::MarkerLabelSortOptions)
        m_ui->markerLabelSortComboBox->addItem(text);
    m_ui->peakLabelRotationSpinBox->setRange(PlotDefault::AxisLabelRotationMin,
                                             PlotDefault::AxisLabelRotationMax);
    restoreDefaults();

    connect(m_ui->markerColorToolButton, &QAbstractButton::clicked, this,
            &LabelSettingsPanel::onMarkerColorButtonClicked);
    connect(m_ui->markerLabelFontButton, &QAbstractButton::clicked, this,
            &LabelSettingsPanel::onMarkerLabelFontButtonClicked);
    connect(m_ui->markerLabelColorToolButton, &QAbstractButton::clicked, this,
            &LabelSettingsPanel::onMarkerLabelColorButtonClicked);
    connect(m_ui->markerLabelBgColorToolButton, &QAbstractButton::clicked, this,
            &LabelSettingsPanel::onMarkerLabelBgColorButtonClicked);
    connect(m_ui->peakLabelFontButton, &QAbstractButton::clicked, this,
            &LabelSettingsPanel::onPeakLabelFontButtonClicked);
    connect(m_ui->peakLabelColorToolButton, &QAbstractButton::clicked, this,
            &LabelSettingsPanel::onPeakLabelColorButtonClicked);
}

LabelSettingsPanel::~LabelSettingsPanel() = default;

bool LabelSettingsPanel::isMarkerVisible() const
{
    return m_ui->markerGroupBox->isChecked();
}

int LabelSettingsPanel::markerVisibility() const
{
    return isMarkerVisible() ? 0 : 1;
}

void LabelSettingsPanel::setMarkerVisible(bool visible)
{
    m_ui->markerGroupBox->setChecked(visible);
}

void LabelSettingsPanel::setMarkerVisibility(int visibility)
{
    // Zero alone means shown; a negative value hides as well as a positive one.
    setMarkerVisible(visibility == 0);
}

void LabelSettingsPanel::setDefaultMarkerVisibility(int visibility)
{
    m_defaultMarkerVisibility = visibility;
}

int LabelSettingsPanel::markerWidth() const
{
    return m_ui->markerWidthSpinBox->value();
}

void LabelSettingsPanel::setMarkerWidth(int width)
{
    // The spin box clamps a width outside MinMarkerWidth to MaxMarkerWidth, so markerWidth() may
    // differ from the value passed.
    m_ui->markerWidthSpinBox->setValue(width);
}

void LabelSettingsPanel::setDefaultMarkerWidth(int width)
{
    m_defaultMarkerWidth = width;
}

QColor LabelSettingsPanel::markerColor() const
{
    // The text is the #rrggbb name written by GuiHelper::setButtonColor(), which makes it part of
    // the stored state: changing it by other means changes the colour.
    return QColor(m_ui->markerColorToolButton->text());
}

void LabelSettingsPanel::setMarkerColor(const QColor &color)
{
    // An invalid colour is ignored there, so the getter goes on returning the previous one.
    GuiHelper::setButtonColor(m_ui->markerColorToolButton, color);
}

void LabelSettingsPanel::setDefaultMarkerColor(const QColor &color)
{
    m_defaultMarkerColor = color;
}

void LabelSettingsPanel::setMarkerOptionsVisible(bool visible)
{
    m_ui->markerGroupBox->setVisible(visible);
}

bool LabelSettingsPanel::isMarkerLabelVisible() const
{
    return m_ui->markerLabelGroupBox->isChecked();
}

int LabelSettingsPanel::markerLabelVisibility() const
{
    return isMarkerLabelVisible() ? 0 : 1;
}

void LabelSettingsPanel::setMarkerLabelVisible(bool visible)
{
    m_ui->markerLabelGroupBox->setChecked(visible);
}

void LabelSettingsPanel::setMarkerLabelVisibility(int visibility)
{
    setMarkerLabelVisible(visibility == 0);
}

void LabelSettingsPanel::setDefaultMarkerLabelVisibility(int visibility)
{
    m_defaultMarkerLabelVisibility = visibility;
}

QwtText LabelSettingsPanel::markerLabel() const
{
    // Built from the font and colour buttons alone; the background colour is read separately
    // through markerLabelBgColor().
    return Graphora::Internal::labelFromButtons(m_ui->markerLabelFontButton,
                                                m_ui->markerLabelColorToolButton);
}

void LabelSettingsPanel::setMarkerLabel(const QwtText &label)
{
    Graphora::Internal::showLabel(label, m_ui->markerLabelFontButton,
                                  m_ui->markerLabelColorToolButton);
}

void LabelSettingsPanel::setDefaultMarkerLabel(const QwtText &label)
{
    m_defaultMarkerLabelText = label;
}

QColor LabelSettingsPanel::markerLabelBgColor() const
{
    return QColor(m_ui->markerLabelBgColorToolButton->text());
}

void LabelSettingsPanel::setMarkerLabelBgColor(const QColor &color)
{
    GuiHelper::setButtonColor(m_ui->markerLabelBgColorToolButton, color);
}

void LabelSettingsPanel::setDefaultMarkerLabelBgColor(const QColor &color)
{
    m_defaultMarkerLabelBgColor = color;
}

Qt::AlignmentFlag LabelSettingsPanel::markerLabelAlignment() const
{
    return keyOfText(Graphora::MarkerLabelAlignments,
                     m_ui->markerLabelAlignmentComboBox->currentText());
}

void LabelSettingsPanel::setMarkerLabelAlignment(Qt::AlignmentFlag alignment)
{
    selectKey(m_ui->markerLabelAlignmentComboBox, Graphora::MarkerLabelAlignments, alignment);
}

void LabelSettingsPanel::setDefaultMarkerLabelAlignment(int alignment)
{
    // An unknown value would make the lookup in restoreDefaults() give an empty text, so the
    // earlier default is kept instead.
    if (Graphora::MarkerLabelAlignments.contains(Qt::AlignmentFlag(alignment)))
        m_defaultMarkerLabelAlignment = alignment;
}

Graphora::MarkerLabelSortOption LabelSettingsPanel::markerLabelSortOption() const
{
    return keyOfText(Graphora::MarkerLabelSortOptions,
                     m_ui->markerLabelSortComboBox->currentText());
}

void LabelSettingsPanel::setMarkerLabelSortOption(Graphora::MarkerLabelSortOption option)
{
    selectKey(m_ui->markerLabelSortComboBox, Graphora::MarkerLabelSortOptions, option);
}

void LabelSettingsPanel::setDefaultMarkerLabelSortOption(int option)
{
    // Same rule as for the alignment: only options of the map are stored, others leave the default
    // as it was.
    if (Graphora::MarkerLabelSortOptions.contains(Graphora::MarkerLabelSortOption(option)))
        m_defaultMarkerLabelSortOption = option;
}

void LabelSettingsPanel::setMarkerLabelOptionsVisible(bool visible)
{
    m_ui->markerLabelGroupBox->setVisible(visible);
}

void LabelSettingsPanel::setMarkerLabelSortOptionVisible(bool visible)
{
    // The caption is a control of its own and has to be switched together with the box.
    m_ui->markerLabelSortLabel->setVisible(visible);
    m_ui->markerLabelSortComboBox->setVisible(visible);
}

bool LabelSettingsPanel::isPeakLabelVisible() const
{
    return m_ui->peakLabelGroupBox->isChecked();
}

int LabelSettingsPanel::peakLabelVisibility() const
{
    return isPeakLabelVisible() ? 0 : 1;
}

void LabelSettingsPanel::setPeakLabelVisible(bool visible)
{
    m_ui->peakLabelGroupBox->setChecked(visible);
}

void LabelSettingsPanel::setPeakLabelVisibility(int visibility)
{
    setPeakLabelVisible(visibility == 0);
}

void LabelSettingsPanel::setDefaultPeakLabelVisibility(int visibility)
{
    m_defaultPeakLabelVisibility = visibility;
}

QwtText LabelSettingsPanel::peakLabel() const
{
    return Graphora::Internal::labelFromButtons(m_ui->peakLabelFontButton,
                                                m_ui->peakLabelColorToolButton);
}

void LabelSettingsPanel::setPeakLabel(const QwtText &label)
{
    Graphora::Internal::showLabel(label, m_ui->peakLabelFontButton, m_ui->peakLabelColorToolButton);
}

void LabelSettingsPanel::setDefaultPeakLabel(const QwtText &label)
{
    m_defaultPeakLabelText = label;
}

int LabelSettingsPanel::peakLabelRotation() const
{
    return m_ui->peakLabelRotationSpinBox->value();
}

void LabelSettingsPanel::setPeakLabelRotation(int rotation)
{
    // The spin box clamps to the axis label rotation limits set in the constructor, so read the
    // value back with peakLabelRotation() where the exact one matters.
    if (rotation != m_ui->peakLabelRotationSpinBox->value())
        m_ui->peakLabelRotationSpinBox->setValue(rotation);
}

void LabelSettingsPanel::setDefaultPeakLabelRotation(int rotation)
{
    m_defaultPeakLabelRotation = rotation;
}

void LabelSettingsPanel::setPeakLabelOptionsVisible(bool visible)
{
    m_ui->peakLabelGroupBox->setVisible(visible);
}

void LabelSettingsPanel::setPeakLabelGroupName(const QString &name)
{
    m_ui->peakLabelGroupBox->setTitle(name);
}

void LabelSettingsPanel::setPeakLabelDescription(const QString &description)
{
    if (description.isEmpty())
        m_ui->peakLabelDescription->hide();
    else
        m_ui->peakLabelDescription->setText(description);
}

// Rewrites the controls of all three sections from the m_default fields and discards what the user
// had set there; the plot is not touched. Title, description and the visibility of the groups are
// no part of the defaults and stay.
void LabelSettingsPanel::restoreDefaults()
{
    m_ui->markerGroupBox->setChecked(m_defaultMarkerVisibility == 0);
    m_ui->markerWidthSpinBox->setValue(m_defaultMarkerWidth);
    // An invalid default colour is skipped by setButtonColor(), and the button keeps the colour it
    // shows.
    GuiHelper::setButtonColor(m_ui->markerColorToolButton, m_defaultMarkerColor);

    m_ui->markerLabelGroupBox->setChecked(m_defaultMarkerLabelVisibility == 0);
    // This also sets the property from which a later chooseButtonFont() takes its starting font.
    GuiHelper::setButtonFont(m_ui->markerLabelFontButton, m_defaultMarkerLabelText.font());
    GuiHelper::setButtonColor(m_ui->markerLabelColorToolButton, m_defaultMarkerLabelText.color());
    GuiHelper::setButtonColor(m_ui->markerLabelBgColorToolButton, m_defaultMarkerLabelBgColor);
    // The stored int is cast back to a key and turned into text by the map, as in selectKey() but
    // without its check for a missing key.
    m_ui->markerLabelAlignmentComboBox->setCurrentText(
        Graphora::MarkerLabelAlignments.value(Qt::AlignmentFlag(m_defaultMarkerLabelAlignment)));
    m_ui->markerLabelSortComboBox->setCurrentText(Graphora::MarkerLabelSortOptions.value(
        Graphora::MarkerLabelSortOption(m_defaultMarkerLabelSortOption)));

    m_ui->peakLabelGroupBox->setChecked(m_defaultPeakLabelVisibility == 0);
    GuiHelper::setButtonFont(m_ui->peakLabelFontButton, m_defaultPeakLabelText.font());
    GuiHelper::setButtonColor(m_ui->peakLabelColorToolButton, m_defaultPeakLabelText.color());
    m_ui->peakLabelRotationSpinBox->setValue(m_defaultPeakLabelRotation);
}

// The click handlers only pass their button on to GuiHelper, which leaves it as it was when the
// dialog gives no valid colour; nothing is sent to the plot here.
void LabelSettingsPanel::onMarkerColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->markerColorToolButton);
}

void LabelSettingsPanel::onMarkerLabelFontButtonClicked()
{
    // The dialog starts from the font kept in the button's property, so its real size survives
    // repeated use.
    GuiHelper::chooseButtonFont(m_ui->markerLabelFontButton);
}

void LabelSettingsPanel::onMarkerLabelColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->markerLabelColorToolButton);
}

void LabelSettingsPanel::onMarkerLabelBgColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->markerLabelBgColorToolButton);
}

void LabelSettingsPanel::onPeakLabelFontButtonClicked()
{
    GuiHelper::chooseButtonFont(m_ui->peakLabelFontButton);
}

void LabelSettingsPanel::onPeakLabelColorButtonClicked()
{
    GuiHelper::chooseButtonColor(m_ui->peakLabelColorToolButton);
}
