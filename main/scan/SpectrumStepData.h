#pragma once

#include <memory>
#include <optional>

#include "SpectrumHistory.h"
#include "SpectrumScan.h"
#include "StepData.h"

class MassRangeCfg;
class RunScanFile;

// Analog and histogram steps: live and stored spectra, averaging,
// background subtraction, integer-mass values and derived time series.
class SpectrumStepData : public BaseStepData
{
    Q_OBJECT

public:
    SpectrumStepData(int index, BaseCfg *cfg, const Schedule *schedule, QObject *parent = nullptr);
    ~SpectrumStepData() override;

    double timeAt(int index) const override { return m_derived.timeAt(index); }
    const QList<double> *times() const override { return &m_derived.times; }
    int cycleCount() const override { return m_history.size(); }
    int currentCycle() const override { return m_currentCycle; }
    void reset(int index, BaseCfg *cfg, const Schedule *schedule) override;
    void onStepStarted() override;
    void onStepEnded() override;
    void onScanStarted(qint64 elapsedMs) override;
    void onScanFinished(const ICVector *raw) override;
    void onScanAborted(const ICVector *raw) override;
    void rescale(double ppFactor, double tpFactor) override;
    void loadBackground(const QString &path) override;
    void clear() override;
    double intensityById(int id, int cycleIndex) const override;
    void reserveCycles(qint64 n) override;

    bool appendNewPoints(const ICVector *raw);
    void integerMassValues(const QList<double> &values, QList<double> &out) const;
    // Appends the integer-mass values of the stored scan at index, taken
    // straight from the values kept or read back; none when out of range or
    // unreadable.
    void integerMassValuesAt(int index, QList<double> &out) const;
    void updateIntegerMassValues();
    const QList<double> &integerMassValues() const { return m_intValues; }

    MassRangeCfg *massRangeCfg() const { return m_rangeCfg; }
    int pointsPerScan() const { return m_pointsPerScan; }
    int pointsPerAmu() const;
    int peakHalfWidth() const;
    int startMass() const;
    int stopMass() const;
    const QList<double> &pointAxis() const { return m_axis; }
    const QList<int> &masses() const { return m_masses; }
    const SpectrumScan *shownScan() const { return m_shown; }
    // The last complete live scan while a new one is measured; null or
    // empty when there is none.
    const SpectrumScan *previousScan() const { return m_other; }
    // The stored scan at index, read back from the run's data file when it
    // is no longer in memory; none when out of range.
    std::optional<SpectrumScan> scanAt(int index) const;
    const SpectrumScan *lastScan() const;
    const SpectrumHistory &history() const { return m_history; }
    const SpectrumHistory &unaveragedOriginals() const { return m_originals; }
    const QList<SpectrumScan *> &rawQueue() const { return m_rawQueue; }
    const SpectrumScan *backgroundScan() const { return m_background; }
    const MultiPvstData &derivedData() const { return m_derived; }
    // Stores a scan read from a file or imported: appended to the history,
    // its time to the derived times.
    void appendStoredScan(const SpectrumScan &scan);
    // The same for a scan that will be beyond the recent ones (more follow
    // from the file), its values in single precision as the history keeps
    // them there.
    void appendOlderStoredScan(qint64 time, const QList<float> &values);
    // The last stored scan was written to the run's data file as this
    // step's part of record (from 0), its values times fileFactor (the
    // file's unit against the step's): older written scans may leave memory.
    void noteLastScanStored(const std::shared_ptr<RunScanFile> &file, qint64 record,
                            double fileFactor);
    // Shows the last stored scan with its integer-mass values.
    void showLastScan();

    bool addDerivedPvst(int mass, const QString &name, double displayFactor,
                        const KvbQtPlot::CurveAttributes &attrs);
    void removeDerivedPvst(int mass);
    bool applyAveraging(int function, int n);
    void averageScan(SpectrumScan *scan, int function, int n);
    double averagedPoint(int point, double value) const;

public Q_SLOTS:
    void selectScanSpectrumData(int index);

Q_SIGNALS:
    void derivedPvstAppended(double displayFactor, const KvbQtPlot::CurveAttributes &attrs);
    void derivedPvstRemoved(int mass, const QString &name);
    void analysisScansSelected(int first, int second);
    void autoTuneResultsAvailable(const QByteArray &results);

private:
    void setup();
    WholeMassRule wholeMassRule() const;
    template<typename Value> double derivedValue(int mass, const QList<Value> &values) const;
    void clearRawQueue();

    MassRangeCfg *m_rangeCfg = nullptr;
    int m_pointsPerScan = 0;
    SpectrumScan *m_shown = nullptr;
    SpectrumScan *m_other = nullptr;
    SpectrumScan *m_background = nullptr;
    QList<double> m_axis;
    QList<int> m_masses;
    SpectrumHistory m_history;
    SpectrumHistory m_originals;
    // A stored scan chosen for display, read out of the history.
    SpectrumScan m_selected;
    QList<double> m_intValues;
    MultiPvstData m_derived;
    SpectrumScan m_bufferA;
    SpectrumScan m_bufferB;
    QList<SpectrumScan *> m_rawQueue;
    SpectrumScan *m_droppedRaw = nullptr;
    // The scan as it finished, kept until its step ends: under load a further scan can start on the
    // shown buffer before the step's end is delivered.
    std::unique_ptr<SpectrumScan> m_finishedScan;
    int m_currentCycle = -1;
};
