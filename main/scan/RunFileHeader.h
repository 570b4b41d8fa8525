#pragma once

#include "core/ConnectionTarget.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class AnalogInMap;
class BaseCfg;
class QDataStream;
class RgaParams;
class Schedule;

namespace RunDataFile {
// 19 text bytes, a NUL and twelve spaces.
inline constexpr int headerTextSize = 32;
QByteArray headerText();
inline constexpr qint32 sectionMarker = 0x12345678;
inline constexpr qint32 trailerMarker = 0x13572468;
inline constexpr int trailerSize = 264;
inline constexpr int currentVersion = 18;
inline constexpr int oldestVersion = 6;
inline constexpr int indexSlots = 100;
inline constexpr int maxSteps = 32;
inline constexpr int maxPoints = 8000;

// Format version of the data file last read or written; -1 before any.
// The legacy step and schedule readers and the view-file writer consult it.
int formatVersion();
void setFormatVersion(int version);
} // namespace RunDataFile

// The fixed-size index after the header text, version and precision flag.
struct DataFileIndex
{
    explicit DataFileIndex(int version = RunDataFile::currentVersion)
        : version(version)
    {
    }
    void reset();
    // Always 100 slots.
    void write(QDataStream &out) const;
    // False when the list is cut short or claims more slots than bytes left;
    // problem then says what was wrong and where.
    bool read(QDataStream &in, qint64 bytesLeft, QString *problem = nullptr);

    qint32 version;
    qint64 jsonOffset = 0;
    qint64 dataStart = 0;
    qint32 jsonLength = 0;
    qint64 dataLength = 0;
    qint64 recordCount = 0;
    qint64 firstRecordSize = 0;
    qint32 dataStepCount = 0;
    QList<qint64> partSizes;
    qint64 position = 0;
};

// The unit a run file's records hold their values in: the one its header
// names, whatever unit the run's data are shown in meanwhile. Values are
// brought into it with the header's sensitivities, as its readers bring
// them back.
struct RecordUnit
{
    // The unit of a JSON header; one that names none takes the values as
    // the steps hold them.
    static RecordUnit ofHeader(const QJsonObject &json);

    // What a value of a step held in stepUnit is multiplied by to be in
    // this unit: partial pressures (pp) and total pressures (tp).
    struct Factors
    {
        double pp = 1.0;
        double tp = 1.0;
    };
    Factors factorsFrom(int stepUnit) const;

    int unit = -1; // -1: as the steps hold them
    double ppSensitivity = 0.0;
    double tpSensitivity = 0.0;
};

// What a run data file's header holds, and the one place that spells its
// JSON keys: toJson writes them, readJson reads them.
struct RunFileHeader
{
    // The values a header is written from when another object holds them
    // (the status views during a run). The pointers are borrowed; a null one
    // is written as an empty object.
    struct Source
    {
        ConnectionTarget connection;
        const Schedule *schedule = nullptr;
        const RgaParams *rgaParams = nullptr;
        QList<BaseCfg *> cfgs;
        int dataUnit = 0;
        bool pressureReduction = false;
        double pressureReductionFactor = 1.0;
        QMap<int, int> ssQueryOpts;
        const AnalogInMap *iinMap = nullptr;
        const AnalogInMap *vinMap = nullptr;
    };

    RunFileHeader();
    ~RunFileHeader();
    RunFileHeader(const RunFileHeader &) = delete;
    RunFileHeader &operator=(const RunFileHeader &) = delete;

    // The JSON header of the values: every key the format writes.
    static QJsonObject toJson(const Source &values);
    // The JSON header of what this header holds.
    QJsonObject toJson() const;
    // Reads a JSON header into this one (json keeps it): 0; 205 when a step
    // or a text goes beyond its limits; 208 without a parameter object.
    // problem says what was wrong.
    int readJson(const QJsonObject &json, QString *problem);
    // Reads the steps and, when named, the data unit only, as the readers
    // of a single step do: 0, or 205 when a step goes beyond its limits.
    int readSteps(const QJsonObject &json, QString *problem);
    // Takes over what other holds. The schedule stays this object and takes
    // the other's settings, as the steps' data follow it. Returns the steps
    // held before, for the caller to free once no step data is built on
    // them any more.
    [[nodiscard]] QList<BaseCfg *> takeOver(RunFileHeader &other);

    int version = -1;
    bool singlePrecision = true;
    DataFileIndex index;
    QJsonObject json;
    // Cleared (no device) until a header names one.
    ConnectionTarget connection;
    QList<BaseCfg *> cfgs; // owned
    std::unique_ptr<RgaParams> rgaParams;
    // Always present.
    std::unique_ptr<Schedule> schedule;
    int dataUnit = 0;
    bool pressureReduction = false;
    double pressureReductionFactor = 1.0;
    QMap<int, int> ssQueryOpts;
    // Made only when the header names them.
    std::unique_ptr<AnalogInMap> iinMap;
    std::unique_ptr<AnalogInMap> vinMap;
};
