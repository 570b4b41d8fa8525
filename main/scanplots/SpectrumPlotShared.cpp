#include "SpectrumPlotShared.h"

#include "PlotDataBuffer.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"

#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "scan/StepConfig.h"

#include "PeakLabel.h"
#include "PlotDefaults.h"
#include "SampleSearch.h"
#include "ScaleEngines.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QMenu>

#include <qwt_column_symbol.h>
#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_series_data.h>

#include <cmath>
#include <limits>

namespace SpectrumPlotShared {

bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= qMin(std::abs(a), std::abs(b));
}

static bool fuzzyEqualValues(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return fuzzyEqual(a, b);
}

bool fuzzyEqualPoints(const QPointF &a, const QPointF &b)
{
    return fuzzyEqualValues(a.x(), b.x()) && fuzzyEqualValues(a.y(), b.y());
}

QString scanTitleText(const QString &subTitle, int scanIndex, int scanCount, bool grouped)
{
    if (scanIndex >= 0 && scanCount >= 0) {
        return grouped
            ? QStringLiteral("%1 (%L2/%L3)").arg(subTitle).arg(scanIndex + 1).arg(scanCount)
            : QStringLiteral("%1 (%2/%3)").arg(subTitle).arg(scanIndex + 1).arg(scanCount);
    }
    if (scanIndex >= 0 || scanCount >= 0) {
        return grouped ? QStringLiteral("%1 (%L2)").arg(subTitle).arg(scanIndex + 1)
                       : QStringLiteral("%1 (%2)").arg(subTitle).arg(scanIndex + 1);
    }
    return subTitle;
}

int scanStepOfKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return -1;
    case Qt::Key_Right:
        return 1;
    case Qt::Key_Home:
        return FirstScan;
    case Qt::Key_End:
        return LastScan;
    default:
        return 0;
    }
}

QString yAxisTitleText(int unit, const QString &unitName)
{
    return QStringLiteral("%1 %2").arg(unit == AmpereUnit ? ScanPlotText::ionCurrent()
                                                          : ScanPlotText::intensity(),
                                       parenthesized(unitName));
}

QwtText spectrumAxisTitle(const QwtText &base, int axis, int unit, const QString &unitName)
{
    QwtText t = base;
    if (axis == QwtPlot::yLeft)
        t.setText(yAxisTitleText(unit, unitName));
    else if (axis == QwtPlot::xBottom)
        t.setText(ScanPlotText::massAmu());
    return t;
}

QString yAxisTitleAfterUnitChange(QString title, int oldUnit, int newUnit)
{
    const QString newPart = parenthesized(pressureUnitNames.value(newUnit));
    title.replace(parenthesized(pressureUnitNames.value(oldUnit)), newPart);
    if (oldUnit == AmpereUnit && title.contains(ScanPlotText::ionCurrent()))
        title = QStringLiteral("%1 %2").arg(ScanPlotText::intensity(), newPart);
    if (newUnit == AmpereUnit)
        title = QStringLiteral("%1 %2").arg(ScanPlotText::ionCurrent(), newPart);
    return title;
}

double analogXMargin(double start, double stop)
{
    return qBound(0.1, (stop - start - 10) * 0.1, 1.0);
}

void setUpSpectrumBarChart(PlotDataBarChart *chart, double baseline, double floor,
                           const QColor &color)
{
    chart->setOrientation(Qt::Vertical);
    chart->setLayoutPolicy(QwtPlotAbstractBarChart::AutoAdjustSamples);
    chart->setLayoutHint(2);
    chart->setBaseline(baseline);
    chart->floor = floor;
    setSpectrumColumnColor(chart, color);
}

void setSpectrumColumnColor(PlotDataBarChart *chart, const QColor &color)
{
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::Plain);
    symbol->setPalette(QPalette(color));
    symbol->setLineWidth(PlotDefault::BarLineWidth);
    chart->setSymbol(symbol);
}

