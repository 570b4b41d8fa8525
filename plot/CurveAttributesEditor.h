#pragma once

#include "PlotAttributes.h"

#include <QMap>
#include <QWidget>

class QComboBox;
class QSpinBox;
class QToolButton;

// Edits the line and the data-point symbol of one curve, held as a
// CurveAttributes record. Fields left "not set" in a record keep what the
// editor shows. Library-internal.
class CurveAttributesEditor : public QWidget
{
public:
    explicit CurveAttributesEditor(QWidget *parent = nullptr);

    KvbQtPlot::CurveAttributes attributes() const;
    void setAttributes(const KvbQtPlot::CurveAttributes &attributes);

    // A style missing from the list leaves the selection as it is.
    void setLineStyle(int style);
    void setSymbolStyle(int style);
    // The listed style shown; solid or no symbol when the text is not listed.
    int lineStyle() const;
    int symbolStyle() const;

    QComboBox *lineStyleCombo() const { return m_lineStyleCombo; }
    QComboBox *symbolStyleCombo() const { return m_symbolStyleCombo; }
    QSpinBox *lineWidthSpin() const { return m_lineWidthSpin; }
    QSpinBox *symbolSizeSpin() const { return m_symbolSizeSpin; }
    QToolButton *lineColorButton() const { return m_lineColorButton; }
    QToolButton *symbolColorButton() const { return m_symbolColorButton; }

    static constexpr int IconSize = 20;

private:
    void chooseColor(QToolButton *button);
    void showColor(QToolButton *button, const QColor &color) const;

    QMap<QString, int> m_lineStyles;
    QMap<QString, int> m_symbolStyles;
    QToolButton *m_lineColorButton = nullptr;
    QComboBox *m_lineStyleCombo = nullptr;
    QSpinBox *m_lineWidthSpin = nullptr;
    QComboBox *m_symbolStyleCombo = nullptr;
    QSpinBox *m_symbolSizeSpin = nullptr;
    QToolButton *m_symbolColorButton = nullptr;
};
