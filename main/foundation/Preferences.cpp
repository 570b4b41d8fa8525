/*
 * Moves the preference records between memory and a QSettings store. Loading reads the keys into
 * records that already hold defaults, so a missing or unusable value mostly leaves the default,
 * and a store without a version first fills a set of fallbacks from the older key layout. Saving
 * goes the other way round: a write method lists its group's keys and values in a PreferenceKeys,
 * and only those that changed against a remembered baseline, or that the store lacks, are written.
 * The baseline is set after loading and moved on after a successful group save. The load and write
 * methods have to agree on key names and on the form of the values.
 */
#include "Preferences.h"

#include "ArgvParser.h"
#include "SettingsFile.h"

#include "ColorUtility.h"
#include "PlotDefaults.h"
#include "PlotSettingsDialog.h"

#include <QJsonObject>
#include <QSettings>

#include <qwt_plot.h>
#include <qwt_text.h>

#include <climits>

// The keys and values a group of preferences writes, by their paths in the
// store, gathered before any of them goes to it.
class PreferenceKeys
{
public:
    // Groups nest as in QSettings, so the write methods read like code that writes to the store
    // directly.
    void beginGroup(const QString &group) { m_groups.append(group); }
    // Needs an open group, since removeLast() must not be called on an empty list.
    void endGroup() { m_groups.removeLast(); }
    void setValue(const QString &key, const QVariant &value)
    {
        // With the groups Preferences and Plots open, the key Canvas/Background becomes
        // Preferences/Plots/Canvas/Background. A path set twice keeps the later value.
        m_values.insert((m_groups + QStringList {key}).join(QLatin1Char('/')), value);
    }
    QVariantMap values() const { return m_values; }

private:
    // The groups open at the moment, outermost first.
    QStringList m_groups;
    QVariantMap m_values;
};

namespace {

// Differs from the -1 that marks an unset Legacy int, so a stored -1 can still be told from a
// missing key. A stored INT_MIN reads as missing.
constexpr int kNoInt = INT_MIN;
constexpr double kNoDouble = Pref::Legacy::noDouble;

// Readers of one key of the store's current group. A missing or unconvertible
// value gives an invalid colour or the "no value" sentinel.
QColor readColor(const QSettings &s, const QString &key)
{
    if (!s.contains(key))
        return QColor();
    return s.value(key).value<QColor>();
}

int readInt(const QSettings &s, const QString &key)
{
    if (!s.contains(key))
        return kNoInt;
    bool ok = false;
    const int value = s.value(key).toInt(&ok);
    // A stored "12" gives 12, while "abc" gives the sentinel instead of the 0 that toInt() returns
    // on failure.
    return ok ? value : kNoInt;
}

double readDouble(const QSettings &s, const QString &key)
{
    if (!s.contains(key))
        return kNoDouble;
    bool ok = false;
    const double value = s.value(key).toDouble(&ok);
    return ok ? value : kNoDouble;
}

// A missing key leaves the field as it was, so the caller's default or earlier value survives.
void readFlag(const QSettings &s, const QString &key, bool &field)
{
    if (s.contains(key))
        field = s.value(key).toBool();
}

void readText(const QSettings &s, const QString &key, QString &field)
{
    if (s.contains(key))
        field = s.value(key).toString();
}

void readColorInto(const QSettings &s, const QString &key, QColor &field)
{
    const QColor color = readColor(s, key);
    // An invalid colour stands both for a missing key and for a value that does not convert;
    // either way the field keeps what it has.
    if (color.isValid())
        field = color;
}

bool readFont(const QSettings &s, const QString &key, QFont &field)
{
    if (!s.contains(key))
        return false;
    const QVariant value = s.value(key);
    // A value of another kind would otherwise come out as a default-built font and replace the
    // field's font.
    if (!value.canConvert<QFont>())
        return false;
    const QFont font = value.value<QFont>();
    if (font != field)
        field = font;
    // True means that a usable font was stored, even when it equals the field and nothing was
    // assigned.
    return true;
}

// An int accepted only when it converts and passes the check.
template<typename Check>
bool readCheckedInt(const QSettings &s, const QString &key, int &field, Check check)
{
    const int value = readInt(s, key);
    // The sentinel is tested first, so a check never has to deal with INT_MIN. On refusal the
    // field is untouched: a record keeps its default and a Legacy field its -1.
    if (value == kNoInt || !check(value))
        return false;
    field = value;
    return true;
}

// Font and colour of a text in the group (or the current group when empty);
// "TextColor" wins over the older "Color". Tells whether a colour key was there.
bool readTextFormat(QSettings &s, const QString &group, Pref::TextFormat &format)
{
    // An empty group means the keys are read where the store stands now, so beginGroup() and
    // endGroup() are both skipped to keep the nesting balanced.
    if (!group.isEmpty())
        s.beginGroup(group);
    readFont(s, QStringLiteral("TextFont"), format.font);
    // The key is chosen by presence alone. When TextColor is there but does not convert, Color is
    // not tried.
    QString colorKey;
    if (s.contains(QStringLiteral("TextColor")))
        colorKey = QStringLiteral("TextColor");
    else if (s.contains(QStringLiteral("Color")))
        colorKey = QStringLiteral("Color");
    if (!colorKey.isEmpty())
        readColorInto(s, colorKey, format.color);
    if (!group.isEmpty())
        s.endGroup();
    // Presence counts here too, not a valid colour: callers use the result to decide whether an
    // older layout's colour may stand in.
    return !colorKey.isEmpty();
}

// Compares exactly, case included. The result for an unknown text is -1, which isSet() takes as
// unset, so it can go straight into a Legacy field.
int codeOfName(const QMap<int, QString> &names, const QString &text)
{
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() == text)
            return it.key();
    }
    return -1;
}

// Knows only -1 as unset. kNoInt would pass as a real value, which is why migrate() turns it into
// -1 before a fallback is used.
bool isSet(int legacy)
{
    return legacy != -1;
}

