/*
 * Shows one curve's line and symbol settings in two groups of fields and converts them to and from
 * a CurveAttributes record. The widgets hold the state themselves: styles are looked up by the
 * combo box text in two name-to-number maps, and colours are read from the captions of their
 * buttons. The maps must be filled before the combo boxes, which take their entries from them.
 * Values that a record leaves open pass through the setters without changing the widgets.
 */
#include "CurveAttributesEditor.h"

#include "ColorUtility.h"
#include "DialogHooks.h"
#include "PlotDefaults.h"
#include "SpinBoxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The names in the map's (alphabetical) order, the one of the default value first.
QStringList namesDefaultFirst(const QMap<QString, int> &styles, int defaultValue)
{
    // A combo box selects the first entry added to it, so the default shows without a further
    // call. For the line styles and the default 1, the order is Solid, Dash, Dash Dot, Dash Dot
    // Dot, Dot, No Line.
    QStringList names;
    for (auto it = styles.cbegin(); it != styles.cend(); ++it) {
        if (it.value() == defaultValue)
            names.prepend(it.key());
        else
            names.append(it.key());
    }
    return names;
}

void selectStyle(QComboBox *combo, const QMap<QString, int> &styles, int style)
{
    // For an unlisted style, such as symbol 5, key() finds no name and the test below fails, so
    // the selection stays.
    const QString name = styles.key(style);
    if (styles.contains(name) && styles.value(name) == style)
        combo->setCurrentText(name);
}

QSpinBox *createSpin(int minimum, int maximum, int value)
{
    auto *spin = new SpinBox;
    // The range comes first, because a Qt spin box starts with 0 to 99 and would clamp a value
    // outside that.
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

QGroupBox *createGroup(const QString &title, const QStringList &labels,
                       const QList<QWidget *> &fields)
{
    auto *group = new QGroupBox(title);
    auto *grid = new QGridLayout(group);
    // Labels and fields are paired by position, so there must be at least as many fields as
    // labels. The layout makes the group their parent.
    for (int row = 0; row < labels.size(); ++row) {
        grid->addWidget(new QLabel(labels.at(row)), row, 0);
        grid->addWidget(fields.at(row), row, 1);
    }
    return group;
}

} // namespace

CurveAttributesEditor::CurveAttributesEditor(QWidget *parent)
    : QWidget(parent)
{
    // The numbers are those of Qt::PenStyle. The names are both the combo box texts and the lookup
    // keys, so translating only one side would break the lookup.
    m_lineStyles = {
        {QStringLiteral("No Line"), 0},  {QStringLiteral("Solid"), 1},
        {QStringLiteral("Dash"), 2},     {QStringLiteral("Dot"), 3},
        {QStringLiteral("Dash Dot"), 4}, {QStringLiteral("Dash Dot Dot"), 5},
    };
    // The numbers are those of QwtSymbol::Style, where -1 is NoSymbol.
    m_symbolStyles = {
        {QStringLiteral("No Symbol"), -1},         {QStringLiteral("Circle"), 0},
        {QStringLiteral("Rectangle"), 1},          {QStringLiteral("Diamond"), 2},
        {QStringLiteral("Triangle"), 3},           {QStringLiteral("Cross (+)"), 8},
        {QStringLiteral("Diagonal Cross (x)"), 9},
    };

    m_lineStyleCombo = new QComboBox;
    m_lineStyleCombo->addItems(namesDefaultFirst(m_lineStyles, PlotDefault::PenStyle));
    m_lineWidthSpin
        = createSpin(PlotDefault::MinPenSize, PlotDefault::MaxPenSize, PlotDefault::PenSize);
    m_lineColorButton = ColorUtility::createColorButton(IconSize, PlotDefault::ChartColor);

    m_symbolStyleCombo = new QComboBox;
    m_symbolStyleCombo->addItems(namesDefaultFirst(m_symbolStyles, PlotDefault::SymbolStyle));
    m_symbolSizeSpin = createSpin(PlotDefault::MinSymbolWidth, PlotDefault::MaxSymbolWidth,
                                  PlotDefault::SymbolWidth);
    m_symbolColorButton = ColorUtility::createColorButton(IconSize, PlotDefault::SymbolColor);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(createGroup(tr("Curve Line"),
                                  {tr("Line Style"), tr("Line Width"), tr("Line Color")},
                                  {m_lineStyleCombo, m_lineWidthSpin, m_lineColorButton}));
    layout->addWidget(createGroup(tr("Data Point Symbol"),
                                  {tr("Symbol Style"), tr("Symbol Size"), tr("Symbol Color")},
                                  {m_symbolStyleCombo, m_symbolSizeSpin, m_symbolColorButton}));

    connect(m_lineColorButton, &QToolButton::clicked, this,
            [this] { chooseColor(m_lineColorButton); });
    connect(m_symbolColorButton, &QToolButton::clicked, this,
            [this] { chooseColor(m_symbolColorButton); });
}

KvbQtPlot::CurveAttributes CurveAttributesEditor::attributes() const
{
    KvbQtPlot::CurveAttributes result;
    result.lineStyle = lineStyle();
    result.lineWidth = m_lineWidthSpin->value();
    // The caption holds "#rrggbb", so the colours in the record are opaque.
    result.lineColor = QColor(m_lineColorButton->text());
    result.symbolStyle = symbolStyle();
    result.symbolWidth = m_symbolSizeSpin->value();
    result.symbolColor = QColor(m_symbolColorButton->text());
    return result;
}

void CurveAttributesEditor::setAttributes(const KvbQtPlot::CurveAttributes &attributes)
{
    // Each field is taken over on its own. INT_MIN marks a width that is not set, an unlisted
    // style is passed over by selectStyle, and an invalid colour by showColor.
    setLineStyle(attributes.lineStyle);
    if (attributes.lineWidth != INT_MIN)
        m_lineWidthSpin->setValue(attributes.lineWidth);
    showColor(m_lineColorButton, attributes.lineColor);
    setSymbolStyle(attributes.symbolStyle);
    if (attributes.symbolWidth != INT_MIN)
        m_symbolSizeSpin->setValue(attributes.symbolWidth);
    showColor(m_symbolColorButton, attributes.symbolColor);
}

void CurveAttributesEditor::setLineStyle(int style)
{
    selectStyle(m_lineStyleCombo, m_lineStyles, style);
}

void CurveAttributesEditor::setSymbolStyle(int style)
{
    selectStyle(m_symbolStyleCombo, m_symbolStyles, style);
}

int CurveAttributesEditor::lineStyle() const
{
    return m_lineStyles.value(m_lineStyleCombo->currentText(), Qt::SolidLine);
}

int CurveAttributesEditor::symbolStyle() const
{
    return m_symbolStyles.value(m_symbolStyleCombo->currentText(), QwtSymbol::NoSymbol);
}

void CurveAttributesEditor::chooseColor(QToolButton *button)
{
    // The result goes on unchecked, because showColor ignores an invalid colour and so keeps the
    // one shown.
    const QColor chosen = Graphora::getColor(QColor(button->text()), window(), QString());
    showColor(button, chosen);
}

void CurveAttributesEditor::showColor(QToolButton *button, const QColor &color) const
{
    if (!color.isValid())
        return;
    // Alpha is dropped so that the swatch matches the caption, which cannot express it and is what
    // attributes() reads.
    QColor opaque = color;
    opaque.setAlpha(255);
    QPixmap swatch(IconSize, IconSize);
    swatch.fill(opaque);
    button->setIcon(QIcon(swatch));
    button->setText(opaque.name());
}
