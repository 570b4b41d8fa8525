#pragma once

#include "core/AuxSignals.h"
#include "instrument/RgaDevice.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "PlotAttributes.h"

#include "core/AnalogInMap.h"
class BaseCfg;
class DeviceProxy;
class MultiMassCfg;
class Schedule;

// Data modes: 0 no data, 1 to 4 the measuring scan modes.
bool isSpectrumMode(int mode);
bool isPvstMode(int mode);
int dataModeOf(int cfgMode);

// One mass's values over the cycles of a run.
struct PvstSeries
{
    PvstSeries(int mass, const QString &name) : mass(mass), name(name) {}
    void scale(double factor);

    int mass = 0;
    QString name;
    QList<double> values;
};

// Times and mass series of pressure-versus-time curves.
class MultiPvstData
{
public:
    MultiPvstData() = default;
    ~MultiPvstData() { clear(); }
    MultiPvstData(const MultiPvstData &) = delete;
    MultiPvstData &operator=(const MultiPvstData &) = delete;

    double timeAt(int index) const;
    void clear();

    QList<double> times;
    QList<PvstSeries *> series;
};

// Auxiliary values of many cycles, one list per signal, all as long.
struct AuxColumns
{
    QList<double> totalPressure;
    QList<double> rtdTemperature;
    QList<double> flangeTemperature;
    QList<double> analogInVoltage;
    QList<double> analogInCurrent;
    QList<double> gpioInput;
};

// What a run measured for one step: cycle times, data and the auxiliary
// signals. Also the class of steps without data.
class BaseStepData : public QObject
{
    Q_OBJECT

public:
    // The schedule gives the run start time; it may be null.
    BaseStepData(int index, BaseCfg *cfg, const Schedule *schedule, QObject *parent = nullptr);

    virtual double timeAt(int index) const;
    virtual const QList<double> *times() const { return nullptr; }
    virtual int cycleCount() const { return -1; }
    virtual int currentCycle() const { return -1; }
    virtual void reset(int index, BaseCfg *cfg, const Schedule *schedule);
    virtual void onStepStarted() {}
    virtual void onStepEnded() {}
    virtual void onScanStarted(qint64 elapsedMs) { Q_UNUSED(elapsedMs) }
    virtual void onScanFinished(const ICVector *raw) { Q_UNUSED(raw) }
    virtual void onScanAborted(const ICVector *raw) { Q_UNUSED(raw) }
    virtual void onScanDiscarded() {}
    virtual void trimToCommonLength() {}
    virtual void rescale(double ppFactor, double tpFactor) { Q_UNUSED(ppFactor) Q_UNUSED(tpFactor) }
    virtual void loadBackground(const QString &path) { Q_UNUSED(path) }
    virtual void clear();
    virtual double intensityById(int id, int cycleIndex) const;
    // Room for n more cycles, ahead of reading a file.
    virtual void reserveCycles(qint64 n);

    int stepIndex() const { return m_stepIndex; }
    void setStepIndex(int index) { m_stepIndex = index; }
    bool isDisabled() const { return m_disabled; }
    int dataMode() const { return m_dataMode; }
    BaseCfg *cfg() const { return m_cfg; }
    // The schedule's run start time; null without a schedule.
    QDateTime runStartTime() const;
    // The schedule's own run start time while it is valid, else null; the
    // user-defined signals keep it as their time origin.
    const QDateTime *scanStartTime() const;
    void setRunStartTime(const Schedule *schedule);

    int dataUnit() const { return m_dataUnit; }
    void setDataUnit(int unit);
    QString dataUnitName() const;
    QString modeName() const;
    double ppFactor() const { return m_ppFactor; }
    double tpFactor() const { return m_tpFactor; }
    double tpOffset() const { return m_tpOffset; }
    double scalingFactor() const { return m_scalingFactor; }
    void setPpFactor(double factor) { m_ppFactor = factor; }
    void setTpFactor(double factor) { m_tpFactor = factor; }
    void setTpOffset(double offset) { m_tpOffset = offset; }
    void setScalingFactor(double factor) { m_scalingFactor = factor; }
    DeviceProxy *device() const { return m_device; }
    void setDevice(DeviceProxy *device) { m_device = device; }

    // Index -1 (or any index out of range) gives the latest value.
    double totalPressure(int index) const;
    double rtdTemperature(int index) const;
    double flangeTemperature(int index) const;
    double analogInVoltage(int index) const;
    double analogInCurrent(int index) const;
    double gpioInput(int index) const;
    const QList<double> &totalPressures() const { return m_totalPressure; }
    const QList<double> &rtdTemperatures() const { return m_rtdTemperature; }
    const QList<double> &flangeTemperatures() const { return m_flangeTemperature; }
    const QList<double> &analogInVoltages() const { return m_analogInVoltage; }
    const QList<double> &analogInCurrents() const { return m_analogInCurrent; }
    const QList<double> &gpioInputs() const { return m_gpioInput; }
    // Appends one value to each of the six auxiliary series.
    void appendAuxSample(const AuxSample &sample);
    // Appends the cycles of columns at once (a file's records); the lists
    // are taken over without a copy while the step holds no sample.
    void appendAuxSamples(AuxColumns &&columns);
    // Latest values, missing values where a series is empty.
    AuxSample latestAuxSample() const { return auxSampleAt(-1); }
    // The values of the cycle at index, as the getters above read them.
    AuxSample auxSampleAt(int index) const;
    void scaleTotalPressure(double factor);

