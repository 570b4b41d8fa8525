/*
 * Prepares legend entries and lets the user restyle a curve from its entry. setLegend checks the
 * entry and attaches a LegendPicker; createLegendContextMenu offers an action leading to
 * editCurveAttributes, which copies the curve's look into a modal dialog and back. Menu and dialog
 * run nested event loops, so the curve pointer is looked up in the list again before use.
 */
#include "CurvePlot.h"

#include "CurvePlotPrivate.h"
#include "CurveSettingDialog.h"
#include "DialogHooks.h"
#include "LegendPicker.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot_curve.h>
#include <qwt_symbol.h>

void CurvePlot::setLegend(QwtPlotCurve *curve)
{
    if (!plotLegend())
        return;
    const QwtPlotItemList curves = itemList(QwtPlotItem::Rtti_PlotCurve);
    // Compares pointers only, so a curve not attached to this plot is turned away before anything
    // is called on it.
    if (!curves.contains(curve))
        return;
    curve->setLegendAttribute(QwtPlotCurve::LegendShowSymbol, true);
    curve->setLegendAttribute(QwtPlotCurve::LegendShowLine, true);
    if (auto *label = qobject_cast<QwtLegendLabel *>(plotLegend()->legendWidget(itemToInfo(curve)))) {
        label->setChecked(true);
        new LegendPicker(this, curve, label);
    }
    curve->setVisible(true);
}

void CurvePlot::createLegendContextMenu(QwtPlotCurve *curve, QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("legendContextMenu"));
    // The plot owns the action, so it outlives the menu on the stack; the one from the previous
    // opening goes here.
    delete d->editCurveAct;
    d->editCurveAct = new QAction(tr("Change Curve Settings..."), this);
    d->editCurveAct->setObjectName(QStringLiteral("editCurveAct"));
    d->editCurveAct->setStatusTip(tr("Customize curve settings"));
    connect(d->editCurveAct, &QAction::triggered, this, [this, curve] {
        // A run may have removed the curve while the menu was open.
        if (isListed(curve))
            editCurveAttributes(curve);
    });
    menu.addAction(d->editCurveAct);
    menu.exec(event->globalPos());
}

bool CurvePlot::editCurveAttributes(QwtPlotCurve *curve)
{
    if (!isListed(curve))
        return false;
    CurveSettingDialog dialog(this);
    const QPen pen = curve->pen();
    dialog.setLine(pen.style(), pen.width(), pen.color());
    if (const QwtSymbol *symbol = curve->symbol())
        dialog.setSymbol(symbol->style(), symbol->size().width(), symbol->brush().color());
    if (Graphora::execDialog(&dialog) != QDialog::Accepted)
        return false;
    // The dialog runs an event loop: the curve may be gone by now.
    if (!isListed(curve))
        return false;
    curve->setPen(dialog.lineColor(), dialog.lineWidth(), Qt::PenStyle(dialog.lineStyle()));
    const QColor symbolColor = dialog.symbolColor();
    // The curve takes ownership of the symbol and deletes its old one. Size 8 gives an 8 by 8
    // symbol; only the old width went into the dialog.
    curve->setSymbol(new QwtSymbol(QwtSymbol::Style(dialog.symbolStyle()), QBrush(symbolColor),
                                   QPen(symbolColor),
                                   QSize(dialog.symbolSize(), dialog.symbolSize())));
    replot();
    return true;
}