bool isSet(double legacy)
{
    // The sentinel itself and anything below it count as unset; a small positive value such as
    // 1e-18 is set.
    return legacy > kNoDouble;
}

// The check for settings that have just two choices, handed to readCheckedInt().
bool isZeroOrOne(int value)
{
    return value == 0 || value == 1;
}

// The older layout stored these choices as text. The codes are the numbers that the present
// ZoomType and FileNameOption keys hold.
const QMap<int, QString> kZoomTypeTexts
    = {{0, QStringLiteral("Box Zoom")}, {1, QStringLiteral("Drag Zoom")}};
const QMap<int, QString> kFileNameOptionTexts = {{0, QStringLiteral("ScanMode+Timestamp")},
                                                 {1, QStringLiteral("SerialNumber+Timestamp")},
                                                 {2, QStringLiteral("UserDefined+Timestamp")}};

} // namespace

// The store may be null; loadAll() and saveGroup() then return without doing anything, and the
// records stay at their defaults.
Preferences::Preferences(QSettings *settings, QObject *parent)
    : QObject(parent)
    , settings(settings)
{
}

// Takes over the preference records alone. The store pointer, the version, the older layout's
// fallbacks and the change baseline are not copied, so they start from their own initial values.
// The plot record makes curve entries of its own, so edits to this copy do not reach the other
// object.
Preferences::Preferences(const Preferences &other, QObject *parent)
    : QObject(parent)
    , layout(other.layout)
    , alert(other.alert)
    , plot(other.plot)
    , alarms(other.alarms)
    , rgaData(other.rgaData)
    , hyvData(other.hyvData)
    , idleModeSchedule(other.idleModeSchedule)
    , disconnectHwControl(other.disconnectHwControl)
{
}

void Preferences::loadAll()
{
    if (!settings)
        return;
    QSettings &s = *settings;
    // The load methods open their groups relative to this one, so they must run between this call
    // and the matching endGroup().
    s.beginGroup(QStringLiteral("Preferences"));
    bool ok = false;
    // A missing or non-numeric version fails to convert and counts as 0, which marks the store as
    // one of the older layout.
    version = s.value(QStringLiteral("Version")).toInt(&ok);
    if (!ok)
        version = 0;
    // Has to come before the load methods, because they consult the fallbacks filled here. With a
    // version of 1 or more the fallbacks keep their initial values.
    if (version <= 0)
        migrate();
    loadGeneral();
    loadPlots();
    loadAlarms();
    loadData();
    // The same condition guards the HYV keys in writeData(), so they are neither read nor written
    // in other runs.
    if (ArgvParser::isHyv())
        loadHyvData();
    loadMaintenance();
    s.endGroup();
    // Comes last so that the baseline holds the values just loaded, fallbacks included. A fallback
    // still reaches the store on the next save, because its present key is not there yet.
    markSaved();
}

// The keys of the older layout, read once into the fallbacks.
void Preferences::migrate()
{
    // Expects the store to stand in the Preferences group. Only the fallbacks are filled; no
    // record is touched and no old key is removed.
    QSettings &s = *settings;
    s.beginGroup(QStringLiteral("General/Views"));
    readFlag(s, QStringLiteral("ShowScanNav"), legacy.showScanNav);
    readFlag(s, QStringLiteral("ShowMassTable"), legacy.showMassTable);
    s.endGroup();

    s.beginGroup(QStringLiteral("General/Plots"));
    legacy.barChartBaseline = readDouble(s, QStringLiteral("BarChartBaseline"));
    legacy.lowerYFc = readDouble(s, QStringLiteral("LowerY_FC"));
    legacy.lowerYCem = readDouble(s, QStringLiteral("LowerY_CEM"));
    // A value other than 0 or 1 leaves the fallback at -1, which later reads as unset.
    readCheckedInt(s, QStringLiteral("MoveMarkerOpt"), legacy.moveMarkerOpt, isZeroOrOne);
    readCheckedInt(s, QStringLiteral("ScaleType"), legacy.scaleType, isZeroOrOne);
    // The text becomes a code here: "Drag Zoom" gives 1, and an unknown text gives -1 and so no
    // fallback.
    if (s.contains(QStringLiteral("ZoomStyle")))
        legacy.zoomType
            = codeOfName(kZoomTypeTexts, s.value(QStringLiteral("ZoomStyle")).toString());
    readFlag(s, QStringLiteral("ShowPeakLabels"), legacy.showPeakLabels);
    readColorInto(s, QStringLiteral("Title/Color"), legacy.titleColor);
    readColorInto(s, QStringLiteral("XAxis/Color"), legacy.xAxisColor);
    readColorInto(s, QStringLiteral("YAxis/Color"), legacy.yAxisColor);
    s.endGroup();

    readFlag(s, QStringLiteral("Scan/WarnIfFilamentOffWhenScan"), legacy.warnIfFilamentOffWhenScan);
    readText(s, QStringLiteral("Data/DataAutoSave/FileLocation"), legacy.dataFileLocation);
    if (s.contains(QStringLiteral("Data/DataAutoSave/FnameOption")))
        legacy.fileNameOption
            = codeOfName(kFileNameOptionTexts,
                         s.value(QStringLiteral("Data/DataAutoSave/FnameOption")).toString());
    // Takes the same two codes that loadPlots() accepts for the present key.
    readCheckedInt(s, QStringLiteral("Data/Units/Time"), legacy.timeFormat,
                   [](int v) { return v == 1 || v == 2; });
    // No range check is made here; loadMaintenance() takes these minutes only when they are above
    // 0.
    legacy.filamentOffAfterMinutes = readInt(
        s, QStringLiteral("Maintenance/IdleModeSchedule/TurnOffFilamentAndCemAfterNMinutes"));
    legacy.cemOffAfterMinutes
        = readInt(s, QStringLiteral("Maintenance/IdleModeSchedule/TurnOffCemOnlyAfterNMinutes"));
    // readInt() reports a missing key as INT_MIN, while an unset Legacy int is -1, so the sentinel
    // is translated.
    if (legacy.filamentOffAfterMinutes == kNoInt)
        legacy.filamentOffAfterMinutes = -1;
    if (legacy.cemOffAfterMinutes == kNoInt)
        legacy.cemOffAfterMinutes = -1;
}