    AnalogInMap *analogInVoltageMap() const { return m_vinMap.data(); }
    AnalogInMap *analogInCurrentMap() const { return m_iinMap.data(); }
    void setAnalogInMaps(AnalogInMap *vinMap, AnalogInMap *iinMap);
    QString analogInVoltageLabel(bool withUnit) const;
    QString analogInCurrentLabel(bool withUnit) const;
    QString analogInVoltageUnit() const;
    QString analogInCurrentUnit() const;

    void requestSsChartAdd(int id, const KvbQtPlot::CurveAttributes &attrs);
    void requestSsChartRemove(int id);

Q_SIGNALS:
    void dataUnitChanged(int previous, int unit);
    void scanSelected(int index);
    void displaySelectionRequested(int index);
    void scalingFactorChanged(int id, double factor);
    void curveAttributesChanged(int id, const KvbQtPlot::CurveAttributes &attrs);
    void ssChartAddRequested(int id, const KvbQtPlot::CurveAttributes &attrs);
    void ssChartRemoveRequested(int id);
    void runEnded();

protected:
    // The auxiliary sample of a finished scan, asked from the device.
    void takeAuxSample();
    double auxById(int id, int cycleIndex, const char *who, const char *cycleText) const;
    // Trims every auxiliary series longer than n by its last element.
    void trimAuxTo(int n);

private:
    void setIdentity(int index, BaseCfg *cfg, const Schedule *schedule);
    void clearBase();
    QString analogInLabel(const AnalogInMap *map, const QString &label, const QString &word,
                          const QString &unit, bool withUnit) const;

    int m_stepIndex = -1;
    bool m_disabled = false;
    int m_dataMode = 0;
    const Schedule *m_schedule = nullptr;
    int m_dataUnit = 0;
    double m_ppFactor = 1.0;
    double m_tpFactor = 1.0;
    double m_tpOffset = 0.0;
    double m_scalingFactor = 1.0;
    DeviceProxy *m_device = nullptr;
    QList<double> m_totalPressure;
    QList<double> m_rtdTemperature;
    QList<double> m_flangeTemperature;
    QList<double> m_analogInVoltage;
    QList<double> m_analogInCurrent;
    QList<double> m_gpioInput;
    QPointer<AnalogInMap> m_vinMap;
    QPointer<AnalogInMap> m_iinMap;
    BaseCfg *m_cfg = nullptr;
};

// Pressure-versus-time and leak-test steps: one series per enabled mass.
class PvstStepData : public BaseStepData
{
    Q_OBJECT

public:
    PvstStepData(int index, BaseCfg *cfg, const Schedule *schedule, QObject *parent = nullptr);
    ~PvstStepData() override;

    double timeAt(int index) const override { return m_data.timeAt(index); }
    const QList<double> *times() const override { return &m_data.times; }
    int cycleCount() const override { return int(m_data.times.size()); }
    int currentCycle() const override { return m_currentCycle; }
    void reset(int index, BaseCfg *cfg, const Schedule *schedule) override;
    void onScanStarted(qint64 elapsedMs) override;
    void onScanFinished(const ICVector *raw) override;
    void trimToCommonLength() override;
    void rescale(double ppFactor, double tpFactor) override;
    void loadBackground(const QString &path) override;
    void clear() override;
    double intensityById(int id, int cycleIndex) const override;
    void reserveCycles(qint64 n) override;

    MultiMassCfg *multiMassCfg() const { return m_multiCfg; }
    int massSeriesCount() const { return int(m_data.series.size()); }
    PvstSeries *massSeries(int index) const;
    bool rtdIncluded() const;
    const QList<qint64> &scanStartTimes() const { return m_scanStartTimes; }
    MultiPvstData &data() { return m_data; }
    const MultiPvstData &data() const { return m_data; }
    QList<PvstSeries *> &backgroundSeries() { return m_background; }
    // Appends one cycle read from a data file: its scan start and one value
    // per mass series.
    void appendRecord(qint64 startMs, const QList<double> &values);
    // Appends many cycles read from a data file at once: their scan starts,
    // the same in seconds (startMs / 1000.0, as onScanStarted keeps them) and
    // one list of values per mass series, each as long as starts. The lists
    // are taken over without a copy while the step holds no cycle.
    void appendRecords(QList<qint64> &&startsMs, QList<double> &&times,
                       QList<QList<double>> &&values);
    // Replaces the data by imported series; checks everything first and
    // changes nothing on a mismatch.
    bool replaceData(const QList<QList<double>> &values, const QList<double> &times);

public Q_SLOTS:
    void selectPvstScanData(int index);

private:
    void build();
    void clearBackground();

    MultiMassCfg *m_multiCfg = nullptr;
    QList<qint64> m_scanStartTimes;
    MultiPvstData m_data;
    QList<PvstSeries *> m_background;
    int m_currentCycle = -1;
};

// The step-data object of a configuration: spectrum, pressure versus time,
// or the data-less base.
BaseStepData *createStepData(int index, BaseCfg *cfg, const Schedule *schedule, QObject *parent);
