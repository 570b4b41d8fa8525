#pragma once

#include "Archive.h"

#include <QList>

#include <memory>
#include <vector>

class CAnalogData;
class CDisplay;
class CHead;
class CLeakData;
class CLibrary;
class CScan;
class CTable;
class CUnits;

// One document of the earlier software: the head, units, configurations,
// gas library, display object and scan object, then the window's settings.
// The document itself is no object of the stream: its items follow directly.
class TESSEL_EXPORT CRgaDoc
{
public:
    // The block a scan-log reader fills for analog (first) or histogram logs.
    struct ScanLogBlock
    {
        qint32 value1 = 0;
        CString text;
        qint32 headerLength = 0;
        QList<float> times;
        QList<float> values[10];
        qint32 value2 = 0;
        qint32 recordCount = 0;
    };

    enum FileKind { FullDocument = 0, AnalogScanLog = 1, HistogramScanLog = 2 };

    CRgaDoc();
    ~CRgaDoc();
    CRgaDoc(const CRgaDoc &) = delete;
    CRgaDoc &operator=(const CRgaDoc &) = delete;

    // Reads or writes the whole document; the archive's file name gives the
    // extension when loading.
    void Serialize(CArchive &ar);
    // Deletes every object the document holds.
    void ClearContents();
    // A complete default document; false when one of its objects cannot be made.
    bool OnNewDocument();
    bool OnOpenDocument(const QString &path);
    void OnCloseDocument();

    // The display object and its slot by kind (not owning: the document keeps
    // every object of a read in its own list).
    CDisplay *displayObject = nullptr;
    CDisplay *analogDisplay = nullptr;
    CDisplay *histogramDisplay = nullptr;
    CDisplay *tableDisplay = nullptr;
    CDisplay *leakDisplay = nullptr;
    CDisplay *panelDisplay = nullptr;
    CDisplay *pvstDisplay = nullptr;
    CDisplay *libraryDisplay = nullptr;
    CDisplay *splitDisplay = nullptr;
    CDisplay *furtherDisplays[3] = {};
    CLibrary *library = nullptr;
    CHead *head = nullptr;
    CUnits *units = nullptr;
    CAnalogData *analog1 = nullptr;
    CAnalogData *analog2 = nullptr;
    CAnalogData *histogram1 = nullptr;
    CAnalogData *histogram2 = nullptr;
    CAnalogData *libraryConfig = nullptr;
    CLeakData *leak = nullptr;
    CTable *table = nullptr;
    void *graphObjects[2] = {};
    CScan *scan = nullptr;

    qint32 firstValue = 0;
    qint32 documentNumber = 0;
    qint32 statusValue = 0;
    qint32 graphTypes[2] = {0, 0};
    qint32 flags[12] = {};
    qint32 values[4] = {50, 3, 1, 0};
    float floats[2] = {};
    qint32 moreValues[3] = {};
    qint32 openFlag = 0;
    qint32 settings[6] = {28, 0, 0, 0, 0, 0};
    float settingsFloats[5] = {};
    CString settingsTexts[5];
    qint32 headRead = 0;
    qint32 fileKind = FullDocument;
    CString singleScanPath;
    ScanLogBlock scanLogs[2];
    qint32 fileVersion = 0;

    // Documents open in the process through the framework operations.
    static int openDocuments();

private:
    void readItems(CArchive &ar);
    void writeItems(CArchive &ar);
    void enterDisplay();
    void keep(std::unique_ptr<CObject> object);

    // Every object the document made or read.
    std::vector<std::unique_ptr<CObject>> m_objects;
};