void Preferences::loadGeneral()
{
    QSettings &s = *settings;
    s.beginGroup(QStringLiteral("General"));
    readFlag(s, QStringLiteral("Layout/ShowMassTable"), layout.showMassTable);
    readFlag(s, QStringLiteral("Layout/ShowSSTable"), layout.showSsTable);
    readFlag(s, QStringLiteral("Layout/ShowAnnunciator"), layout.showAnnunciator);
    readFlag(s, QStringLiteral("Layout/ShowHyvMeasTable"), layout.showHyvMeasTable);
    // A flag has no unset state, so the fallback is taken whenever the present key is missing.
    // That keeps a fresh store at its default only because the initial value in Legacy equals the
    // one in Layout, here false. The two have to be changed together.
    if (!s.contains(QStringLiteral("Layout/ShowMassTable")))
        layout.showMassTable = legacy.showMassTable;
    // A present key wins over the older one. With neither stored, the fallback's initial true
    // equals the record's default.
    if (s.contains(QStringLiteral("Alerts/WarnIfFilamentOffWhenScan")))
        readFlag(s, QStringLiteral("Alerts/WarnIfFilamentOffWhenScan"),
                 alert.warnIfFilamentOffWhenScan);
    else
        alert.warnIfFilamentOffWhenScan = legacy.warnIfFilamentOffWhenScan;
    s.endGroup();
}

