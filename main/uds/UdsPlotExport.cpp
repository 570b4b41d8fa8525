// The signal plot's text: clipboard, file export and the per-cycle auto-save.
#include "UdsPlot.h"

#include "UdsCfg.h"
#include "UdsData.h"
#include "UdsTextExport.h"

#include "scanplots/PlotDataBuffer.h"

#include "foundation/Alert.h"
#include "scan/ViewFileManager.h"

#include <QClipboard>
#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cmath>

namespace {

// The timeFormat() value that asks for clock time; the code here prints elapsed seconds for other
// values.
constexpr int LocalTimeFormat = 2;
using UdsTextExport::FieldWidth;

// The comma is added before the padding, so the text splits on commas and still lines up as
// columns. arg() pads short text up to FieldWidth but does not cut longer text, which then pushes
// its row out of line.
QString cell(const QString &text)
{
    return QStringLiteral("%1  ").arg(text + QLatin1Char(','), FieldWidth);
}

// Takes off just the last comma and the blanks behind it: "1.000,  2.5,  " becomes "1.000,  2.5".
// Commas of earlier empty cells stay, so the columns keep their places.
QString endLine(QString line)
{
    static const QRegularExpression trailing(QStringLiteral(",\\s*$"));
    return line.remove(trailing);
}

QString valueCell(const PlotDataCurve *curve, int i)
{
    // A shorter curve leaves its cell empty rather than read past its samples.
    if (i < 0 || i >= curve->ySampleCount())
        return cell(QString());
    // A gap in the curve is a cycle without a value: its mark is written.
    const double y = curve->yBuffer.at(i);
    return cell(QString::number(std::isnan(y) ? udsMissingValue : y, 'g', 6));
}

} // namespace

// Heading and rows both walk this one order, which is what keeps a value under its own title.
// Curves of another class are left out by the cast.
QList<const PlotDataCurve *> UdsPlot::orderedCurves() const
{
    QList<const PlotDataCurve *> ordered;
    for (const QList<QwtPlotCurve *> *list : {&curves(), &m_rightCurves}) {
        for (const QwtPlotCurve *item : *list) {
            if (const auto *curve = dynamic_cast<const PlotDataCurve *>(item))
                ordered << curve;
        }
    }
    return ordered;
}

// The offset is cut to whole milliseconds, so 1.2345 s adds 1234 ms to the start time. Without a
// valid start time the cell falls back to elapsed seconds with three decimals.
QString UdsPlot::timeCell(double seconds, int format) const
{
    const QDateTime *start = m_group ? m_group->scanStartTime() : nullptr;
    if (start && start->isValid() && format == LocalTimeFormat)
        return cell(start->toLocalTime()
                        .addMSecs(qint64(seconds * 1000.0))
                        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    return cell(QString::number(seconds, 'f', 3));
}

// Writes one definition line per curve whose id is asked for and still has a configuration; other
// ids are passed over. The two blank lines set the definitions apart from the title block.
void UdsPlot::textDataHeader(const QList<int> &ids, QStringList &lines) const
{
    if (!m_group || m_group->signalMap().isEmpty())
        return;
    UdsTextExport::appendDefinitionHead(lines);
    for (const PlotDataCurve *curve : orderedCurves()) {
        const int id = curve->attribute(IdAttribute).toInt();
        if (const UdsCfg *cfg = ids.contains(id) ? m_group->cfg(id) : nullptr)
            lines << UdsTextExport::definitionLine(*cfg);
    }
    lines << QString() << QString();
}

// The returned curves stand in the order of the column titles just written, so a caller that
// prints one cell per listed curve matches the heading.
QList<const PlotDataCurve *> UdsPlot::appendTitleBlock(const QList<int> &ids,
                                                       QStringList &lines) const
{
    const QString heading = subTitle() + tr(" Data");
    lines << heading << QString(heading.size(), QLatin1Char('-')) << QString();
    QList<const PlotDataCurve *> listed;
    QString head
        = cell(timeFormat() == LocalTimeFormat ? tr("Local Time") : tr("Elapsed Time (s)"));
    for (const PlotDataCurve *curve : orderedCurves()) {
        const int id = curve->attribute(IdAttribute).toInt();
        if (const UdsCfg *cfg = ids.contains(id) ? m_group->cfg(id) : nullptr) {
            head += cell(cfg->title());
            listed << curve;
        }
    }
    lines << endLine(head);
    return listed;
}

void UdsPlot::textDataLines(const QList<int> &ids, QStringList &lines) const
{
    if (!m_group || m_group->signalMap().isEmpty())
        return;
    textDataHeader(ids, lines);
    const QList<const PlotDataCurve *> listed = appendTitleBlock(ids, lines);
    const QList<const PlotDataCurve *> all = orderedCurves();
    if (all.isEmpty() || ids.isEmpty())
        return;
    // The last curve drawn supplies the times and the number of rows, even when it is not among
    // the listed ones. Taking the smaller count keeps both buffers in range: 10 values with 9
    // times give 9 rows.
    const PlotDataCurve *reference = all.last();
    const int rows = std::min(reference->ySampleCount(), reference->xSampleCount());
    for (int i = 0; i < rows; ++i) {
        QString line = timeCell(reference->xBuffer.at(i), timeFormat());
        for (const PlotDataCurve *curve : listed)
            line += valueCell(curve, i);
        lines << endLine(line);
    }
}

void UdsPlot::copyTextDataToClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    QList<int> ids;
    visibleCurveIds(ids);
    QStringList lines;
    textDataLines(ids, lines);
    clipboard->setText(lines.join(QStringLiteral("\r\n")));
}

