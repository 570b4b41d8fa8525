// Fuzz target: reads record objects of any class from the bytes, uses what
// was read the way the records' operations do, and stores it again.

#include "AnalogData.h"
#include "Archive.h"
#include "Display.h"
#include "Head.h"
#include "LeakData.h"
#include "LegacyReader.h"
#include "Library.h"
#include "Table.h"
#include "Units.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {
// Picks the operations by the object's dynamic type. A null pointer or a class without a branch
// does nothing, since the casts then give null. Results are dropped, because the calls themselves
// are what is being tried.
void exercise(CObject *object)
{
    if (auto *head = dynamic_cast<CHead *>(object)) {
        char text[64];
        head->GetHeadStatusText(text, sizeof text);
        float t;
        // The arguments are members filled from the input, so the bytes decide which values the
        // computation meets.
        head->ComputeAnalogScanTime(&t, head->cemGainMass, head->comPortNumber, head->versionNumber,
                                    head->operatingMode + 10);
        head->ComputeHistogramScanTime(&t, head->storedInts[0], head->storedInts[1], head->versionNumber);
        head->ComputeSinglePointScanTime(&t, head->storedInts[0]);
        head->IsSensitivityHigh(head->storedInts[1], head->totPresSensFactor);
        head->IsSensitivityLow(head->storedInts[0], head->partPresSensFactor);
    } else if (auto *units = dynamic_cast<CUnits *>(object)) {
        float v = 1.0f;
        units->ConvertToTorr(&v);
        units->GetPPMreference();
        units->SetUnitsText(units->userName);
        units->SetUnitsVariables();
    } else if (auto *analog = dynamic_cast<CAnalogData *>(object)) {
        // The operations run on the clone, which also exercises copying; the unique_ptr deletes it
        // at the end of the branch.
        std::unique_ptr<CAnalogData> copy(analog->Clone());
        copy->SetDependentVariables();
        copy->UnitsChanged();
        copy->ComputeSingleScanTime();
        copy->GetCemIsOnFlag();
    } else if (auto *display = dynamic_cast<CDisplay *>(object)) {
        // What the main program asks of a display, for both graph indices.
        for (int index : {0, 1}) {
            // Fresh containers for each index, so nothing carries over from the first graph to the
            // second.
            QList<double> data;
            display->GetSpectralData(data, index);
            display->GetSpectralData(index);
            QList<QList<double>> series;
            QList<double> times;
            display->GetTimeSeriesData(series, times, index);
            CDisplayAttributes attrs;
            display->GetDisplayAttrs(attrs, index);
        }
        display->GetDataIsValid();
        display->GetAxisScale();
        display->GetPointsInTimeGraph();
        display->CurrentData();
        display->GetBufData(3);
        display->GetBufTimeData(3);
        display->UpdateLocals();
    } else if (auto *table = dynamic_cast<CTable *>(object)) {
        // Unlike the analog branch, the clone is only created and destroyed here, while the
        // operations work on the object itself.
        std::unique_ptr<CTable> copy(table->Clone());
        table->GetLowestSpeed();
        table->ComputeSingleScanTime();
        table->ConfigureTimeAxis();
        table->SetDependentVariables();
        table->UnitsChanged();
        table->UpdateActiveTableEntries();
    } else if (auto *leak = dynamic_cast<CLeakData *>(object)) {
        leak->ConfigureTimeAxis();
        leak->UnitsChanged();
    }
}

// The document through the reading interface, as the main program reads it.
void readDocument(const QByteArray &bytes)
{
    // Built once per process. The process id keeps fuzzers running side by side from overwriting
    // each other's file, and within a process each input replaces the last.
    static const QByteArray path = QFile::encodeName(
        QDir::tempPath() + QStringLiteral("/legacy-fuzz-%1.rga").arg(QCoreApplication::applicationPid()));
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(bytes);
    // ReadFile opens the path by itself, so the bytes must have left this file's buffer first.
    file.close();
    // The result is ignored on purpose of coverage: the getters below run after a failed read as
    // well as after a good one.
    MFC::ReadFile(path.constData());
    MFC::GetLastError();
    MFC::GetLastFileName();
    MFC::GetDisplayMode();
    MFC::GetRgaHead();
    MFC::GetUnits();
    MFC::GetLeakCfg();
    for (int index : {0, 1}) {
        MFC::GetGraphType(index);
        MFC::GetTableCfg(index);
        for (int type : {MFC::GTYPE_ANALOG, MFC::GTYPE_HISTOGRAM, MFC::GTYPE_LIBRARY})
            MFC::GetSpectralCfg(index, type);
    }
    // A document may leave no scan or display object, so both pointers are tested before use.
    if (CScan *scan = MFC::GetScanObj()) {
        char stamp[100] = {};
        scan->CopyTimeStampString(stamp, sizeof stamp);
        float t = 0.0f;
        scan->ComputeScanTime(&t);
        scan->GetSingleScanTime();
        scan->InitOnce();
    }
    if (CDisplay *display = MFC::GetDisplayObj())
        exercise(display);
}
} // namespace

// Uses the same bytes twice, first as a plain run of objects and then as a whole document.
// Returning 0 is what libFuzzer expects of a normal run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Borrows the fuzzer's buffer without copying, so neither bytes nor anything that still points
    // into it may outlive this call.
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    CArchive in(bytes);
    std::vector<CObject *> read;
    try {
        // Ends when the bytes are used up or when a read throws, whichever comes first.
        while (in.bytesLeft() > 0)
            read.push_back(in.ReadObject(nullptr));
    } catch (const CArchiveException &) {
        // Damaged input ends the read; what was read before stays usable.
    }
    // Stored first: the operations below change members.
    CArchive out;
    for (CObject *object : read)
        out.WriteObject(object);
    for (CObject *object : read)
        exercise(object);
    readDocument(bytes);
    return 0;
}