// Reads the plot record key by key. Where the older layout had a counterpart, its fallback stands
// in when the present key is missing; out-of-range numbers are dropped, so the record keeps values
// that the rest of the program can use.
void Preferences::loadPlots()
{
    QSettings &s = *settings;
    s.beginGroup(QStringLiteral("Plots"));

    // The older layout's colours stand in only where the present one has none.
    if (!readTextFormat(s, QStringLiteral("Title"), plot.title) && legacy.titleColor.isValid())
        plot.title.color = legacy.titleColor;

    readColorInto(s, QStringLiteral("Canvas/Background"), plot.canvas.background);
    readColorInto(s, QStringLiteral("Canvas/MajorGrid"), plot.canvas.majorGrid);
    readColorInto(s, QStringLiteral("Canvas/MinorGrid"), plot.canvas.minorGrid);

    readColorInto(s, QStringLiteral("Charts/ChartColor"), plot.charts.chartColor);
    // A width of 0 or less is refused and the default stays.
    readCheckedInt(s, QStringLiteral("Charts/LineWidth"), plot.charts.lineWidth,
                   [](int v) { return v > 0; });
    // A stored baseline that does not convert keeps the default. The fallback is tried only when
    // the key is not there at all, so a damaged present value does not bring back an older one.
    if (s.contains(QStringLiteral("Charts/BarChartBaseLine"))) {
        const double baseline = readDouble(s, QStringLiteral("Charts/BarChartBaseLine"));
        if (isSet(baseline))
            plot.charts.barChartBaseline = baseline;
    } else if (isSet(legacy.barChartBaseline)) {
        plot.charts.barChartBaseline = legacy.barChartBaseline;
    }

    // Works without an isSet() test because the fallback's initial true is also the record's
    // default.
    if (s.contains(QStringLiteral("ShowToolBar")))
        readFlag(s, QStringLiteral("ShowToolBar"), plot.showToolBar);
    else
        plot.showToolBar = legacy.showScanNav;
    // The key's presence decides, not its value: a stored 7 is refused by the check, and the
    // default stays instead of the fallback.
    if (s.contains(QStringLiteral("ZoomType")))
        readCheckedInt(s, QStringLiteral("ZoomType"), plot.zoomType, isZeroOrOne);
    else if (isSet(legacy.zoomType))
        plot.zoomType = legacy.zoomType;
    // Follows the rule of ZoomType above, with 1 and 2 as the accepted codes.
    if (s.contains(QStringLiteral("TimeFormat")))
        readCheckedInt(s, QStringLiteral("TimeFormat"), plot.timeFormat,
                       [](int v) { return v == 1 || v == 2; });
    else if (isSet(legacy.timeFormat))
        plot.timeFormat = legacy.timeFormat;

    s.beginGroup(QStringLiteral("Axes"));
    bool axisColorKey = false;
    // Without a Title group the flag stays false and the older axis colours are considered.
    if (s.childGroups().contains(QStringLiteral("Title")))
        axisColorKey = readTextFormat(s, QStringLiteral("Title"), plot.axes.title);
    if (!axisColorKey) {
        if (legacy.xAxisColor.isValid())
            plot.axes.title.color = legacy.xAxisColor;
        // One title format serves all axes now, while the older layout had a colour for x and one
        // for y. When both are valid the y colour wins, since it is assigned last.
        if (legacy.yAxisColor.isValid())
            plot.axes.title.color = legacy.yAxisColor;
    }
    readFont(s, QStringLiteral("TickLabel/TextFont"), plot.axes.tickLabel.font);
    // The newer key name is preferred, as in readTextFormat(). That helper is not used here
    // because the target is a TickLabelFormat, not a TextFormat.
    readColorInto(s,
                  s.contains(QStringLiteral("TickLabel/TextColor"))
                      ? QStringLiteral("TickLabel/TextColor")
                      : QStringLiteral("TickLabel/Color"),
                  plot.axes.tickLabel.color);
    const int rotation = readInt(s, QStringLiteral("TickLabel/Rotation"));
    // Any number that converts is taken; only a missing or unusable value keeps the default
    // rotation.
    if (rotation != kNoInt)
        plot.axes.tickLabel.rotation = rotation;
    s.endGroup();

    if (s.contains(QStringLiteral("YLeft/Scale")))
        readCheckedInt(s, QStringLiteral("YLeft/Scale"), plot.yLeft.scale, isZeroOrOne);
    else if (isSet(legacy.scaleType))
        plot.yLeft.scale = legacy.scaleType;
    const double lowerYFc = readDouble(s, QStringLiteral("YLeft/LowerY_FC"));
    // Here an unconvertible present value reads as unset too, so it falls through to the older
    // limit, unlike the bar chart baseline above. The CEM limit below follows the same path.
    if (isSet(lowerYFc))
        plot.yLeft.lowerYFc = lowerYFc;
    else if (isSet(legacy.lowerYFc))
        plot.yLeft.lowerYFc = legacy.lowerYFc;
    const double lowerYCem = readDouble(s, QStringLiteral("YLeft/LowerY_CEM"));
    if (isSet(lowerYCem))
        plot.yLeft.lowerYCem = lowerYCem;
    else if (isSet(legacy.lowerYCem))
        plot.yLeft.lowerYCem = legacy.lowerYCem;

    readFlag(s, QStringLiteral("Marker/ShowMarker"), plot.marker.show);
    readCheckedInt(s, QStringLiteral("Marker/MarkerWidth"), plot.marker.width,
                   [](int v) { return v > 0; });
    // Missing or invalid colours keep the default, so the marker does not end up with an invalid
    // colour from the store.
    readColorInto(s, QStringLiteral("Marker/MarkerColor"), plot.marker.color);
    if (s.contains(QStringLiteral("Marker/MoveMarkerOpt")))
        readCheckedInt(s, QStringLiteral("Marker/MoveMarkerOpt"), plot.marker.moveMarkerOpt,
                       isZeroOrOne);
    else if (isSet(legacy.moveMarkerOpt))
        plot.marker.moveMarkerOpt = legacy.moveMarkerOpt;

    readFlag(s, QStringLiteral("MarkerLabel/ShowLabel"), plot.markerLabel.show);
    readTextFormat(s, QStringLiteral("MarkerLabel"), plot.markerLabel.text);
    readColorInto(s, QStringLiteral("MarkerLabel/Background"), plot.markerLabel.background);
    // Accepts only alignments that Graphora lists, so the choices there and the values taken from
    // the store cannot drift apart. The sort option below is checked in the same way.
    readCheckedInt(
        s, QStringLiteral("MarkerLabel/Alignment"), plot.markerLabel.alignment, [](int v) {
            return Graphora::MarkerLabelAlignments.contains(static_cast<Qt::AlignmentFlag>(v));
        });
    readCheckedInt(s, QStringLiteral("MarkerLabel/SortOpt"), plot.markerLabel.sortOption,
                   [](int v) {
                       return Graphora::MarkerLabelSortOptions.contains(
                           static_cast<Graphora::MarkerLabelSortOption>(v));
                   });

    if (s.contains(QStringLiteral("CommonGasLabel/ShowLabel")))
        readFlag(s, QStringLiteral("CommonGasLabel/ShowLabel"), plot.peakLabel.show);
    else
        plot.peakLabel.show = legacy.showPeakLabels;
    // The label format is reached through accessors, so the font is read into a copy that starts
    // from the current one and is set only when a usable font was stored.
    QFont peakFont = plot.peakLabel.format.font();
    if (readFont(s, QStringLiteral("CommonGasLabel/TextFont"), peakFont))
        plot.peakLabel.format.setFont(peakFont);
    const QColor peakColor = readColor(s, QStringLiteral("CommonGasLabel/TextColor"));
    if (peakColor.isValid())
        plot.peakLabel.format.setColor(peakColor);
    const int peakRotation = readInt(s, QStringLiteral("CommonGasLabel/Rotation"));
    // Like the tick label rotation, this is limited only by being a number.
    if (peakRotation != kNoInt)
        plot.peakLabel.format.setTextRotation(peakRotation);

    // Curves without a stored group take the preset colours in turn.
    s.beginGroup(QStringLiteral("HyvCharts"));
    // childGroups() lists the groups directly below the current one, so it has to be read before
    // the loop enters a curve's own group.
    const QStringList stored = s.childGroups();
    // Advances only for curves without a stored group. If 2000 is stored and 2010 and 2020 are
    // not, those two take presets 0 and 1.
    int presetIndex = 0;
    for (auto it = plot.hyvCharts.begin(); it != plot.hyvCharts.end(); ++it) {
        HyvCurvePrefs *curve = it.value();
        const QString id = QString::number(it.key());
        if (!stored.contains(id)) {
            curve->attributes.lineColor = ColorUtility::getPresetComplementColor(presetIndex++);
            // Leaves before beginGroup(), so the endGroup() at the loop's end stays matched.
            continue;
        }
        s.beginGroup(id);
        readFlag(s, QStringLiteral("Showed"), curve->shown);
        if (s.contains(QStringLiteral("CurveAttrs"))) {
            const QJsonObject json = s.value(QStringLiteral("CurveAttrs")).toJsonObject();
            // An empty object is what a missing or unreadable value turns into; skipping it keeps
            // the curve's default attributes. Such a curve gets no preset colour either, since its
            // group exists.
            if (!json.isEmpty())
                curve->attributes.fromJson(json);
        }
        s.endGroup();
    }
    s.endGroup();

    s.endGroup();
}

void Preferences::loadAlarms()
{
    QSettings &s = *settings;
    s.beginGroup(QStringLiteral("Alarms"));
    // The names are key names shared with writeAlarms(), so both tables have to change together.
    const std::pair<const char *, Pref::AlarmLevel *> levels[] = {
        {"HighHigh", &alarms.highHigh},
        {"High", &alarms.high},
        {"Low", &alarms.low},
        {"LowLow", &alarms.lowLow},
    };
    for (const auto &[name, level] : levels) {
        s.beginGroup(QLatin1String(name));
        readText(s, QStringLiteral("Message"), level->message);
        // A colour that does not convert is ignored, like every other colour.
        readColorInto(s, QStringLiteral("Color"), level->color);
        s.endGroup();
    }
    // Belongs to all levels, so it is read from the Alarms group itself, after the last level's
    // group has been closed.
    readFont(s, QStringLiteral("Font"), alarms.font);
    readText(s, QStringLiteral("WaveFile"), alarms.waveFile);
    readFlag(s, QStringLiteral("EnableAudible"), alarms.enableAudible);
    s.endGroup();
}

