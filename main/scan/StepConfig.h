#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class DeviceProxy;
class QDataStream;

// Scan modes of a run step; 6 is no mode and is replaced before use.
enum ScanMode {
    ScanMode_Analog = 1,
    ScanMode_Histogram = 2,
    ScanMode_PressureVsTime = 3,
    ScanMode_LeakTest = 4,
    ScanMode_HardwareControl = 5,
    ScanMode_None = 6
};
// How scans are averaged.
enum AvgFunctionType { AvgFunction_Linear = 0, AvgFunction_Exponential = 1 };

// The modes of measuring steps, and those served by each step class.
extern const QList<int> scanModes;
extern const QList<int> massRangeModes;
extern const QList<int> multiMassModes;

// Scan rates compare equal within a relative 1e-12.
bool sameScanRate(double a, double b);

// Fields every run step has.
class BaseCfg : public QObject
{
    Q_OBJECT

public:
    explicit BaseCfg(QObject *parent = nullptr);
    BaseCfg(int mode, QObject *parent);
    // A null source gives the defaults.
    BaseCfg(const BaseCfg *source, QObject *parent);

    // The step's type code: which kind of step a configuration is.
    static constexpr int Rtti = 1;
    virtual int rtti() const { return Rtti; }
    virtual bool fitsMaxMass(int) const { return true; }
    virtual bool fitsDetector(bool) const { return true; }
    virtual void reset() { m_waitsForTrigger = false; }

    ScanMode mode() const { return m_mode; }
    QString modeName() const;
    bool isDisabled() const { return m_disabled; }
    int rgaModel() const { return m_rgaModel; }
    // The highest mass the step may measure: the instrument's range, as far
    // as a data file holds masses.
    int maxMass() const;
    bool waitsForTrigger() const { return m_waitsForTrigger; }
    void setWaitsForTrigger(bool waits) { m_waitsForTrigger = waits; }

    bool isEquivalent(const BaseCfg *other) const;

    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;

Q_SIGNALS:
    void modeChanged(ScanMode mode);
    void disabledChanged(bool disabled);
    void rgaModelChanged(int model);

public Q_SLOTS:
    void setMode(ScanMode mode);
    void setDisabled(bool disabled);
    void setRgaModel(int model);

private:
    ScanMode m_mode = ScanMode_None;
    bool m_disabled = false;
    int m_rgaModel = 100;
    bool m_waitsForTrigger = false;
};

// Fields of the measuring steps. Never made by itself.
class ScanCfg : public BaseCfg
{
    Q_OBJECT

public:
    explicit ScanCfg(QObject *parent = nullptr);
    ScanCfg(int mode, QObject *parent);
    ScanCfg(const ScanCfg *source, QObject *parent);

    static constexpr int Rtti = 10;
    int rtti() const override { return Rtti; }
    bool fitsDetector(bool hasCem) const override { return hasCem || m_detector == 0; }
    virtual bool isValid() const { return false; }

    int detector() const { return m_detector; }
    QString detectorName() const;
    static const QStringList &detectorNames();
    bool isBgModeEnabled() const { return m_bgModeEnabled; }
    QString bgDataPath() const { return m_bgDataPath; }
    int bgCalcMethod() const { return m_bgCalcMethod; }
    QString bgCalcMethodName() const;

    void setDetector(int detector);
    void setDetectorByName(const QString &name);
    void setBgModeEnabled(bool enabled);
    void setBgDataPath(const QString &path);
    void setBgCalcMethod(int method);
    // Falls back to the Faraday cup on an instrument without CEM.
    void adaptToCem(bool hasCem);
    void copyFrom(const ScanCfg *source);

    bool isEquivalent(const ScanCfg *other) const { return BaseCfg::isEquivalent(other); }

    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;

private:
    int m_detector = 0;
    bool m_bgModeEnabled = false;
    QString m_bgDataPath;
    int m_bgCalcMethod = 0;
};

// A scan over a mass range: analog or histogram.
class MassRangeCfg : public ScanCfg
{
    Q_OBJECT

public:
    explicit MassRangeCfg(QObject *parent = nullptr);
    MassRangeCfg(int mode, QObject *parent);
    MassRangeCfg(const MassRangeCfg *source, QObject *parent);

    static constexpr int Rtti = 100;
    int rtti() const override { return Rtti; }
    bool fitsMaxMass(int maxMass) const override;
    bool isValid() const override { return m_startMass < m_stopMass; }
    MassRangeCfg *clone(QObject *parent) const;
    void copyFrom(const MassRangeCfg *source);

    int startMass() const { return m_startMass; }
    int stopMass() const { return m_stopMass; }
    int pointsPerAmu() const { return m_pointsPerAmu; }
    double scanRate() const { return m_scanRate; }
    bool isAveragingEnabled() const { return m_averagingEnabled; }
    AvgFunctionType averagingFunction() const { return m_averagingFunction; }
    int averagingNScan() const { return m_averagingNScan; }