void UdsPlot::exportTextDataToFile()
{
    if (!isAnyCurveVisible()) {
        Alert::warning(this, tr("Export Charts"), tr("No charts are visible."));
        return;
    }
    QList<int> ids;
    visibleCurveIds(ids);
    QStringList lines;
    textDataLines(ids, lines);
    ViewFileManager::exportTextData(this, lines);
}

// Starts an auto-save and must run before appendTextData. The ids and time format are kept as
// properties, so a format changed during the scan does not alter later rows. Hidden curves are
// included, unlike in the clipboard and file exports. With no curves it reports success without
// writing a file.
bool UdsPlot::writeTextHeader(const QString &file, QString *error)
{
    QList<int> ids;
    curveIds(ids);
    setProperty("AutoSaveIds", QVariant::fromValue(ids));
    setProperty("AutoSaveTimeFormat", timeFormat());
    if (ids.isEmpty()) {
        qDebug() << "Nothing selected to save to" << file;
        return true;
    }
    QStringList lines;
    textDataHeader(ids, lines);
    appendTitleBlock(ids, lines);
    return ViewFileManager::writeLinesToFile(file, lines, error);
}

// Adds one row holding the newest sample of each saved curve, at the first curve's latest time. A
// curve without samples passes index -1 to valueCell and gets an empty cell. Having nothing to
// write counts as success; false is left to a failed write.
bool UdsPlot::appendTextData(const QString &file, QString *error)
{
    const QList<int> ids = property("AutoSaveIds").value<QList<int>>();
    const QVariant formatValue = property("AutoSaveTimeFormat");
    const int format = formatValue.isValid() ? formatValue.toInt() : 1;
    const QList<const PlotDataCurve *> all = orderedCurves();
    if (all.isEmpty() || all.first()->xSampleCount() == 0 || ids.isEmpty() || !m_group)
        return true;
    const PlotDataCurve *reference = all.first();
    QString line = timeCell(reference->xBuffer.last(), format);
    for (const PlotDataCurve *curve : all) {
        const int id = curve->attribute(IdAttribute).toInt();
        if (ids.contains(id) && m_group->cfg(id))
            line += valueCell(curve, curve->ySampleCount() - 1);
    }
    return ViewFileManager::appendLinesToFile(file, {endLine(line)}, error);
}