double logScaleLowerBound(const MassRangeCfg *cfg, const Preferences *preferences)
{
    if (!cfg || !preferences)
        return 0.0;
    return cfg->detector() == 1 ? preferences->plot.yLeft.lowerYCem
                                : preferences->plot.yLeft.lowerYFc;
}

void setBoundLogScaleEngine(QwtPlot &plot, int axis, double lower)
{
    const auto *engine = dynamic_cast<const BoundLogScaleEngine *>(plot.axisScaleEngine(axis));
    if (engine && fuzzyEqual(lower + 1.0, engine->floor() + 1.0))
        return;
    plot.setAxisScaleEngine(axis,
                            new BoundLogScaleEngine(lower, std::numeric_limits<double>::max()));
}

void appendScanTableHead(QStringList &lines, const QString &title, const QDateTime &runStart,
                         qint64 offsetMs, const QString &columnHeading)
{
    lines << title << QString(title.size(), QLatin1Char('-'));
    const QDateTime base
        = runStart.isValid() ? runStart.toLocalTime() : QDateTime::currentDateTime();
    lines << QCoreApplication::translate("AnalogPlot", "Scan Timestamp, %1")
                 .arg(base.addMSecs(offsetMs).toString(ScanPlotText::rowTimeStampFormat));
    lines << QString() << columnHeading;
}

QString savedScanFileName(const QString &folder, const QString &plotName, int stepNumber,
                          bool withStepNumber, const QDateTime &runStart, qint64 offsetMs)
{
    const QDateTime base
        = runStart.isValid() ? runStart.toLocalTime() : QDateTime::currentDateTime();
    const QString t = base.addMSecs(offsetMs).toString(ScanPlotText::fileTimeStampFormat);
    return withStepNumber
        ? QStringLiteral("%1/%2-%3-%4.txt").arg(folder, plotName).arg(stepNumber).arg(t)
        : QStringLiteral("%1/%2-%3.txt").arg(folder, plotName, t);
}

void renameBaseActions(QAction *peakLabelAction, QAction *textDataToFileAction)
{
    if (peakLabelAction) {
        peakLabelAction->setText(ScanPlotText::labelCommonGases());
        peakLabelAction->setStatusTip(ScanPlotText::labelCommonGasesTip());
    }
    if (textDataToFileAction) {
        textDataToFileAction->setText(ScanPlotText::textDataCurrentScan() + QStringLiteral("..."));
        textDataToFileAction->setStatusTip(ScanPlotText::textDataCurrentScanTip());
    }
}

static void deleteAction(QAction *&action)
{
    delete action;
    action = nullptr;
}

void updateOptionAction(QObject *owner, bool wanted, QAction *&action, const QString &text,
                        const char *objectName, const QString &tip,
                        const std::function<void(bool)> &toggled)
{
    if (!wanted) {
        deleteAction(action);
        return;
    }
    if (action)
        return;
    action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setStatusTip(tip);
    action->setCheckable(true);
    QObject::connect(action, &QAction::toggled, owner, toggled);
}

void updateAllTextDataAction(QObject *owner, bool wanted, QAction *&action,
                             const std::function<void()> &triggered)
{
    if (!wanted) {
        deleteAction(action);
        return;
    }
    if (action)
        return;
    action = new QAction(ScanPlotText::textDataAllScans() + QStringLiteral("..."), owner);
    action->setObjectName(QStringLiteral("allTextDataToFileAct"));
    action->setStatusTip(ScanPlotText::textDataAllScansTip());
    QObject::connect(action, &QAction::triggered, owner, triggered);
}

void appendScanPlotMenu(QMenu &menu, QAction *massTable, QAction *ssTable, QAction *allTextData)
{
    if (massTable || ssTable) {
        menu.addSeparator();
        if (massTable)
            menu.addAction(massTable);
        if (ssTable)
            menu.addAction(ssTable);
    }
    if (allTextData) {
        if (auto *fileMenu = menu.findChild<QMenu *>(QStringLiteral("exportToFileMenu")))
            fileMenu->addAction(allTextData);
    }
}

