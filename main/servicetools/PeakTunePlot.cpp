/*
 * Plots one peak-tune step and marks its target masses with labels that carry the outcome of
 * automatic tuning. createPeakLabels() puts an empty label on a mass that the curve holds as a
 * sample and hands it to addPeakLabel(), which keeps the list at one label per mass. When the step
 * sends its results as JSON, updateAutoPeakLabels() matches them to the labels by mass, moves a
 * label to the top of its peak and fills in the text. Labels must therefore exist before the
 * results arrive; a result for a mass without a label is dropped.
 */
#include "PeakTunePlot.h"

#include "scan/PeakTuneCfg.h"
#include "scan/SpectrumStepData.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanplots/SpectrumPlotShared.h"

#include "PeakLabel.h"
#include "SampleSearch.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QToolTip>

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>

#include <algorithm>

namespace {

// Samples searched on either side for the peak top: a tenth of an AMU at
// the 20 points per AMU of peak-tune steps, rounded.
constexpr int PeakSearchHalfWidth = 2;

// Null for a null step and also for a step whose configuration is of another type, so callers need
// to test just the one pointer.
const PeakTuneCfg *tuneCfgOf(const SpectrumStepData *step)
{
    return step ? qobject_cast<const PeakTuneCfg *>(step->cfg()) : nullptr;
}

} // namespace

PeakTunePlot::PeakTunePlot(SpectrumStepData *step, QWidget *parent)
    : AnalogPlot(step, parent)
{
    m_grid->enableXMin(true);
    setAxisMaxMajor(QwtPlot::xBottom, 12);
    setAxisMaxMinor(QwtPlot::xBottom, 10);
    setContextMenuItems(contextMenuItems() & ~(int(PeakLabelItem) | MassTableItem | SsTableItem));
    if (step)
        connect(step, &SpectrumStepData::autoTuneResultsAvailable, this,
                &PeakTunePlot::updateAutoPeakLabels);
}

// The labels are plot items and go with the plot.
PeakTunePlot::~PeakTunePlot() = default;

QString PeakTunePlot::plotName() const
{
    return QStringLiteral("PeakTuningAnalog");
}

QwtText PeakTunePlot::defaultPlotTitle() const
{
    QwtText title = AnalogPlot::defaultPlotTitle();
    // Replaces the text alone, so the font and colour of the base title stay.
    if (!m_customTitle.isEmpty())
        title.setText(m_customTitle);
    return title;
}

void PeakTunePlot::setStepTitle(const QString &title)
{
    setSubTitle(title);
    SpectrumPlotShared::setTitleText(*this, title);
    // Kept so that defaultPlotTitle() returns this text from now on; an empty title brings the
    // base class's text back.
    m_customTitle = title;
}

void PeakTunePlot::createPeakLabels()
{
    const PlotDataCurve *curve = intensityCurve();
    const PeakTuneCfg *cfg = tuneCfgOf(stepData);
    if (!curve || curve->dataSize() == 0 || !cfg || cfg->masses().isEmpty())
        return;
    for (int mass : cfg->masses()) {
        if (Graphora::Internal::findSampleIndex(curve->data(), mass) < 0)
            continue;
        auto *label = new PeakLabel(QString());
        label->setTextRotation(0);
        // The mass in slot 0 is the label's key: addPeakLabel() lists and replaces by it, and
        // updateAutoPeakLabels() finds the result by it.
        label->setUserData(0, mass);
        label->attach(this);
        addPeakLabel(label);
    }
}

void PeakTunePlot::addPeakLabel(PeakLabel *label)
{
    const QVariant key = label->userData(0);
    if (!key.isValid())
        return;
    for (int i = 0; i < m_tuneLabels.size(); ++i) {
        PeakLabel *old = m_tuneLabels.at(i);
        if (old->userData(0).isValid() && old->userData(0).toInt() == key.toInt()) {
            // Leaves the list before it is deleted, so that the list holds no dangling pointer.
            m_tuneLabels.removeAt(i);
            old->detach();
            delete old;
            break;
        }
    }
    m_tuneLabels.append(label);
}

void PeakTunePlot::updateAutoPeakLabels(const QByteArray &json)
{
    // Stays empty when the JSON can't be parsed or carries a message instead of an array. If the
    // curve has data, the loop below then blanks the labels, so no text of an earlier cycle is
    // left standing.
    QHash<int, QPair<double, double>> results;
    QString message;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote() << "Failed to parse auto tune results -" << error.errorString();
    } else {
        const QJsonValue value = doc.object().value(QStringLiteral("results"));
        if (value.isArray()) {
            for (const QJsonValue &entry : value.toArray()) {
                const QJsonObject result = entry.toObject();
                const int mass = result.value(QStringLiteral("mass")).toInt();
                // toInt() gives 0 for a missing or non-numeric mass, so 0 marks an entry without a
                // usable key. If a mass comes twice, the later entry wins.
                if (result.isEmpty() || mass == 0)
                    continue;
                results.insert(mass,
                               {result.value(QStringLiteral("position")).toDouble(),
                                result.value(QStringLiteral("width")).toDouble()});
            }
        } else if (value.isString()) {
            message = value.toString();
        }
    }

    const PlotDataCurve *curve = intensityCurve();
    const int n = curve ? int(curve->dataSize()) : 0;
    if (n > 0) {
        const QwtSeriesData<QPointF> *series = curve->data();
        for (PeakLabel *label : std::as_const(m_tuneLabels)) {
            const int mass = label->userData(0).toInt();
            QString text;
            const auto found = results.constFind(mass);
            if (found != results.cend()) {
                // The reported position is an offset from the nominal mass: mass 28 with position
                // -0.05 puts the peak at 27.95 AMU.
                const double peak = mass + found->first;
                const int i = Graphora::Internal::findNearestSampleIndex(
                    series, peak, Graphora::Internal::EstimateFromSpacing);
                if (i >= 0) {
                    int top = i;
                    const int last = std::min(n - 1, i + PeakSearchHalfWidth);
                    // With i = 560 the samples 558 to 562 are compared; with i = 1 the range is
                    // cut to 0 to 3. The strict comparison keeps sample i when another is just as
                    // high.
                    for (int k = std::max(0, i - PeakSearchHalfWidth); k <= last; ++k) {
                        if (series->sample(size_t(k)).y() > series->sample(size_t(top)).y())
                            top = k;
                    }
                    label->setValue(series->sample(size_t(top)));
                    text = tr("Peak: %1 AMU\n").arg(peak, 0, 'f', 2)
                        + tr("Width: %1 AMU").arg(found->second, 0, 'f', 2);
                }
            }
            label->setText(text);
        }
    }

    if (!message.isEmpty()) {
        // The instrument's text is shown as rich text: escaped, so that it
        // reads as sent.
        QToolTip::showText(canvas()->mapToGlobal(QPoint(10, 0)),
                           tr("<p style='white-space: nowrap; font-size: 16pt;'>&#x26A0; %1</p>")
                               .arg(message.toHtmlEscaped()),
                           canvas(), QRect(), 10000);
        qWarning().noquote() << QStringLiteral("Peak tuning - %1").arg(message);
    }
    replotLater();
}