    bool isEquivalent(const MassRangeCfg *other) const;

    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;
    // The body of a step in data files of format versions 6 to 9.
    friend QDataStream &operator>>(QDataStream &in, MassRangeCfg &cfg);

public Q_SLOTS:
    void setStartMass(int mass);
    void setStopMass(int mass);
    void setPointsPerAmu(int points);
    void setScanRate(double rate);
    void setEnableAveraging(bool enabled);
    void setAveragingFunction(AvgFunctionType function);
    void setAveragingNScan(int scans);
    void adjustStartMass(int mass);
    void adjustStopMass(int mass);

private:
    int m_startMass = 1;
    int m_stopMass = 65;
    int m_pointsPerAmu = 10;
    double m_scanRate = 5.0;
    bool m_averagingEnabled = false;
    AvgFunctionType m_averagingFunction = AvgFunction_Linear;
    int m_averagingNScan = 3;
};

// One mass of a multi-mass step.
class SingleMassCfg : public QObject
{
    Q_OBJECT

public:
    explicit SingleMassCfg(QObject *parent = nullptr);
    SingleMassCfg(const SingleMassCfg *source, QObject *parent);
    SingleMassCfg *clone(QObject *parent) const;

    QString name() const { return m_name; }
    int mass() const { return m_mass; }
    double scanRate() const { return m_scanRate; }
    bool isDisabled() const { return m_disabled; }

    void setName(const QString &name);
    void setMass(int mass);
    void setScanRate(double rate);
    void setDisabled(bool disabled);

    bool operator==(const SingleMassCfg &other) const;
    bool isEquivalent(const SingleMassCfg *other) const;

    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;
    // A mass body of a legacy data file; the disabled flag exists from
    // format version 9 on.
    bool readLegacy(QDataStream &in, int formatVersion);

Q_SIGNALS:
    void nameChanged(QString name);
    void massChanged(int mass);
    void scanRateChanged(double rate);
    void disabledChanged(bool disabled);

public Q_SLOTS:
    void adjustMass(int mass);

private:
    QString m_name;
    int m_mass = 1;
    double m_scanRate = 5.0;
    bool m_disabled = false;
};

// Single masses measured one after another: pressure versus time or leak
// test. Owns its entries.
class MultiMassCfg : public ScanCfg
{
    Q_OBJECT

public:
    explicit MultiMassCfg(QObject *parent = nullptr);
    MultiMassCfg(int mode, QObject *parent);
    MultiMassCfg(const MultiMassCfg *source, QObject *parent);
    ~MultiMassCfg() override;

    static constexpr int Rtti = 200;
    int rtti() const override { return Rtti; }
    bool fitsMaxMass(int maxMass) const override;
    bool isValid() const override { return enabledCount() > 0; }
    MultiMassCfg *clone(QObject *parent) const;

    const QList<SingleMassCfg *> &gases() const { return m_gases; }
    bool contains(const SingleMassCfg *entry) const;
    int enabledCount() const;
    int leakUnit() const { return m_leakUnit; }
    QString leakUnitName() const;
    double leakRateFactor() const { return m_leakRateFactor; }
    // Old files stored an RTD reading after this step's values when set;
    // read from them so that their records keep their size. Never written.
    bool rtdIncluded() const { return m_rtdIncluded; }

    bool isEquivalent(const MultiMassCfg *other) const;

    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;
    // The body of a step in data files of format versions 6 to 9; false,
    // with the stream marked corrupt, when it cannot be read whole.
    bool readLegacy(QDataStream &in, int formatVersion);

Q_SIGNALS:
    void leakRateFactorChanged(double factor);

public Q_SLOTS:
    void addGas(SingleMassCfg *cfg);
    void removeGas(SingleMassCfg *cfg);
    void modifyGas(SingleMassCfg *prevCfg, SingleMassCfg *newCfg);
    void setLeakUnit(int unitId);
    void setLeakRateFactor(double factor);

private:
    void clearGases();
    void sortGases();

    QList<SingleMassCfg *> m_gases;
    int m_leakUnit = 0;
    double m_leakRateFactor = 0.0;
    bool m_rtdIncluded = false;
};

// A hardware-control step: a script of instrument commands.
class ControlCfg : public BaseCfg
{
    Q_OBJECT

public:
    explicit ControlCfg(QObject *parent = nullptr);
    ControlCfg(const ControlCfg *source, QObject *parent);

    static constexpr int Rtti = 20;
    int rtti() const override { return Rtti; }
    ControlCfg *clone(QObject *parent) const;

    QString script() const { return m_script; }
    int cemControl() const { return m_cemControl; }
    int idleTime() const { return m_idleTime; }
    void setCemControl(int control) { m_cemControl = control; }
    void setIdleTime(int seconds) { m_idleTime = seconds; }

    QStringList cemCommandLines() const;
    bool turnsCemOn() const;
    // Turns the CEM and idle settings of an old control step into script
    // lines, unless the step already has a script.
    void convertLegacySettings(const DeviceProxy *proxy);

    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;

Q_SIGNALS:
    void scriptChanged(QString script);

public Q_SLOTS:
    void setScript(const QString &script);

private:
    int m_cemControl = 0;
    int m_idleTime = 0;
    QString m_script;
};

// The script's command lines: trimmed, without empty and comment lines.
QStringList scriptCommandLines(const QString &script);

// A step list as JSON. Reading deletes the steps held and creates new ones
// without parent; elements that name no step class are skipped.
void readStepList(const QJsonArray &array, QList<BaseCfg *> &steps);
QJsonArray writeStepList(const QList<BaseCfg *> &steps);

QDataStream &operator>>(QDataStream &in, MultiMassCfg &cfg);
QDataStream &operator>>(QDataStream &in, SingleMassCfg &cfg);

Q_DECLARE_METATYPE(SingleMassCfg *)