QPointF steppedSpectrumSample(const QwtSeriesData<QPointF> *series, double x, int direction)
{
    const int n = int(series->size());
    const int d = Graphora::Internal::findNearestSampleIndex(
        series, x, Graphora::Internal::EstimateFromSpacing);
    switch (direction) {
    case 0:
        return series->sample(size_t(qBound(0, d - 1, n - 1)));
    case 1:
        return series->sample(size_t(qBound(0, d + 1, n - 1)));
    case 2:
        return series->sample(0);
    case 3:
        return series->sample(size_t(n - 1));
    default:
        return QPointF(1, 1);
    }
}

void placeSpectrumMarkers(QwtPlotMarker *dataMarker, QwtPlotMarker *seriesMarker,
                          const QPointF &sample, const QwtText &format, int alignment, int side,
                          const QString &massText, const QString &valueText)
{
    dataMarker->setValue(sample);
    seriesMarker->setValue(sample);
    QwtText massLabel = format;
    QwtText valueLabel = format;
    if (alignment == Qt::AlignRight) {
        massLabel.setText(massText);
        valueLabel.setText(valueText);
        dataMarker->setLabelAlignment(Qt::Alignment(side | Qt::AlignTop));
        seriesMarker->setLabelAlignment(Qt::Alignment(side | Qt::AlignRight));
    } else {
        massLabel.setText(massText.isEmpty() ? QString()
                                             : massText + QStringLiteral("\r\n") + valueText);
        valueLabel.setText(QString());
        dataMarker->setLabelAlignment(Qt::Alignment(side | alignment));
    }
    dataMarker->setLabel(massLabel);
    seriesMarker->setLabel(valueLabel);
}

int movePointerToStep(const QwtPlot &plot, bool stepped, const QPointF &sample)
{
    int pixel = 1;
    if (stepped) {
        pixel = int(std::lround(plot.transform(QwtPlot::xBottom, sample.x())));
        if (pixel < 0)
            pixel = 1;
    }
    const QWidget *canvas = plot.canvas();
    pixel = qMin(pixel, canvas->width());
    QCursor::setPos(canvas->mapToGlobal(QPoint(pixel, canvas->height())));
    return pixel;
}

void setCheckedQuietly(QAction *action, bool on)
{
    if (!action || action->isChecked() == on)
        return;
    const QSignalBlocker blocker(action);
    action->setChecked(on);
}

} // namespace SpectrumPlotShared

void PeakLabelList::add(PeakLabel *label)
{
    if (!label->userData(0).isValid() || label->text().isEmpty())
        return;
    const int mass = label->userData(0).toInt();
    for (int i = 0; i < m_labels.size(); ++i) {
        PeakLabel *old = m_labels.at(i);
        if (old->userData(0).toInt() == mass && old->text() == label->text()) {
            m_labels.removeAt(i);
            old->detach();
            delete old;
            break;
        }
    }
    m_labels.append(label);
}

void PeakLabelList::clear()
{
    for (PeakLabel *label : std::as_const(m_labels)) {
        label->detach();
        delete label;
    }
    m_labels.clear();
}

void PeakLabelList::refresh(const PeakLabelFormat &format, double tolerance)
{
    ScanPlotHost *host = ScanPlotHost::instance();
    QList<int> gone;
    for (int i = 0; i < m_labels.size(); ++i) {
        PeakLabel *label = m_labels.at(i);
        if (label->format() != format)
            label->setFormat(format);
        if (!label->userData(0).isValid())
            continue;
        const QString name
            = host ? host->commonGasNameAt(label->userData(0).toInt(), tolerance) : QString();
        if (name.isEmpty())
            gone.append(i);
        else if (name != label->text())
            label->setText(name);
    }
    for (int i = int(gone.size()) - 1; i >= 0; --i) {
        PeakLabel *label = m_labels.takeAt(gone.at(i));
        label->detach();
        delete label;
    }
}