void Preferences::loadData()
{
    QSettings &s = *settings;
    s.beginGroup(QStringLiteral("Data"));
    // A present key is taken as it stands, whatever its text; the older location counts only when
    // the key is missing.
    if (s.contains(QStringLiteral("FileLocation")))
        readText(s, QStringLiteral("FileLocation"), rgaData.fileLocation);
    else if (!legacy.dataFileLocation.isEmpty())
        rgaData.fileLocation = legacy.dataFileLocation;

    s.beginGroup(QStringLiteral("DataAutoSave"));
    Pref::DataAutoSave &autoSave = rgaData.autoSave;
    readFlag(s, QStringLiteral("Enabled"), autoSave.enabled);
    if (s.contains(QStringLiteral("SaveEveryNScan"))) {
        // Keeps the interval at 1 or more: a stored 5 stays 5, while 0, -3 and "abc", which reads
        // as INT_MIN, all become 1.
        const int every = readInt(s, QStringLiteral("SaveEveryNScan"));
        autoSave.saveEveryNScan = every > 0 ? every : 1;
    }
    // Only the three known file-name styles are taken.
    if (s.contains(QStringLiteral("FileNameOption")))
        readCheckedInt(s, QStringLiteral("FileNameOption"), autoSave.fileNameOption,
                       [](int v) { return v >= 0 && v <= 2; });
    else if (isSet(legacy.fileNameOption))
        autoSave.fileNameOption = legacy.fileNameOption;
    readText(s, QStringLiteral("UserDefinedText"), autoSave.userDefinedText);
    readFlag(s, QStringLiteral("AnalogTextEnabled"), autoSave.analogTextEnabled);
    readFlag(s, QStringLiteral("HistogramTextEnabled"), autoSave.histogramTextEnabled);
    readFlag(s, QStringLiteral("PvstTextEnabled"), autoSave.pvstTextEnabled);
    readFlag(s, QStringLiteral("DerivedPvstTextEnabled"), autoSave.derivedPvstTextEnabled);
    readFlag(s, QStringLiteral("LeakTestTextEnabled"), autoSave.leakTestTextEnabled);
    readFlag(s, QStringLiteral("UdsTextEnabled"), autoSave.udsTextEnabled);
    s.endGroup();

    const QString gasLibFile = s.value(QStringLiteral("GasLibrary/FileName")).toString();
    // An empty name is ignored, so the default library path set when the record was built stays in
    // use.
    if (!gasLibFile.isEmpty())
        rgaData.gasLibFile = gasLibFile;
    if (s.contains(QStringLiteral("Units/Pressure"))) {
        // Units are stored by name: "mbar" gives code 3. A name that is not in the table gives -1
        // and leaves the unit as it was.
        const int unit = codeOfName(Pref::rgaPressureUnitNames,
                                    s.value(QStringLiteral("Units/Pressure")).toString());
        if (unit >= 0)
            rgaData.pressureUnit = static_cast<PressureUnit>(unit);
    }
    s.endGroup();
}

void Preferences::loadHyvData()
{
    QSettings &s = *settings;
    s.beginGroup(QStringLiteral("HyvData"));
    s.beginGroup(QStringLiteral("DataLogging"));
    readText(s, QStringLiteral("FileLocation"), hyvData.fileLocation);
    readFlag(s, QStringLiteral("ReadEnabled"), hyvData.readEnabled);
    if (s.contains(QStringLiteral("ReadInterval"))) {
        const int interval = readInt(s, QStringLiteral("ReadInterval"));
        // A missing key keeps the default of 10, whereas a stored 0, negative or unreadable value
        // becomes 1.
        hyvData.readInterval = interval > 0 ? interval : 1;
    }
    readFlag(s, QStringLiteral("TextDataAutoSave"), hyvData.textDataAutoSave);
    readFlag(s, QStringLiteral("BinaryDataAutoSave"), hyvData.binaryDataAutoSave);
    // Closes only DataLogging, since the unit key lies directly under HyvData.
    s.endGroup();
    if (s.contains(QStringLiteral("Units/Pressure"))) {
        // Looks in the HYV table, which has "atm" as code 6 but knows neither "mTorr" nor "Amp".
        const int unit = codeOfName(Pref::hyvPressureUnitNames,
                                    s.value(QStringLiteral("Units/Pressure")).toString());
        if (unit >= 0)
            hyvData.pressureUnit = unit;
    }
    s.endGroup();
}

void Preferences::loadMaintenance()
{
    QSettings &s = *settings;
    s.beginGroup(QStringLiteral("Maintenance"));
    s.beginGroup(QStringLiteral("IdleModeSchedule"));
    readFlag(s, QStringLiteral("Enabled"), idleModeSchedule.enabled);
    // A stored value is taken without a range check, whereas the older fallback must be above 0.
    // That test also rules out the -1 of an unset fallback.
    if (s.contains(QStringLiteral("FilamentOffAfterMinutes")))
        idleModeSchedule.filamentOffAfterMinutes
            = s.value(QStringLiteral("FilamentOffAfterMinutes")).toInt();
    else if (legacy.filamentOffAfterMinutes > 0)
        idleModeSchedule.filamentOffAfterMinutes = legacy.filamentOffAfterMinutes;
    if (s.contains(QStringLiteral("CemOffAfterMinutes")))
        idleModeSchedule.cemOffAfterMinutes = s.value(QStringLiteral("CemOffAfterMinutes")).toInt();
    else if (legacy.cemOffAfterMinutes > 0)
        idleModeSchedule.cemOffAfterMinutes = legacy.cemOffAfterMinutes;
    s.endGroup();
    s.beginGroup(QStringLiteral("DisconnectHwControl"));
    readFlag(s, QStringLiteral("ShutdownFilament"), disconnectHwControl.shutdownFilament);
    readFlag(s, QStringLiteral("ShutdownCem"), disconnectHwControl.shutdownCem);
    readFlag(s, QStringLiteral("RemindFilamentShutdown"),
             disconnectHwControl.remindFilamentShutdown);
    readFlag(s, QStringLiteral("RemindCemShutdown"), disconnectHwControl.remindCemShutdown);
    s.endGroup();
    s.endGroup();
}

