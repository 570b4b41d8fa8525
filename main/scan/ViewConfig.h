#pragma once

#include "PlotAttributes.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace Pref {
struct Plot;
}

// High-high, high, low, low-low and audible reference; -1.0 is not set.
using AlarmThresholds = QList<double>;

// How one view widget of a dock looks, kept so that reopening a data file
// restores it. The type id is the "rtti" of the view JSON: 0 to 9999 a plot,
// 10100 the mass table, 10200 the annunciator pane, -1 nothing saved.
class WidgetViewCfg : public QObject
{
    Q_OBJECT

public:
    enum : int { NoSettingsRtti = -1, MassTableRtti = 10100, AnnunciatorRtti = 10200 };

    explicit WidgetViewCfg(int rtti, QObject *parent = nullptr);

    int rtti() const { return m_rtti; }
    void setRtti(int rtti) { m_rtti = rtti; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    bool isPlotViewCfg() const { return static_cast<unsigned>(m_rtti) <= 9999u; }
    bool isMassTableViewCfg() const { return m_rtti == MassTableRtti; }
    bool isAnnunciatorViewCfg() const { return m_rtti == AnnunciatorRtti; }

private:
    int m_rtti;
    bool m_modified = false;
};

// The settings of one plot.
class PlotViewCfg : public WidgetViewCfg
{
    Q_OBJECT

public:
    explicit PlotViewCfg(int rtti, QObject *parent = nullptr);

    virtual void toJson(QJsonObject &jObj) const;
    virtual void fromJson(const QJsonObject &jObj);

    const KvbQtPlot::PlotAttributes &attributes() const { return m_attrs; }
    // The preference fonts of plots; leaves the modified flag alone.
    void applyFonts(const Pref::Plot &prefs);

public Q_SLOTS:
    void setLogScale(bool on);
    void setDragZoom(bool on);
    void setAutoScroll(bool on);
    void setPlotTitle(const QwtText &title);
    void setAxisTitle(int axisId, const QwtText &title);
    void setTickLabel(int axisId, const TickLabelFormat &format);
    void setCanvasColor(const QColor &color);
    void setMajorGridColor(const QColor &color);
    void setMinorGridColor(const QColor &color);
    void setChartColor(const QColor &color);
    void setPenWidth(int width);
    void setTimeFormat(int format);
    void setMarkerVisible(bool on);
    void setMarkerWidth(int width);
    void setMarkerColor(const QColor &color);
    void setMarkerLabelVisible(bool on);
    void setMarkerLabelAlignment(int alignment);
    void setMarkerLabelSortOption(int option);
    void setMarkerLabelFontColor(const QwtText &text);
    void setMarkerLabelBgColor(const QColor &color);
    void setBarChartBaseline(double baseline);
    void setPeakLabelVisible(bool on);
    void setPeakLabelFormat(const PeakLabelFormat &format);

protected:
    // Reads the plot attributes and clears the modified flag.
    void readAttributes(const QJsonObject &jObj);
    void writeAttributes(QJsonObject &jObj) const;

private:
    template<typename T> void store(T &field, const T &value);

    KvbQtPlot::PlotAttributes m_attrs;
};

// The composition bar plot of the analysis view.
class AnalysisPlotViewCfg : public PlotViewCfg
{
    Q_OBJECT

public:
    enum : int { Rtti = 600 };
    explicit AnalysisPlotViewCfg(QObject *parent = nullptr);

    void toJson(QJsonObject &jObj) const override;
    void fromJson(const QJsonObject &jObj) override;

    int frontViewOption() const { return m_frontViewOption; }

public Q_SLOTS:
    void setFrontViewOption(int option);

private:
    int m_frontViewOption = 0;
};

// The composition-versus-time plot of the analysis view.
class CompvstPlotViewCfg : public PlotViewCfg
{
    Q_OBJECT

public:
    enum : int { Rtti = 610 };
    explicit CompvstPlotViewCfg(QObject *parent = nullptr);

    void toJson(QJsonObject &jObj) const override;
    void fromJson(const QJsonObject &jObj) override;

    int dataOption() const { return m_dataOption; }

public Q_SLOTS:
    void setDataOption(int option);

private:
    int m_dataOption = 0;
};

// One mass row of the mass table.
struct MassTableRowCfg
{
    MassTableRowCfg() = default;
    explicit MassTableRowCfg(bool checked)
        : checked(checked)
    {
    }
    explicit MassTableRowCfg(const QString &name)
        : name(name)
    {
    }
    explicit MassTableRowCfg(double scalingFactor)
        : scalingFactor(scalingFactor)
    {
    }
    explicit MassTableRowCfg(const AlarmThresholds &thresholds)
        : alarmThresholds(thresholds)
    {
    }

    bool operator==(const MassTableRowCfg &other) const = default;

    // The thresholds are held in the unit of the step's data. Their JSON form
    // names the unit they are written in when thresholdUnit is 0 or more;
    // fromJson gives the unit a row names, -1 when it names none. It takes
    // the thresholds only when they are as toJson writes them (a unit code,
    // -1 or null for none, numbers of 0 or more); else it leaves them as
    // they were and thresholdProblem says why.
    void toJson(QJsonObject &jObj, int thresholdUnit = -1) const;
    void fromJson(const QJsonObject &jObj, int *thresholdUnit = nullptr,
                  QString *thresholdProblem = nullptr);

    bool checked = false;
    QString name;
    double scalingFactor = 1.0;
    AlarmThresholds alarmThresholds {-1.0, -1.0, -1.0, -1.0, -1.0};
    KvbQtPlot::CurveAttributes curveAttrs;
};

// The mass table beside a scan plot.
class MassTableViewCfg : public WidgetViewCfg
{
    Q_OBJECT

public:
    explicit MassTableViewCfg(QObject *parent = nullptr);

