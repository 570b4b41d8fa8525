#pragma once

#include "PlotAttributes.h"

#include <QCoreApplication>
#include <QDialog>

class CurveAttributesEditor;

// The modal dialog for one curve's line and data-point symbol. It edits a
// copy of the curve's attributes; the caller reads them back after OK.
// Library-internal.
class CurveSettingDialog : public QDialog
{
    Q_DECLARE_TR_FUNCTIONS(CurveSettingDialog)

public:
    explicit CurveSettingDialog(QWidget *parent);

    void setLine(int style, int width, const QColor &color);
    void setSymbol(int style, int size, const QColor &color);
    void setLineStyle(int style);
    void setSymbolStyle(int style);

    int lineStyle() const;
    int lineWidth() const;
    QColor lineColor() const;
    int symbolStyle() const;
    int symbolSize() const;
    QColor symbolColor() const;

    KvbQtPlot::CurveAttributes attributes() const;
    void setAttributes(const KvbQtPlot::CurveAttributes &attributes);

    CurveAttributesEditor *editor() const { return m_editor; }

    // OK: refused while a number field holds a text that is no number.
    void accept() override;

private:
    CurveAttributesEditor *m_editor = nullptr;
};