// Written by the registry's save into the store as it stands, under the
// store's save lock.
void Preferences::saveAll(QSettings &store)
{
    // Marks the store as one of the present layout, so later loads skip migrate(). The saves of a
    // single group do not write this key. The path is complete, so the store must not be inside a
    // group here.
    store.setValue(QStringLiteral("Preferences/Version"), 1);
    // Leaves the baseline as it is. Until markSaved() runs, the values written here still count as
    // changed.
    writeChanged(&Preferences::writeGeneral, store);
    writeChanged(&Preferences::writePlots, store);
    writeChanged(&Preferences::writeAlarms, store);
    writeChanged(&Preferences::writeData, store);
    writeChanged(&Preferences::writeMaintenance, store);
}

// Runs one write method against a fresh collector and returns full paths, which serve both the
// store and the comparison with the baseline. Being const, it can be called at any time without
// effect on the records or the store.
QVariantMap Preferences::keysOf(void (Preferences::*write)(PreferenceKeys &) const) const
{
    PreferenceKeys keys;
    keys.beginGroup(QStringLiteral("Preferences"));
    (this->*write)(keys);
    return keys.values();
}

// Writes the keys of a group that this window changed since it loaded or
// last saved them, or that the user chose, and those the store lacks;
// another window's values of the others stay. The caller holds the store's
// save lock.
void Preferences::writeChanged(void (Preferences::*write)(PreferenceKeys &) const,
                               QSettings &store) const
{
    const QVariantMap keys = keysOf(write);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        // Suppose ZoomType is the only value changed here: it is written, an untouched LineWidth
        // already in the store is left alone, and a key the store has never held is added with its
        // current value.
        if (m_changes.isChanged(it.key(), it.value()) || !store.contains(it.key()))
            store.setValue(it.key(), it.value());
    }
}

void Preferences::markSaved()
{
    // Replaces the baseline with the current state of all groups. Call it only when the records
    // and the store agree, or unsaved edits will no longer be seen as changes.
    m_changes.reset(storedForm());
}

QVariantMap Preferences::storedForm() const
{
    QVariantMap keys;
    // A new write method has to be listed here as well as in saveAll(); otherwise its keys have no
    // place in the baseline. The groups use separate paths, so merging them overwrites nothing.
    for (const auto write : {&Preferences::writeGeneral, &Preferences::writePlots,
                             &Preferences::writeAlarms, &Preferences::writeData,
                             &Preferences::writeMaintenance})
        keys.insert(keysOf(write));
    return keys;
}

void Preferences::choose(const QStringList &keys)
{
    // writeChanged() asks about full paths such as Preferences/Plots/ZoomType, so the keys given
    // here need that form too. Marking lets a value be written although it equals the baseline.
    m_changes.mark(keys);
}

// A group saved on its own is written at once.
void Preferences::saveGroup(void (Preferences::*write)(PreferenceKeys &) const)
{
    if (!settings)
        return;
    // The values are compared inside the callback, against the store that it is handed, so the
    // test for lacking keys sees that store and not an earlier state.
    const bool saved = SettingsFile::saveNow(
        *settings, [this, write](QSettings &store) { writeChanged(write, store); });
    // The baseline moves only after a successful save, so after a failure the changes are still
    // pending for the next attempt. Only this group's keys are passed on; unsaved edits in other
    // groups stay changed.
    if (saved)
        m_changes.keep(keysOf(write));
}

void Preferences::saveGeneral()
{
    saveGroup(&Preferences::writeGeneral);
}

void Preferences::savePlots()
{
    saveGroup(&Preferences::writePlots);
}

void Preferences::saveAlarms()
{
    saveGroup(&Preferences::writeAlarms);
}

// Covers the HYV logging keys too when the program runs as HYV, since writeData() lists both.
void Preferences::saveData()
{
    saveGroup(&Preferences::writeData);
}

// Covers both the idle schedule and the actions on disconnecting.
void Preferences::saveMaintenance()
{
    saveGroup(&Preferences::writeMaintenance);
}

// The keys must match those in loadGeneral(): a name changed on one side only would make the
// setting fall back to its default at the next start.
void Preferences::writeGeneral(PreferenceKeys &s) const
{
    s.beginGroup(QStringLiteral("General"));
    s.setValue(QStringLiteral("Layout/ShowMassTable"), layout.showMassTable);
    s.setValue(QStringLiteral("Layout/ShowSSTable"), layout.showSsTable);
    s.setValue(QStringLiteral("Layout/ShowAnnunciator"), layout.showAnnunciator);
    s.setValue(QStringLiteral("Layout/ShowHyvMeasTable"), layout.showHyvMeasTable);
    s.setValue(QStringLiteral("Alerts/WarnIfFilamentOffWhenScan"), alert.warnIfFilamentOffWhenScan);
    s.endGroup();
}

