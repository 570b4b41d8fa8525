/*
 * Wraps a CurveAttributesEditor in a dialog with OK and Cancel. Setters and getters pass straight
 * through to the editor, which holds the values, so the dialog keeps no copy of its own and
 * touches no curve.
 */
#include "CurveSettingDialog.h"

#include "CurveAttributesEditor.h"
#include "NumberFields.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

CurveSettingDialog::CurveSettingDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Curve Settings"));
    // Created without a parent; adding it to the layout below hands it to the dialog.
    m_editor = new CurveAttributesEditor;
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Though named through QDialog, accept is virtual, so OK runs the override below with its
    // number check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    layout->addWidget(m_editor);
    layout->addWidget(buttons);
}

void CurveSettingDialog::accept()
{
    // On a refusal nothing is closed, and the user can correct the field.
    if (NumberFields::acceptable(this))
        QDialog::accept();
}

// Fills only the line fields; the symbol fields go to the editor with the defaults of a fresh
// CurveAttributes.
void CurveSettingDialog::setLine(int style, int width, const QColor &color)
{
    KvbQtPlot::CurveAttributes line;
    line.lineStyle = style;
    line.lineWidth = width;
    line.lineColor = color;
    m_editor->setAttributes(line);
}

// The counterpart of setLine: here the line fields carry the defaults.
void CurveSettingDialog::setSymbol(int style, int size, const QColor &color)
{
    KvbQtPlot::CurveAttributes symbol;
    symbol.symbolStyle = style;
    symbol.symbolWidth = size;
    symbol.symbolColor = color;
    m_editor->setAttributes(symbol);
}

void CurveSettingDialog::setLineStyle(int style)
{
    m_editor->setLineStyle(style);
}

void CurveSettingDialog::setSymbolStyle(int style)
{
    m_editor->setSymbolStyle(style);
}

int CurveSettingDialog::lineStyle() const
{
    return m_editor->lineStyle();
}

int CurveSettingDialog::lineWidth() const
{
    return m_editor->attributes().lineWidth;
}

QColor CurveSettingDialog::lineColor() const
{
    return m_editor->attributes().lineColor;
}

int CurveSettingDialog::symbolStyle() const
{
    return m_editor->symbolStyle();
}

int CurveSettingDialog::symbolSize() const
{
    return m_editor->attributes().symbolWidth;
}

QColor CurveSettingDialog::symbolColor() const
{
    return m_editor->attributes().symbolColor;
}

KvbQtPlot::CurveAttributes CurveSettingDialog::attributes() const
{
    return m_editor->attributes();
}

void CurveSettingDialog::setAttributes(const KvbQtPlot::CurveAttributes &attributes)
{
    m_editor->setAttributes(attributes);
}
