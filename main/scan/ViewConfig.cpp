/*
 * Holds the display settings of the plots, the mass table, the annunciator pane and the
 * composition analysis, and moves them to and from JSON. Setters write a new value and raise a
 * modified flag; a successful read writes the fields directly and lowers it, since loaded settings
 * are not yet a change. Alarm thresholds take the longest path: the row reads them into a copy,
 * the table converts them with a factor its caller supplies, and a row that fails either step
 * loses its thresholds but keeps the rest. The analysis view hands its JSON object down to its two
 * plots and its gas table, then tests the log settings before it takes them.
 */
#include "scan/ViewConfig.h"

#include "foundation/EnumTexts.h"
#include "foundation/PrefRecords.h"
#include "scan/StepLimits.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <qwt_plot.h>

#include <algorithm>
#include <cmath>

namespace {

// Slots in a row's threshold list. Reading pads a shorter list to this size first, so that
// readThresholds can write by index.
constexpr int thresholdCount = 5;

// Doubles users enter: equal when |a - b| x 10^12 <= min(|a|, |b|).
bool fuzzyEqual(double a, double b)
{
    // The tolerance is relative: 1.0 and 1.0000000000005 give 0.5 <= 1 and are equal, while a
    // difference of 2e-12 gives 2 > 1 and is not. Zero equals only zero, as the smaller magnitude
    // is then 0, and NaN equals nothing.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// Decides whether a row's scaling factor is left out of its JSON and whether the table can write
// its rows without a scaled copy.
bool isUnitFactor(double factor)
{
    return fuzzyEqual(factor, 1.0);
}

// -1 (not set) stays -1.
void scaleThresholds(AlarmThresholds &thresholds, double factor)
{
    for (double &threshold : thresholds) {
        // A factor of 100 takes 0.5 to 50. Without this test it would also take -1 to -100, which
        // writtenThreshold refuses when the row is read back.
        if (threshold > -1.0)
            threshold *= factor;
    }
}

// A threshold of 0 counts as set, and an empty list has none set.
bool anyThresholdSet(const AlarmThresholds &thresholds)
{
    return std::any_of(thresholds.cbegin(), thresholds.cend(), [](double t) { return t > -1.0; });
}

// Brings thresholds written in a unit (-1: none named) into the unit they
// are held in; else says why they cannot be.
QString takeIntoHeldUnit(AlarmThresholds &thresholds, int writtenUnit,
                         const MassTableViewCfg::ThresholdFactor &factor)
{
    // The unit's name is needed only for the messages below; -1 has no entry to look up, so it
    // gets words of its own.
    const QString unit = writtenUnit < 0 ? QStringLiteral("the file's unit")
                                         : pressureUnitNames.value(writtenUnit);
    // The factor must hold a function, as calling an empty std::function throws; the table's
    // fromJson tests it before it calls here.
    const std::optional<double> toHeld = factor(writtenUnit);
    if (!toHeld)
        return QStringLiteral("%1 does not convert into the unit of the step's values").arg(unit);
    // Scaling works on a copy, so a failure leaves the caller's list untouched and the message can
    // show the number as it was written.
    AlarmThresholds converted = thresholds;
    scaleThresholds(converted, *toHeld);
    // A finite threshold can still overflow: 1e300 with a factor of 1e10 becomes infinity. One
    // such value refuses the whole list. The message counts from 1, so index 0 is threshold 1.
    for (int i = 0; i < converted.size(); ++i) {
        if (!std::isfinite(converted.at(i)))
            return QStringLiteral("threshold %1, %2 in %3, converts beyond the largest number")
                .arg(i + 1)
                .arg(thresholds.at(i))
                .arg(unit);
    }
    thresholds = converted;
    return QString();
}

// A JSON value as it stands in the file, for a log line.
QString jsonText(const QJsonValue &value)
{
    // A QJsonDocument holds an array or an object, not a bare value, so the value is wrapped in an
    // array and the two brackets are cut off again: ["x"] has 5 bytes, and the 3 from index 1 on
    // are "x" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A threshold as a row's toJson writes it: -1 or null for none, else a
// finite number of 0 or more.
std::optional<double> writtenThreshold(const QJsonValue &value)
{
    // Null stands for none because Qt writes a number that is not finite as null.
    if (value.isNull())
        return -1.0;
    if (!value.isDouble())
        return std::nullopt;
    const double threshold = value.toDouble();
    // Only exactly -1 means none. A value such as -0.5 is refused, not rounded to none, and that
    // makes readThresholds refuse the list.
    if (threshold == -1.0 || (std::isfinite(threshold) && threshold >= 0.0))
        return threshold;
    return std::nullopt;
}

// The thresholds of a row and the unit it names (-1 for none), when they
// are as toJson writes them; else why not.
QString readThresholds(const QJsonObject &row, AlarmThresholds &thresholds, int &unit)
{
    // Set before the first return, so the caller gets -1 whenever no unit was accepted.
    unit = -1;
    const QJsonValue list = row.value(QStringLiteral("alarmThresholds"));
    // A row without a list is no error: the thresholds passed in stay as they are, and a unit
    // named without a list is not looked at.
    if (list.isUndefined())
        return QString();
    // Any other type, null included, is a problem the caller gets to log with the text found in
    // the file.
    if (!list.isArray())
        return QStringLiteral("\"alarmThresholds\" is %1, not a list").arg(jsonText(list));
    const QJsonValue named = row.value(QStringLiteral("alarmThresholdsUnit"));
    if (!named.isUndefined()) {
        // In range before it is made an integer.
        const double code = named.toDouble(-1.0);
        // The order of the tests matters: the whole-number and range tests come before int(code),
        // since casting a double beyond the range of int is undefined. 3.5 fails the floor test
        // and 1e20 the comparison with the last key; a code in a gap between known units fails
        // contains.
        const bool known = named.isDouble() && code == std::floor(code) && code >= 0.0
            && code <= pressureUnitNames.lastKey() && pressureUnitNames.contains(int(code));
        if (!known)
            return QStringLiteral("\"alarmThresholdsUnit\" is %1, not a unit code")
                .arg(jsonText(named));
        unit = int(code);
    }
    const QJsonArray values = list.toArray();
    // Entries past the fifth are ignored, and a shorter list leaves the remaining slots as the
    // caller filled them.
    for (int i = 0; i < thresholdCount && i < values.size(); ++i) {
        const std::optional<double> threshold = writtenThreshold(values.at(i));
        if (!threshold)
            return QStringLiteral("threshold %1 is %2, not a pressure")
                .arg(i + 1)
                .arg(jsonText(values.at(i)));
        // Written as the loop goes, so a bad third entry leaves the first two already replaced.
        // Callers therefore pass a copy and use it only when the returned text is empty.
        thresholds[i] = *threshold;
    }
    return QString();
}

// One question shared by all analysis views, made on first use and empty until one is installed.
// It is returned by reference so that the setter can replace it.
AnalysisViewCfg::LogAutoSaveQuestion &logAutoSaveQuestion()
{
    static AnalysisViewCfg::LogAutoSaveQuestion question;
    return question;
}

// A composition log name from a file: no folders, no way out of the folder.
bool isPlainPrefix(const QString &prefix)
{
    // Two dots are refused anywhere, so "run..1" fails although it names no folder. An empty
    // prefix passes.
    return !prefix.contains(QLatin1Char('/')) && !prefix.contains(QLatin1Char('\\'))
        && !prefix.contains(QStringLiteral(".."));
}

bool isWritableFolder(const QString &dir)
{
    // A path that does not exist is not a directory for QFileInfo, so it fails here as well.
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}

} // namespace

WidgetViewCfg::WidgetViewCfg(int rtti, QObject *parent)
    : QObject(parent)
    , m_rtti(rtti)
{
}

// ---------------------------------------------------------------- plots

PlotViewCfg::PlotViewCfg(int rtti, QObject *parent)
    : WidgetViewCfg(rtti, parent)
{
}

// Common path of the plot setters: an equal value neither writes nor raises the flag. Both
// arguments must deduce the same T, which is why the switches, held as int, are passed as int(on).
template<typename T> void PlotViewCfg::store(T &field, const T &value)
{
    if (field != value) {
        field = value;
        setModified(true);
    }
}

void PlotViewCfg::toJson(QJsonObject &jObj) const
{
    writeAttributes(jObj);
}

void PlotViewCfg::fromJson(const QJsonObject &jObj)
{
    readAttributes(jObj);
}

void PlotViewCfg::writeAttributes(QJsonObject &jObj) const
{
    m_attrs.toJson(jObj);
}

void PlotViewCfg::readAttributes(const QJsonObject &jObj)
{
    m_attrs.fromJson(jObj);
    // Must follow the reading, and derived plots call this method last so that their own field is
    // covered too.
    setModified(false);
}

void PlotViewCfg::applyFonts(const Pref::Plot &prefs)
{
    m_attrs.plotTitle.setFont(prefs.title.font);
    m_attrs.markerLabelFormat.font = prefs.markerLabel.text.font;
    m_attrs.peakLabelFormat.setFont(prefs.peakLabel.format.font());
    // Writes straight into the attributes instead of through store, which would raise the flag.
    // The top axis is not among the three and keeps its fonts.
    for (const int axisId : {int(QwtPlot::xBottom), int(QwtPlot::yLeft), int(QwtPlot::yRight)}) {
        m_attrs.axisTitleById(axisId).setFont(prefs.axes.title.font);
        m_attrs.tickLabelById(axisId).font = prefs.axes.tickLabel.font;
    }
}

void PlotViewCfg::setLogScale(bool on)
{
    store(m_attrs.logScale, int(on));
}

void PlotViewCfg::setDragZoom(bool on)
{
    store(m_attrs.dragZoom, int(on));
}

void PlotViewCfg::setAutoScroll(bool on)
{
    store(m_attrs.autoScroll, int(on));
}

void PlotViewCfg::setPlotTitle(const QwtText &title)
{
    store(m_attrs.plotTitle, title);
}

void PlotViewCfg::setAxisTitle(int axisId, const QwtText &title)
{
    // A reference into the attributes: text, font and colour are merged one by one, so a title can
    // bring a new look without replacing the text.
    QwtText &own = m_attrs.axisTitleById(axisId);
    // An axis title without text brings a new look for the text kept.
    if (!title.text().isEmpty() && own.text() != title.text()) {
        own.setText(title.text());
        setModified(true);
    }
    // The font has no unset form here, so the one passed in is taken whenever it differs.
    if (own.font() != title.font()) {
        own.setFont(title.font());
        setModified(true);
    }
    // An invalid colour means none was given and keeps the present one.
    if (title.color().isValid() && own.color() != title.color()) {
        own.setColor(title.color());
        setModified(true);
    }
}

void PlotViewCfg::setTickLabel(int axisId, const TickLabelFormat &format)
{
    TickLabelFormat &own = m_attrs.tickLabelById(axisId);
    if (own == format)
        return;
    if (own.font != format.font)
        own.font = format.font;
    // Colour and rotation are taken only when valid, so a format can change the font alone.
    if (format.color.isValid() && own.color != format.color)
        own.color = format.color;
    if (format.isRotationValid() && own.rotation != format.rotation)
        own.rotation = format.rotation;
    setModified(true);
}

void PlotViewCfg::setCanvasColor(const QColor &color)
{
    store(m_attrs.canvasColor, color);
}

void PlotViewCfg::setMajorGridColor(const QColor &color)
{
    store(m_attrs.majorGridColor, color);
}

void PlotViewCfg::setMinorGridColor(const QColor &color)
{
    store(m_attrs.minorGridColor, color);
}

void PlotViewCfg::setChartColor(const QColor &color)
{
    store(m_attrs.chartColor, color);
}

void PlotViewCfg::setPenWidth(int width)
{
    store(m_attrs.penWidth, width);
}

void PlotViewCfg::setTimeFormat(int format)
{
    store(m_attrs.timeFormat, format);
}

void PlotViewCfg::setMarkerVisible(bool on)
{
    store(m_attrs.markerVisible, int(on));
}

void PlotViewCfg::setMarkerWidth(int width)
{
    store(m_attrs.markerWidth, width);
}

void PlotViewCfg::setMarkerColor(const QColor &color)
{
    store(m_attrs.markerColor, color);
}

void PlotViewCfg::setMarkerLabelVisible(bool on)
{
    store(m_attrs.markerLabelVisible, int(on));
}

void PlotViewCfg::setMarkerLabelAlignment(int alignment)
{
    // An alignment of 0 or less names no position and leaves the present one in place.
    if (alignment > 0)
        store(m_attrs.markerLabelFormat.alignment, alignment);
}

void PlotViewCfg::setMarkerLabelSortOption(int option)
{
    store(m_attrs.markerLabelFormat.sortOption, option);
}

void PlotViewCfg::setMarkerLabelFontColor(const QwtText &text)
{
    // Only the look of the text is used; its wording is ignored. Each store compares on its own,
    // so either change alone raises the flag.
    store(m_attrs.markerLabelFormat.font, text.font());
    store(m_attrs.markerLabelFormat.color, text.color());
}

void PlotViewCfg::setMarkerLabelBgColor(const QColor &color)
{
    store(m_attrs.markerLabelFormat.bgColor, color);
}

void PlotViewCfg::setBarChartBaseline(double baseline)
{
    // NaN never equals, so it is stored.
    if (!(m_attrs.barChartBaseline == baseline)) {
        m_attrs.barChartBaseline = baseline;
        setModified(true);
    }
}

void PlotViewCfg::setPeakLabelVisible(bool on)
{
    store(m_attrs.peakLabelVisible, int(on));
}

void PlotViewCfg::setPeakLabelFormat(const PeakLabelFormat &format)
{
    store(m_attrs.peakLabelFormat, format);
}

namespace {

// The analysis plots keep their settings in an object of their own, read
// only when its type id is theirs.
QJsonObject ownPlotObject(const QJsonObject &jObj, const QString &key, int rtti)
{
    const QJsonObject plot = jObj.value(key).toObject();
    // A missing key gives an empty object, and a missing type id reads as 0, which matches neither
    // 600 nor 610. Callers take the empty result as nothing to read.
    if (plot.isEmpty() || plot.value(QStringLiteral("rtti")).toInt(0) != rtti)
        return QJsonObject();
    return plot;
}

} // namespace

AnalysisPlotViewCfg::AnalysisPlotViewCfg(QObject *parent)
    : PlotViewCfg(Rtti, parent)
{
}

void AnalysisPlotViewCfg::toJson(QJsonObject &jObj) const
{
    QJsonObject plot;
    writeAttributes(plot);
    // Inserted after the attributes, because insert replaces a value under the same key and
    // ownPlotObject needs this id to accept the object again.
    plot.insert(QStringLiteral("rtti"), rtti());
    plot.insert(QStringLiteral("frontViewOption"), m_frontViewOption);
    jObj.insert(QStringLiteral("analysisPlot"), plot);
}

void AnalysisPlotViewCfg::fromJson(const QJsonObject &jObj)
{
    const QJsonObject plot = ownPlotObject(jObj, QStringLiteral("analysisPlot"), rtti());
    // Returning here keeps the current settings and the modified flag as they were.
    if (plot.isEmpty())
        return;
    // Set directly, without the setter, then readAttributes lowers the flag for this field and the
    // attributes together.
    m_frontViewOption = plot.value(QStringLiteral("frontViewOption")).toInt(0);
    readAttributes(plot);
}

void AnalysisPlotViewCfg::setFrontViewOption(int option)
{
    if (m_frontViewOption != option) {
        m_frontViewOption = option;
        setModified(true);
    }
}

CompvstPlotViewCfg::CompvstPlotViewCfg(QObject *parent)
    : PlotViewCfg(Rtti, parent)
{
}

void CompvstPlotViewCfg::toJson(QJsonObject &jObj) const
{
    QJsonObject plot;
    writeAttributes(plot);
    // Reading accepts the object only with this id, so a composition bar plot's object, with id
    // 600, is refused under this key.
    plot.insert(QStringLiteral("rtti"), rtti());
    plot.insert(QStringLiteral("dataOption"), m_dataOption);
    jObj.insert(QStringLiteral("compvstPlot"), plot);
}

void CompvstPlotViewCfg::fromJson(const QJsonObject &jObj)
{
    const QJsonObject plot = ownPlotObject(jObj, QStringLiteral("compvstPlot"), rtti());
    if (plot.isEmpty())
        return;
    // A missing or non-numeric option falls back to 0, the value a new object starts with.
    m_dataOption = plot.value(QStringLiteral("dataOption")).toInt(0);
    readAttributes(plot);
}

void CompvstPlotViewCfg::setDataOption(int option)
{
    if (m_dataOption != option) {
        m_dataOption = option;
        setModified(true);
    }
}

// ---------------------------------------------------------------- mass table

void MassTableRowCfg::toJson(QJsonObject &jObj, int thresholdUnit) const
{
    jObj.insert(QStringLiteral("checked"), checked);
    if (!name.isEmpty())
        jObj.insert(QStringLiteral("name"), name);
    // Left out when it is 1 within the fuzzy tolerance; a new row starts at 1.0, so reading
    // restores it.
    if (!isUnitFactor(scalingFactor))
        jObj.insert(QStringLiteral("scalingFactor"), scalingFactor);
    // When one threshold is set, the whole list is written, with -1 for the others, since a
    // threshold is known only by its position. The unit is written only beside a list.
    if (anyThresholdSet(alarmThresholds)) {
        QJsonArray thresholds;
        for (const double t : alarmThresholds)
            thresholds.append(t);
        jObj.insert(QStringLiteral("alarmThresholds"), thresholds);
        // Code 0 is a unit too, so the test is for 0 or more and only negative values mean none.
        if (thresholdUnit >= 0)
            jObj.insert(QStringLiteral("alarmThresholdsUnit"), thresholdUnit);
    }
    curveAttrs.toJson(jObj);
}

void MassTableRowCfg::fromJson(const QJsonObject &jObj, int *thresholdUnit,
                               QString *thresholdProblem)
{
    // One of these two keys is enough to read the name, the check mark and the curve from the keys
    // that begin with "mass". The scaling factor and the thresholds below have the same keys in
    // both forms.
    if (jObj.contains(QStringLiteral("massChecked")) || jObj.contains(QStringLiteral("massName"))) {
        checked = jObj.value(QStringLiteral("massChecked")).toBool(false);
        name = jObj.value(QStringLiteral("massName")).toString();
        // A missing style or width becomes -1, while a missing or invalid colour leaves the row's
        // colour unchanged.
        curveAttrs.lineStyle = jObj.value(QStringLiteral("massLineStyle")).toInt(-1);
        curveAttrs.lineWidth = jObj.value(QStringLiteral("massLineWidth")).toInt(-1);
        QColor line(jObj.value(QStringLiteral("massLineColor")).toString());
        // The named colour is only a fallback for when the line colour is absent or cannot be
        // parsed.
        if (!line.isValid())
            line = QColor(jObj.value(QStringLiteral("massNamedColor")).toString());
        if (line.isValid())
            curveAttrs.lineColor = line;
        curveAttrs.symbolStyle = jObj.value(QStringLiteral("massSymbolStyle")).toInt(-1);
        curveAttrs.symbolWidth = jObj.value(QStringLiteral("massSymbolWidth")).toInt(-1);
        const QColor symbol(jObj.value(QStringLiteral("massSymbolColor")).toString());
        if (symbol.isValid())
            curveAttrs.symbolColor = symbol;
    } else {
        checked = jObj.value(QStringLiteral("checked")).toBool(false);
        name = jObj.value(QStringLiteral("name")).toString();
        curveAttrs.fromJson(jObj);
    }
    // An absent factor keeps the one the row has; a present one that is not a number gives 1.0.
    if (jObj.contains(QStringLiteral("scalingFactor")))
        scalingFactor = jObj.value(QStringLiteral("scalingFactor")).toDouble(1.0);
    // Reads into a padded copy: readThresholds may stop halfway, and a row can be constructed with
    // fewer than five thresholds.
    AlarmThresholds read = alarmThresholds;
    while (read.size() < thresholdCount)
        read.append(-1.0);
    int unit = -1;
    const QString problem = readThresholds(jObj, read, unit);
    // Thresholds that are not what a view holds are taken as none, never
    // as another pressure.
    if (problem.isEmpty())
        alarmThresholds = read;
    // Both results are optional. The unit is handed over unconverted, as the row does not know the
    // unit its view holds thresholds in.
    if (thresholdUnit)
        *thresholdUnit = unit;
    if (thresholdProblem)
        *thresholdProblem = problem;
}

MassTableViewCfg::MassTableViewCfg(QObject *parent)
    : WidgetViewCfg(MassTableRtti, parent)
{
}

void MassTableViewCfg::toJson(QJsonObject &jObj, int thresholdUnit, double factor) const
{
    if (m_timeFormat >= 0)
        jObj.insert(QStringLiteral("timeFormat"), m_timeFormat);
    QJsonArray rows;
    // The map iterates by key, so rows are written in ascending order of mass.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        QJsonObject row;
        row.insert(QStringLiteral("mass"), it.key());
        if (isUnitFactor(factor)) {
            it.value().toJson(row, thresholdUnit);
        } else {
            // Scales a copy, so writing never changes the thresholds held. With a factor of 0.01,
            // a held 50 is written as 0.5 while the view keeps 50.
            MassTableRowCfg written = it.value();
            scaleThresholds(written.alarmThresholds, factor);
            written.toJson(row, thresholdUnit);
        }
        rows.append(row);
    }
    jObj.insert(QStringLiteral("massCfgs"), rows);
}

void MassTableViewCfg::fromJson(const QJsonObject &jObj, const ThresholdFactor &factor,
                                const QString &source)
{
    m_timeFormat = jObj.value(QStringLiteral("timeFormat")).toInt(-1);
    const QJsonArray rows = jObj.value(QStringLiteral("massCfgs")).toArray();
    qsizetype passedOver = 0;
    for (const QJsonValue &value : rows) {
        const QJsonObject object = value.toObject();
        // A missing or non-numeric mass reads as 0 and is then judged like any other number.
        const int mass = object.value(QStringLiteral("mass")).toInt(0);
        // A row of no signal would only cost the table a search per row.
        if (!StepLimits::isSignalId(mass)) {
            ++passedOver;
            continue;
        }
        MassTableRowCfg row;
        int writtenUnit = -1;
        QString problem;
        row.fromJson(object, &writtenUnit, &problem);
        // Conversion needs a list that was read without a problem, a factor and at least one set
        // threshold. A row with none set is thus never reported for a unit that does not convert.
        if (problem.isEmpty() && factor && anyThresholdSet(row.alarmThresholds))
            problem = takeIntoHeldUnit(row.alarmThresholds, writtenUnit, factor);
        if (!problem.isEmpty()) {
            // Fill also sets the size, so the row ends with five unset slots whatever it held. Its
            // name, check mark and curve are kept.
            row.alarmThresholds.fill(-1.0, thresholdCount);
            qWarning().noquote() << QStringLiteral("%1, mass %2: alarm thresholds dropped: %3")
                                        .arg(source.isEmpty() ? QStringLiteral("Mass table view")
                                                              : source)
                                        .arg(mass)
                                        .arg(problem);
        }
        // Insert replaces, so when two rows name the same mass the later one wins.
        m_rows.insert(mass, row);
    }
    if (passedOver > 0)
        qWarning().noquote() << "Mass table view: passed over" << passedOver
                             << "rows of no mass or signal";
    setModified(false);
}

void MassTableViewCfg::setTimeFormat(int format)
{
    if (m_timeFormat != format) {
        m_timeFormat = format;
        setModified(true);
    }
}

// Replaces the whole row, or adds it, and raises the flag without comparing.
void MassTableViewCfg::setMassCfg(int mass, const MassTableRowCfg &row)
{
    m_rows.insert(mass, row);
    setModified(true);
}

void MassTableViewCfg::insertMassCfgs(const QMap<int, MassTableRowCfg> &rows)
{
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        m_rows.insert(it.key(), it.value());
    setModified(true);
}

void MassTableViewCfg::removeMassCfgs(const QList<int> &masses)
{
    for (const int mass : masses)
        m_rows.remove(mass);
}

void MassTableViewCfg::setMassName(int mass, const QString &name)
{
    auto it = m_rows.find(mass);
    // A mass without a row is ignored; naming does not create one.
    if (it != m_rows.end() && it->name != name) {
        it->name = name;
        setModified(true);
    }
}

void MassTableViewCfg::setScalingFactor(int mass, double factor)
{
    auto it = m_rows.find(mass);
    // Written as a negated equality so that NaN, which equals nothing, counts as different and is
    // stored.
    if (it != m_rows.end() && !(it->scalingFactor == factor)) {
        it->scalingFactor = factor;
        setModified(true);
    }
}

void MassTableViewCfg::setAlarmThresholds(int mass, const AlarmThresholds &thresholds)
{
    auto it = m_rows.find(mass);
    if (it == m_rows.end())
        return;
    // The sizes are compared first because at(i) below would run past the end of a shorter held
    // list. The loop stops at the first difference.
    bool differs = it->alarmThresholds.size() != thresholds.size();
    for (qsizetype i = 0; !differs && i < thresholds.size(); ++i)
        differs = !(it->alarmThresholds.at(i) == thresholds.at(i));
    if (differs) {
        it->alarmThresholds = thresholds;
        setModified(true);
    }
}

void MassTableViewCfg::setMassChecked(int mass, bool checked)
{
    auto it = m_rows.find(mass);
    if (it == m_rows.end()) {
        // A mass without a row is already shown as unchecked, so only checking it adds a row.
        if (checked) {
            m_rows.insert(mass, MassTableRowCfg(true));
            setModified(true);
        }
        return;
    }
    if (it->checked != checked) {
        it->checked = checked;
        setModified(true);
    }
}

namespace {

// A new row takes only attributes that describe a visible line or symbol.
MassTableRowCfg newRow(bool checked, const KvbQtPlot::CurveAttributes &attrs)
{
    MassTableRowCfg row(checked);
    KvbQtPlot::CurveAttributes &own = row.curveAttrs;
    if (attrs.lineStyle >= 0)
        own.lineStyle = attrs.lineStyle;
    // A width of 0 is not taken into a new row, though setCurveAttributes accepts it for a row
    // that exists.
    if (attrs.lineWidth > 0)
        own.lineWidth = attrs.lineWidth;
    if (attrs.lineColor.isValid())
        own.lineColor = attrs.lineColor;
    if (attrs.symbolStyle >= 0)
        own.symbolStyle = attrs.symbolStyle;
    if (attrs.symbolWidth > 0)
        own.symbolWidth = attrs.symbolWidth;
    if (attrs.symbolColor.isValid())
        own.symbolColor = attrs.symbolColor;
    return row;
}

// Returns true only when the field really changed, so callers can gather the results into one
// flag. The set argument says whether the value carries anything at all.
template<typename T> bool takeIf(bool set, T &field, const T &value)
{
    if (!set || field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void MassTableViewCfg::setCurveAttributes(int mass, const KvbQtPlot::CurveAttributes &attrs)
{
    auto it = m_rows.find(mass);
    if (it == m_rows.end()) {
        // A curve set for a mass without a row creates that row, but unchecked.
        m_rows.insert(mass, newRow(false, attrs));
        setModified(true);
        return;
    }
    KvbQtPlot::CurveAttributes &own = it->curveAttrs;
    // Gathered with |=, which evaluates every call; a short-circuiting || would skip the remaining
    // attributes after the first change.
    bool changed = takeIf(attrs.lineStyle >= 0, own.lineStyle, attrs.lineStyle);
    changed |= takeIf(attrs.lineWidth >= 0, own.lineWidth, attrs.lineWidth);
    changed |= takeIf(attrs.lineColor.isValid(), own.lineColor, attrs.lineColor);
    // Here -1 is taken as a value, unlike the line style, where a negative number keeps the
    // present one.
    changed |= takeIf(attrs.symbolStyle >= -1, own.symbolStyle, attrs.symbolStyle);
    changed |= takeIf(attrs.symbolWidth >= 0, own.symbolWidth, attrs.symbolWidth);
    changed |= takeIf(attrs.symbolColor.isValid(), own.symbolColor, attrs.symbolColor);
    if (changed)
        setModified(true);
}

void MassTableViewCfg::setMassChecked(int mass, bool checked,
                                      const KvbQtPlot::CurveAttributes &attrs)
{
    // Tested first because setCurveAttributes would add a row for an unknown mass, even when it is
    // being unchecked. As it stands, unchecking an unknown mass does nothing and its attributes
    // are dropped.
    if (m_rows.contains(mass)) {
        setCurveAttributes(mass, attrs);
        setMassChecked(mass, checked);
    } else if (checked) {
        m_rows.insert(mass, newRow(true, attrs));
        setModified(true);
    }
}

// Multiplies in place, so two calls with 100 scale by 10000: call it once per change of unit. It
// leaves the modified flag alone.
void MassTableViewCfg::scaleAlarmThresholds(double factor)
{
    for (MassTableRowCfg &row : m_rows)
        scaleThresholds(row.alarmThresholds, factor);
}

// ---------------------------------------------------------------- annunciator

AnnunciatorViewCfg::AnnunciatorViewCfg(QObject *parent)
    : WidgetViewCfg(AnnunciatorRtti, parent)
{
}

void AnnunciatorViewCfg::toJson(QJsonObject &jObj) const
{
    jObj.insert(QStringLiteral("annunciatorHeightRatio"), m_heightRatio);
}

void AnnunciatorViewCfg::fromJson(const QJsonObject &jObj)
{
    const QString ratioKey = QStringLiteral("annunciatorHeightRatio");
    const QString percentKey = QStringLiteral("annunciatorHeightPercentage");
    double ratio = 0.0;
    // The ratio wins when both keys are present. The other key holds a percentage, so 25 becomes
    // 0.25.
    if (jObj.contains(ratioKey))
        ratio = jObj.value(ratioKey).toDouble(0.0);
    else if (jObj.contains(percentKey))
        ratio = jObj.value(percentKey).toDouble(0.0) / 100.0;
    // A saved -1, the initial value, falls outside the range and leaves the present ratio; so does
    // NaN, which fails both comparisons.
    if (ratio >= 0.0 && ratio <= 1.0)
        m_heightRatio = ratio;
    setModified(false);
}

void AnnunciatorViewCfg::setHeightRatio(double ratio)
{
    // Values outside 0 to 1 are ignored, not clamped.
    if (ratio >= 0.0 && ratio <= 1.0 && m_heightRatio != ratio) {
        m_heightRatio = ratio;
        setModified(true);
    }
}

// ---------------------------------------------------------------- composition

CompTableViewCfg::CompTableViewCfg(QObject *parent)
    : QObject(parent)
{
}

// The pointer leads into the list, so it holds only until a gas is added or removed. It is null
// when no title matches; the match is exact and case-sensitive.
GasViewCfg *CompTableViewCfg::find(const QString &title)
{
    for (GasViewCfg &gas : m_gases) {
        if (gas.title == title)
            return &gas;
    }
    return nullptr;
}

void CompTableViewCfg::toJson(QJsonObject &jObj)
{
    QJsonArray gases;
    // Iterating as const keeps the shared list from being copied just for reading.
    for (const GasViewCfg &gas : std::as_const(m_gases)) {
        QJsonObject object;
        object.insert(QStringLiteral("title"), gas.title);
        object.insert(QStringLiteral("sensitivityFactor"), gas.sensitivityFactor);
        gas.curveAttrs.toJson(object);
        gases.append(object);
    }
    jObj.insert(QStringLiteral("gases"), gases);
    m_modified = false;
}

void CompTableViewCfg::fromJson(const QJsonObject &jObj)
{
    // Falls back to the "molecules" key only when "gases" is absent; an empty "gases" list is
    // taken as no gases.
    const QJsonArray gases = jObj.contains(QStringLiteral("gases"))
        ? jObj.value(QStringLiteral("gases")).toArray()
        : jObj.value(QStringLiteral("molecules")).toArray();
    for (const QJsonValue &value : gases) {
        const QJsonObject object = value.toObject();
        if (object.isEmpty())
            continue;
        GasViewCfg gas;
        gas.title = object.value(QStringLiteral("title")).toString();
        gas.sensitivityFactor = object.value(QStringLiteral("sensitivityFactor")).toDouble(-1.0);
        gas.curveAttrs.fromJson(object);
        // The title is the key by which the setters find a gas, so an entry without one is
        // dropped.
        if (!gas.title.isEmpty())
            m_gases.append(gas);
    }
    m_modified = false;
}

void CompTableViewCfg::addGas(const GasViewCfg &gas)
{
    // Titles stay unique through this method: a second gas with the same title is ignored and the
    // first keeps its settings.
    if (find(gas.title))
        return;
    m_gases.append(gas);
    m_modified = true;
}

void CompTableViewCfg::removeGas(const QString &title)
{
    for (qsizetype i = 0; i < m_gases.size(); ++i) {
        if (m_gases.at(i).title == title) {
            m_gases.removeAt(i);
            m_modified = true;
            // Returns at once, since the removal shifts the later indexes; only the first match
            // goes.
            return;
        }
    }
}

void CompTableViewCfg::clear()
{
    m_modified = !m_gases.isEmpty();
    m_gases.clear();
}

void CompTableViewCfg::setCurveAttributes(const QString &title,
                                          const KvbQtPlot::CurveAttributes &attrs)
{
    GasViewCfg *gas = find(title);
    if (!gas)
        return;
    KvbQtPlot::CurveAttributes &own = gas->curveAttrs;
    // The line colour is not handled here, as it has its own setter, setGasColor. A negative
    // symbol style keeps the present one, unlike in the mass table.
    bool changed = takeIf(attrs.lineStyle >= 0, own.lineStyle, attrs.lineStyle);
    changed |= takeIf(attrs.lineWidth >= 0, own.lineWidth, attrs.lineWidth);
    changed |= takeIf(attrs.symbolStyle >= 0, own.symbolStyle, attrs.symbolStyle);
    changed |= takeIf(attrs.symbolWidth >= 0, own.symbolWidth, attrs.symbolWidth);
    changed |= takeIf(attrs.symbolColor.isValid(), own.symbolColor, attrs.symbolColor);
    if (changed)
        m_modified = true;
}

void CompTableViewCfg::setGasColor(const QString &title, const QColor &color)
{
    GasViewCfg *gas = find(title);
    // The null test comes first, so takeIf never reaches through a missing gas. An invalid colour
    // changes nothing.
    if (gas && takeIf(color.isValid(), gas->curveAttrs.lineColor, color))
        m_modified = true;
}

void CompTableViewCfg::setSensitivityFactor(const QString &title, double factor)
{
    GasViewCfg *gas = find(title);
    if (gas && !(gas->sensitivityFactor == factor)) {
        gas->sensitivityFactor = factor;
        m_modified = true;
    }
}

// The three parts are children of this object, so Qt deletes them with it and their pointers stay
// valid for its whole life.
AnalysisViewCfg::AnalysisViewCfg(QObject *parent)
    : QObject(parent)
    , m_analysisPlot(new AnalysisPlotViewCfg(this))
    , m_compvstPlot(new CompvstPlotViewCfg(this))
    , m_compTable(new CompTableViewCfg(this))
{
}

AnalysisViewCfg::~AnalysisViewCfg() = default;

void AnalysisViewCfg::toJson(QJsonObject &jObj)
{
    QJsonObject view;
    view.insert(QStringLiteral("scanDataAutoUpdate"), m_scanDataAutoUpdate);
    view.insert(QStringLiteral("showNavPanel"), m_showNavPanel);
    view.insert(QStringLiteral("showCompositionPlot"), m_showCompositionPlot);
    view.insert(QStringLiteral("logAutoSave"), m_logAutoSave);
    view.insert(QStringLiteral("logDir"), m_logDir);
    view.insert(QStringLiteral("logFilePrefix"), m_logFilePrefix);
    m_analysisPlot->toJson(view);
    m_compvstPlot->toJson(view);
    QJsonObject table;
    // Lowers the table's own modified flag as it writes. The flags of the plots and of this view
    // stay until clearModified.
    m_compTable->toJson(table);
    view.insert(QStringLiteral("compTable"), table);
    jObj.insert(QStringLiteral("scanAnalysis"), view);
}

void AnalysisViewCfg::fromJson(const QJsonObject &jObj)
{
    const QJsonObject view = jObj.value(QStringLiteral("scanAnalysis")).toObject();
    // Without a "scanAnalysis" object nothing is touched, the modified flag included.
    if (view.isEmpty())
        return;
    m_analysisPlot->fromJson(view);
    m_compvstPlot->fromJson(view);
    const QJsonObject table = view.value(QStringLiteral("compTable")).toObject();
    if (!table.isEmpty())
        m_compTable->fromJson(table);
    m_scanDataAutoUpdate = view.value(QStringLiteral("scanDataAutoUpdate")).toBool(true);
    m_showNavPanel = view.value(QStringLiteral("showNavPanel")).toBool(false);
    m_showCompositionPlot = view.value(QStringLiteral("showCompositionPlot")).toBool(false);

    // A view file comes from anywhere: the log goes only into a folder that
    // exists and can be written, under a plain name, and is switched on only
    // when the user agrees.
    const QString dir = view.value(QStringLiteral("logDir")).toString();
    // Reads as (empty or writable) ? dir : empty. An empty folder is accepted quietly, while a
    // refused one becomes empty, which the next test uses to log it.
    m_logDir = dir.isEmpty() || isWritableFolder(dir) ? dir : QString();
    if (!dir.isEmpty() && m_logDir.isEmpty())
        qWarning().noquote() << "Composition log folder ignored:" << dir;
    const QString prefix = view.value(QStringLiteral("logFilePrefix")).toString();
    m_logFilePrefix = isPlainPrefix(prefix) ? prefix : QString();
    if (m_logFilePrefix != prefix)
        qWarning().noquote() << "Composition log prefix ignored:" << prefix;
    bool autoSave = view.value(QStringLiteral("logAutoSave")).toBool(false);
    // Asked only when the file would turn the log from off to on. It must follow the two tests
    // above, because the question shows the folder and prefix as accepted, not as written. With no
    // question installed the first operand is false and the log stays off.
    if (autoSave && !m_logAutoSave)
        autoSave = logAutoSaveQuestion() && logAutoSaveQuestion()(m_logDir, m_logFilePrefix);
    m_logAutoSave = autoSave;
    m_modified = false;
}

void AnalysisViewCfg::setLogAutoSaveQuestion(LogAutoSaveQuestion question)
{
    // Replaces the question for all views at once; an empty function removes it.
    logAutoSaveQuestion() = std::move(question);
}

void AnalysisViewCfg::setScanDataAutoUpdate(bool on)
{
    if (m_scanDataAutoUpdate == on)
        return;
    m_scanDataAutoUpdate = on;
    m_modified = true;
}

void AnalysisViewCfg::setShowNavPanel(bool on)
{
    if (m_showNavPanel == on)
        return;
    m_showNavPanel = on;
    m_modified = true;
}

void AnalysisViewCfg::setShowCompositionPlot(bool on)
{
    if (m_showCompositionPlot == on)
        return;
    m_showCompositionPlot = on;
    m_modified = true;
}

void AnalysisViewCfg::setLogAutoSave(bool on)
{
    // The question is not asked on this path; it concerns only a log switched on by a view file.
    if (m_logAutoSave == on)
        return;
    m_logAutoSave = on;
    m_modified = true;
}

void AnalysisViewCfg::setLogDir(const QString &dir)
{
    // Stored as given: the folder test belongs to fromJson, and so does the prefix test for the
    // setter below.
    if (m_logDir == dir)
        return;
    m_logDir = dir;
    m_modified = true;
}

void AnalysisViewCfg::setLogFilePrefix(const QString &prefix)
{
    if (m_logFilePrefix == prefix)
        return;
    m_logFilePrefix = prefix;
    m_modified = true;
}

// The parts keep flags of their own, and isModified reports only this view's, so each must be
// lowered separately here.
void AnalysisViewCfg::clearModified()
{
    m_analysisPlot->setModified(false);
    m_compvstPlot->setModified(false);
    m_compTable->setModified(false);
    m_modified = false;
}