// Lists the whole plot record, changed or not; writeChanged() does the selecting. Values go out
// under the present key names only, so once saved they take precedence over the older layout's
// fallbacks.
void Preferences::writePlots(PreferenceKeys &s) const
{
    s.beginGroup(QStringLiteral("Plots"));
    s.setValue(QStringLiteral("Title/TextFont"), plot.title.font);
    // Written as TextColor, the name that readTextFormat() prefers, so an older Color key beside
    // it no longer counts.
    s.setValue(QStringLiteral("Title/TextColor"), plot.title.color);
    s.setValue(QStringLiteral("Canvas/Background"), plot.canvas.background);
    s.setValue(QStringLiteral("Canvas/MajorGrid"), plot.canvas.majorGrid);
    s.setValue(QStringLiteral("Canvas/MinorGrid"), plot.canvas.minorGrid);
    s.setValue(QStringLiteral("Charts/ChartColor"), plot.charts.chartColor);
    s.setValue(QStringLiteral("Charts/LineWidth"), plot.charts.lineWidth);
    s.setValue(QStringLiteral("Charts/BarChartBaseLine"), plot.charts.barChartBaseline);
    s.setValue(QStringLiteral("ShowToolBar"), plot.showToolBar);
    s.setValue(QStringLiteral("ZoomType"), plot.zoomType);
    s.setValue(QStringLiteral("TimeFormat"), plot.timeFormat);
    s.setValue(QStringLiteral("Axes/Title/TextFont"), plot.axes.title.font);
    s.setValue(QStringLiteral("Axes/Title/TextColor"), plot.axes.title.color);
    s.setValue(QStringLiteral("Axes/TickLabel/TextFont"), plot.axes.tickLabel.font);
    s.setValue(QStringLiteral("Axes/TickLabel/TextColor"), plot.axes.tickLabel.color);
    s.setValue(QStringLiteral("Axes/TickLabel/Rotation"), plot.axes.tickLabel.rotation);
    s.setValue(QStringLiteral("YLeft/Scale"), plot.yLeft.scale);
    s.setValue(QStringLiteral("YLeft/LowerY_FC"), plot.yLeft.lowerYFc);
    s.setValue(QStringLiteral("YLeft/LowerY_CEM"), plot.yLeft.lowerYCem);
    s.setValue(QStringLiteral("Marker/ShowMarker"), plot.marker.show);
    s.setValue(QStringLiteral("Marker/MarkerColor"), plot.marker.color);
    s.setValue(QStringLiteral("Marker/MarkerWidth"), plot.marker.width);
    s.setValue(QStringLiteral("Marker/MoveMarkerOpt"), plot.marker.moveMarkerOpt);
    s.setValue(QStringLiteral("MarkerLabel/ShowLabel"), plot.markerLabel.show);
    s.setValue(QStringLiteral("MarkerLabel/TextFont"), plot.markerLabel.text.font);
    s.setValue(QStringLiteral("MarkerLabel/TextColor"), plot.markerLabel.text.color);
    s.setValue(QStringLiteral("MarkerLabel/Background"), plot.markerLabel.background);
    // Stored as the plain number that loadPlots() casts back and checks against Graphora's list.
    s.setValue(QStringLiteral("MarkerLabel/Alignment"), plot.markerLabel.alignment);
    s.setValue(QStringLiteral("MarkerLabel/SortOpt"), plot.markerLabel.sortOption);
    s.setValue(QStringLiteral("CommonGasLabel/ShowLabel"), plot.peakLabel.show);
    s.setValue(QStringLiteral("CommonGasLabel/TextFont"), plot.peakLabel.format.font());
    s.setValue(QStringLiteral("CommonGasLabel/TextColor"), plot.peakLabel.format.color());
    s.setValue(QStringLiteral("CommonGasLabel/Rotation"), plot.peakLabel.format.textRotation());
    for (auto it = plot.hyvCharts.cbegin(); it != plot.hyvCharts.cend(); ++it) {
        // For curve 2010 this gives HyvCharts/2010/, the child group that loadPlots() looks for by
        // the same decimal id.
        const QString group = QStringLiteral("HyvCharts/%1/").arg(it.key());
        QJsonObject json;
        it.value()->attributes.toJson(json);
        // Writing this gives the curve a stored group, so from the next load on its colour comes
        // from here and no longer from the presets.
        s.setValue(group + QStringLiteral("CurveAttrs"), json);
        s.setValue(group + QStringLiteral("Showed"), it.value()->shown);
    }
    s.endGroup();
}

void Preferences::writeAlarms(PreferenceKeys &s) const
{
    s.beginGroup(QStringLiteral("Alarms"));
    const std::pair<const char *, const Pref::AlarmLevel *> levels[] = {
        {"HighHigh", &alarms.highHigh},
        {"High", &alarms.high},
        {"Low", &alarms.low},
        {"LowLow", &alarms.lowLow},
    };
    // Slashes in the key replace nested groups; the resulting paths are the ones loadAlarms()
    // reads through beginGroup().
    for (const auto &[name, level] : levels) {
        s.setValue(QLatin1String(name) + QStringLiteral("/Message"), level->message);
        s.setValue(QLatin1String(name) + QStringLiteral("/Color"), level->color);
    }
    s.setValue(QStringLiteral("Font"), alarms.font);
    s.setValue(QStringLiteral("EnableAudible"), alarms.enableAudible);
    s.setValue(QStringLiteral("WaveFile"), alarms.waveFile);
    s.endGroup();
}