    // What takes a threshold written in a unit (-1: none named) into the
    // unit the thresholds are held in; none where the two do not convert.
    using ThresholdFactor = std::function<std::optional<double>(int writtenUnit)>;

    // Thresholds are written times factor and named as in thresholdUnit
    // (none when it is -1).
    void toJson(QJsonObject &jObj, int thresholdUnit = -1, double factor = 1.0) const;
    // Without a factor the thresholds are taken as written. A row whose
    // thresholds are not as toJson writes them, do not convert or would
    // convert beyond the largest number keeps none, with a log line that
    // names source (the view file and step) and the row's mass.
    void fromJson(const QJsonObject &jObj, const ThresholdFactor &factor = {},
                  const QString &source = QString());

    const QMap<int, MassTableRowCfg> &massCfgs() const { return m_rows; }
    int timeFormat() const { return m_timeFormat; }

    void setTimeFormat(int format);
    void setMassCfg(int mass, const MassTableRowCfg &row);
    void insertMassCfgs(const QMap<int, MassTableRowCfg> &rows);
    void removeMassCfgs(const QList<int> &masses);
    void setMassName(int mass, const QString &name);
    void setScalingFactor(int mass, double factor);
    void setAlarmThresholds(int mass, const AlarmThresholds &thresholds);
    void setMassChecked(int mass, bool checked);
    void setMassChecked(int mass, bool checked, const KvbQtPlot::CurveAttributes &attrs);
    void setCurveAttributes(int mass, const KvbQtPlot::CurveAttributes &attrs);
    // Called with the conversion factor when the pressure unit changes.
    void scaleAlarmThresholds(double factor);

private:
    QMap<int, MassTableRowCfg> m_rows;
    int m_timeFormat = -1;
};

// The annunciator pane: its share of the dock's height.
class AnnunciatorViewCfg : public WidgetViewCfg
{
    Q_OBJECT

public:
    explicit AnnunciatorViewCfg(QObject *parent = nullptr);

    void toJson(QJsonObject &jObj) const;
    void fromJson(const QJsonObject &jObj);

    double heightRatio() const { return m_heightRatio; }
    void setHeightRatio(double ratio);

private:
    double m_heightRatio = -1.0;
};

// One gas row of the composition table.
class GasViewCfg
{
public:
    GasViewCfg() = default;
    GasViewCfg(const GasViewCfg &other) = default;
    GasViewCfg &operator=(const GasViewCfg &other) = default;
    virtual ~GasViewCfg() = default;

    QString title;
    double sensitivityFactor = -1.0;
    KvbQtPlot::CurveAttributes curveAttrs;
};

// The composition table's gases, in order.
class CompTableViewCfg : public QObject
{
    Q_OBJECT

public:
    explicit CompTableViewCfg(QObject *parent = nullptr);

    // Clears the modified flag.
    void toJson(QJsonObject &jObj);
    void fromJson(const QJsonObject &jObj);

    const QList<GasViewCfg> &gases() const { return m_gases; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    void addGas(const GasViewCfg &gas);
    void removeGas(const QString &title);
    void clear();
    void setCurveAttributes(const QString &title, const KvbQtPlot::CurveAttributes &attrs);
    void setGasColor(const QString &title, const QColor &color);
    void setSensitivityFactor(const QString &title, double factor);

private:
    GasViewCfg *find(const QString &title);

    QList<GasViewCfg> m_gases;
    bool m_modified = false;
};

// The composition-analysis view with its two plots and its table.
class AnalysisViewCfg : public QObject
{
    Q_OBJECT

public:
    explicit AnalysisViewCfg(QObject *parent = nullptr);
    ~AnalysisViewCfg() override;

    // Stored under "scanAnalysis".
    void toJson(QJsonObject &jObj);
    void fromJson(const QJsonObject &jObj);

    AnalysisPlotViewCfg *analysisPlotViewCfg() const { return m_analysisPlot; }
    CompvstPlotViewCfg *compvstPlotViewCfg() const { return m_compvstPlot; }
    CompTableViewCfg *compTableViewCfg() const { return m_compTable; }

    bool scanDataAutoUpdate() const { return m_scanDataAutoUpdate; }
    bool showNavPanel() const { return m_showNavPanel; }
    bool showCompositionPlot() const { return m_showCompositionPlot; }
    bool logAutoSave() const { return m_logAutoSave; }
    QString logDir() const { return m_logDir; }
    QString logFilePrefix() const { return m_logFilePrefix; }
    bool isModified() const { return m_modified; }

    void setScanDataAutoUpdate(bool on);
    void setShowNavPanel(bool on);
    void setShowCompositionPlot(bool on);
    void setLogAutoSave(bool on);
    void setLogDir(const QString &dir);
    void setLogFilePrefix(const QString &prefix);
    void clearModified();

    // Asked before a view file switches the composition log on; the log
    // stays off while none is installed or it answers false.
    using LogAutoSaveQuestion = std::function<bool(const QString &logDir, const QString &prefix)>;
    static void setLogAutoSaveQuestion(LogAutoSaveQuestion question);

private:
    AnalysisPlotViewCfg *m_analysisPlot;
    CompvstPlotViewCfg *m_compvstPlot;
    CompTableViewCfg *m_compTable;
    bool m_scanDataAutoUpdate = true;
    bool m_showNavPanel = false;
    bool m_showCompositionPlot = false;
    bool m_logAutoSave = false;
    QString m_logDir;
    QString m_logFilePrefix;
    bool m_modified = false;
};