void Preferences::writeData(PreferenceKeys &s) const
{
    s.beginGroup(QStringLiteral("Data"));
    s.setValue(QStringLiteral("FileLocation"), rgaData.fileLocation);
    const Pref::DataAutoSave &autoSave = rgaData.autoSave;
    s.beginGroup(QStringLiteral("DataAutoSave"));
    s.setValue(QStringLiteral("Enabled"), autoSave.enabled);
    s.setValue(QStringLiteral("SaveEveryNScan"), autoSave.saveEveryNScan);
    s.setValue(QStringLiteral("FileNameOption"), autoSave.fileNameOption);
    s.setValue(QStringLiteral("UserDefinedText"), autoSave.userDefinedText);
    s.setValue(QStringLiteral("AnalogTextEnabled"), autoSave.analogTextEnabled);
    s.setValue(QStringLiteral("HistogramTextEnabled"), autoSave.histogramTextEnabled);
    s.setValue(QStringLiteral("PvstTextEnabled"), autoSave.pvstTextEnabled);
    s.setValue(QStringLiteral("DerivedPvstTextEnabled"), autoSave.derivedPvstTextEnabled);
    s.setValue(QStringLiteral("LeakTestTextEnabled"), autoSave.leakTestTextEnabled);
    s.setValue(QStringLiteral("UdsTextEnabled"), autoSave.udsTextEnabled);
    s.endGroup();
    s.setValue(QStringLiteral("GasLibrary/FileName"), rgaData.gasLibFile);
    // The name is stored instead of the code, the form that codeOfName() turns back into a code in
    // loadData().
    s.setValue(QStringLiteral("Units/Pressure"),
               Pref::rgaPressureUnitNames.value(rgaData.pressureUnit));
    s.endGroup();

    // Outside a HYV run the record was not loaded and holds only defaults. Leaving its keys out
    // keeps the values that a HYV run has stored.
    if (!ArgvParser::isHyv())
        return;
    s.beginGroup(QStringLiteral("HyvData"));
    s.setValue(QStringLiteral("DataLogging/FileLocation"), hyvData.fileLocation);
    s.setValue(QStringLiteral("DataLogging/ReadEnabled"), hyvData.readEnabled);
    s.setValue(QStringLiteral("DataLogging/ReadInterval"), hyvData.readInterval);
    s.setValue(QStringLiteral("DataLogging/TextDataAutoSave"), hyvData.textDataAutoSave);
    s.setValue(QStringLiteral("DataLogging/BinaryDataAutoSave"), hyvData.binaryDataAutoSave);
    // Shares its last two parts with the RGA unit key, but lies under HyvData, so the two do not
    // collide.
    s.setValue(QStringLiteral("Units/Pressure"),
               Pref::hyvPressureUnitNames.value(hyvData.pressureUnit));
    s.endGroup();
}

// The combined paths match the nested groups that loadMaintenance() opens. Both records of this
// page are listed together, so saving one also saves pending changes of the other.
void Preferences::writeMaintenance(PreferenceKeys &s) const
{
    s.beginGroup(QStringLiteral("Maintenance"));
    s.setValue(QStringLiteral("IdleModeSchedule/Enabled"), idleModeSchedule.enabled);
    s.setValue(QStringLiteral("IdleModeSchedule/FilamentOffAfterMinutes"),
               idleModeSchedule.filamentOffAfterMinutes);
    s.setValue(QStringLiteral("IdleModeSchedule/CemOffAfterMinutes"),
               idleModeSchedule.cemOffAfterMinutes);
    s.setValue(QStringLiteral("DisconnectHwControl/ShutdownFilament"),
               disconnectHwControl.shutdownFilament);
    s.setValue(QStringLiteral("DisconnectHwControl/ShutdownCem"), disconnectHwControl.shutdownCem);
    s.setValue(QStringLiteral("DisconnectHwControl/RemindFilamentShutdown"),
               disconnectHwControl.remindFilamentShutdown);
    s.setValue(QStringLiteral("DisconnectHwControl/RemindCemShutdown"),
               disconnectHwControl.remindCemShutdown);
    s.endGroup();
}

// Hands the plot preferences to the dialog as its defaults and changes nothing here. The toolbar
// flag, the zoom type, the lower y limits and the HYV curves are not passed on.
void Preferences::setPlotDialogDefaults(PlotSettingsDialog &dialog) const
{
    // The texts carry only font and colour; their content stays empty, since the preferences hold
    // no title wording.
    const auto textOf = [](const Pref::TextFormat &format) {
        QwtText text;
        text.setFont(format.font);
        text.setColor(format.color);
        return text;
    };
    dialog.setDefaultPlotTitle(textOf(plot.title));
    dialog.setDefaultCanvasColor(plot.canvas.background);
    dialog.setDefaultMajorGridColor(plot.canvas.majorGrid);
    dialog.setDefaultMinorGridColor(plot.canvas.minorGrid);
    dialog.setDefaultChartColor(plot.charts.chartColor);
    dialog.setDefaultLineChartWidth(plot.charts.lineWidth);
    dialog.setDefaultBarChartBaseline(plot.charts.barChartBaseline);
    dialog.setDefaultTimeFormat(plot.timeFormat);
    // The preferences keep one format for all axes, so the three axes get the same title and tick
    // label format.
    for (int axis : {QwtPlot::xBottom, QwtPlot::yLeft, QwtPlot::yRight}) {
        dialog.setDefaultAxisTitle(axis, textOf(plot.axes.title));
        dialog.setDefaultTickLabel(axis, plot.axes.tickLabel);
        // Only the left axis follows the stored scale: with yLeft.scale at 1 it gets 1, while the
        // bottom and right axes get 0 in any case.
        dialog.setDefaultAxisScale(axis, axis == QwtPlot::yLeft && plot.yLeft.scale != 0 ? 1 : 0);
    }
    // The dialog is given 0 for shown and 1 for hidden, the reverse of the flag. The marker label
    // and peak label calls below turn their flags round in the same way.
    dialog.setDefaultMarkerVisibility(plot.marker.show ? 0 : 1);
    dialog.setDefaultMarkerWidth(plot.marker.width);
    dialog.setDefaultMarkerColor(plot.marker.color);
    dialog.setDefaultMarkerLabelVisibility(plot.markerLabel.show ? 0 : 1);
    dialog.setDefaultMarkerLabel(textOf(plot.markerLabel.text));
    dialog.setDefaultMarkerLabelBgColor(plot.markerLabel.background);
    dialog.setDefaultMarkerLabelAlignment(plot.markerLabel.alignment);
    dialog.setDefaultMarkerLabelSortOption(plot.markerLabel.sortOption);
    dialog.setDefaultPeakLabelVisibility(plot.peakLabel.show ? 0 : 1);
    dialog.setDefaultPeakLabelFormat(plot.peakLabel.format);
}
