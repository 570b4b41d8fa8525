/*
 * Creates, reads, writes and clears the records of a document. Ownership lies in m_objects alone,
 * while the named members are plain pointers into it, so each record must be handed to keep() and
 * the pointers reset before the records go. readItems and writeItems walk the same fixed sequence
 * and must be changed together. OnNewDocument and OnOpenDocument take a place in a process-wide
 * count of open documents, which OnCloseDocument gives back.
 */
#include "Document.h"

#include "AnalogData.h"
#include "Display.h"
#include "Head.h"
#include "LeakData.h"
#include "Library.h"
#include "MfcConstants.h"
#include "Profile.h"
#include "ProgramSettings.h"
#include "Scan.h"
#include "Table.h"
#include "Units.h"

#include <QFile>
#include <QFileInfo>

#include <new>

namespace {
// The sixteenth document is accepted; the seventeenth raises the count to 17, is refused and puts
// it back to 16.
constexpr int maxOpenDocuments = 16;
int openDocumentCount = 0;
// Never goes down, so document numbers are not reused after a close. An open that fails while
// reading has already used up its number.
int documentCounter = 0;

// The cast is unchecked and relies on ReadObject accepting just the class it is given. The result
// may be null and is not owned by the caller; the archive holds it until takeObjects.
template<typename T>
T *readRecord(CArchive &ar)
{
    return static_cast<T *>(ar.ReadObject(&T::runtimeClass));
}

// Replaces a value outside the range instead of clamping it: keptIn(25, 0, 19, 0) gives 0, not 19.
// Both limits are themselves allowed.
qint32 keptIn(qint32 value, qint32 low, qint32 high, qint32 otherwise)
{
    return value < low || value > high ? otherwise : value;
}
} // namespace

CRgaDoc::CRgaDoc()
    : fileVersion(ProgramSettings::instance().defaultFileVersion)
{
}

CRgaDoc::~CRgaDoc()
{
    // Gives the records the same newest-first end as a clear, rather than the order the container
    // would choose.
    ClearContents();
}

int CRgaDoc::openDocuments()
{
    return openDocumentCount;
}

// Null is dropped, so m_objects has no empty entries. Callers copy the raw pointer first, because
// the moved-from pointer is null afterwards.
void CRgaDoc::keep(std::unique_ptr<CObject> object)
{
    if (object)
        m_objects.push_back(std::move(object));
}

// Resets the plain pointers before destroying what they point to, so none is left dangling. It may
// be called on an empty document. Flags, values, settings and the file version are left as they
// are.
void CRgaDoc::ClearContents()
{
    displayObject = analogDisplay = histogramDisplay = tableDisplay = leakDisplay = nullptr;
    panelDisplay = pvstDisplay = libraryDisplay = splitDisplay = nullptr;
    furtherDisplays[0] = furtherDisplays[1] = furtherDisplays[2] = nullptr;
    graphObjects[0] = graphObjects[1] = nullptr;
    head = nullptr;
    scan = nullptr;
    units = nullptr;
    analog1 = analog2 = histogram1 = histogram2 = libraryConfig = nullptr;
    leak = nullptr;
    table = nullptr;
    library = nullptr;
    // Newest first: records that own others go before what they refer to.
    while (!m_objects.empty())
        m_objects.pop_back();
    firstValue = 0;
    graphTypes[0] = graphTypes[1] = MFC::GTYPE_NONE;
}

void CRgaDoc::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        writeItems(ar);
        return;
    }
    // Without a dot, section() returns the whole name, so a file called just "ana" would pass for
    // a scan log; hasExtension rules that out.
    const QString extension = QFileInfo(ar.fileName()).fileName().section(QLatin1Char('.'), -1);
    const bool hasExtension = QFileInfo(ar.fileName()).fileName().contains(QLatin1Char('.'));
    if (hasExtension && extension.compare(QLatin1String("ana"), Qt::CaseInsensitive) == 0) {
        // Scan logs are not read here: the kind and path are noted, and the document stays without
        // records although the call succeeds.
        fileKind = AnalogScanLog;
        singleScanPath = QFile::encodeName(ar.fileName());
        return;
    }
    if (hasExtension && extension.compare(QLatin1String("hst"), Qt::CaseInsensitive) == 0) {
        fileKind = HistogramScanLog;
        singleScanPath = QFile::encodeName(ar.fileName());
        return;
    }
    // readItems fills the members with pointers to objects the archive still holds. Both ways out
    // move those objects into the document, so the members do not outlive them.
    try {
        readItems(ar);
    } catch (...) {
        // What was made belongs to the document until it is cleared.
        for (auto &object : ar.takeObjects())
            keep(std::move(object));
        throw;
    }
    for (auto &object : ar.takeObjects())
        keep(std::move(object));
}

// The order of the reads is the file format; a step moved, dropped or made conditional misplaces
// everything after it.
void CRgaDoc::readItems(CArchive &ar)
{
    head = readRecord<CHead>(ar);
    fileVersion = head ? head->versionNumber : 0;
    // Records the version as found, before the range check: a head with 250 leaves 250 here and 0
    // in fileVersion.
    ProgramSettings::instance().lastFileVersion = fileVersion;
    if (fileVersion < 1 || fileVersion > 100)
        fileVersion = 0;
    headRead = 1;

    units = readRecord<CUnits>(ar);
    analog1 = readRecord<CAnalogData>(ar);
    analog2 = readRecord<CAnalogData>(ar);
    histogram1 = readRecord<CAnalogData>(ar);
    histogram2 = readRecord<CAnalogData>(ar);
    libraryConfig = readRecord<CAnalogData>(ar);
    table = readRecord<CTable>(ar);
    leak = readRecord<CLeakData>(ar);
    // The head's version is passed on after its range check, so the records see 0 for an unusable
    // one. Each of them may be null.
    for (CAnalogData *config : {analog1, analog2, histogram1, histogram2, libraryConfig}) {
        if (config)
            config->SetVersionNumber(fileVersion);
    }
    if (table)
        table->SetVersionNumber(fileVersion);
    if (leak)
        leak->SetVersionNumber(fileVersion);

    ar.exchange(firstValue);
    ar.exchangeArray(graphTypes);
    ar.exchangeArray(flags);
    ar.exchangeArray(values);
    ar.exchangeArray(floats);
    ar.exchangeArray(moreValues);

    // The record is read even if a library is already set, to keep the stream position right.
    CLibrary *storedLibrary = readRecord<CLibrary>(ar);
    if (!library)
        library = storedLibrary;

    // The display object must be a display: its kind decides the graph type.
    const qint64 displayOffset = ar.offset();
    displayObject = static_cast<CDisplay *>(ar.ReadObject(&CDisplay::runtimeClass));
    if (!displayObject)
        ar.fail(CArchiveException::MissingObject, displayOffset);
    // Must follow the reading of graphTypes, whose first entry it overwrites. It also dereferences
    // displayObject, so a null must not get this far.
    enterDisplay();

    scan = static_cast<CScan *>(ar.ReadObject(&CScan::runtimeClass));
    if (scan)
        scan->SetDoc(this);

    ar.exchangeArray(settings);
    ar.exchangeArray(settingsFloats);
    ar.exchangeArray(settingsTexts);
    settings[1] = keptIn(settings[1], 0, 19, 0);
    settings[2] = keptIn(settings[2], 0, 4, 0);
    settings[3] = keptIn(settings[3], 0, 4, 0);
}

// Adds a second pointer to the same display under its kind, without owning it. A split or unknown
// type keeps the graph types from the stream.
void CRgaDoc::enterDisplay()
{
    switch (displayObject->getDisplayType()) {
    case MFC::CDISPLAY_ANALOG:
        analogDisplay = displayObject;
        graphTypes[0] = MFC::GTYPE_ANALOG;
        break;
    case MFC::CDISPLAY_LEAK:
        leakDisplay = displayObject;
        graphTypes[0] = MFC::GTYPE_LEAK;
        break;
    case MFC::CDISPLAY_TABLE:
        tableDisplay = displayObject;
        graphTypes[0] = MFC::GTYPE_TABLE;
        break;
    case MFC::CDISPLAY_PVST:
        pvstDisplay = displayObject;
        graphTypes[0] = MFC::GTYPE_PVST;
        break;
    case MFC::CDISPLAY_HISTOGRAM:
        histogramDisplay = displayObject;
        graphTypes[0] = MFC::GTYPE_HISTOGRAM;
        break;
    case MFC::CDISPLAY_PANEL:
        panelDisplay = displayObject;
        graphTypes[0] = MFC::GTYPE_ANNUNCIATOR;
        break;
    case MFC::CDISPLAY_SPLIT:
        splitDisplay = displayObject;
        break;
    case MFC::CDISPLAY_LIBRARY:
        libraryDisplay = displayObject;
        graphTypes[0] = MFC::GTYPE_LIBRARY;
        break;
    default:
        break;
    }
}

// Null members are written too, not skipped, since readItems tells records apart by position.
void CRgaDoc::writeItems(CArchive &ar)
{
    ar.WriteObject(head);
    ar.WriteObject(units);
    // The casts give the list one element type; its order is that of the reads.
    for (CObject *config : {static_cast<CObject *>(analog1), static_cast<CObject *>(analog2),
                            static_cast<CObject *>(histogram1), static_cast<CObject *>(histogram2),
                            static_cast<CObject *>(libraryConfig), static_cast<CObject *>(table),
                            static_cast<CObject *>(leak)})
        ar.WriteObject(config);
    ar.exchange(firstValue);
    ar.exchangeArray(graphTypes);
    ar.exchangeArray(flags);
    ar.exchangeArray(values);
    ar.exchangeArray(floats);
    ar.exchangeArray(moreValues);
    ar.WriteObject(library);
    ar.WriteObject(displayObject);
    ar.WriteObject(scan);
    ar.exchangeArray(settings);
    ar.exchangeArray(settingsFloats);
    ar.exchangeArray(settingsTexts);
}

bool CRgaDoc::OnNewDocument()
{
    ++openDocumentCount;
    if (openDocumentCount > maxOpenDocuments) {
        // A refused document does not stay counted.
        --openDocumentCount;
        return false;
    }
    documentCounter++;
    documentNumber = documentCounter;
    statusValue = 0;
    ClearContents();

    // The head comes first, then the units, because the later constructors take pointers to both.
    auto newHead = std::make_unique<CHead>();
    head = newHead.get();
    keep(std::move(newHead));
    headRead = 1;
    auto newUnits = std::make_unique<CUnits>(head);
    units = newUnits.get();
    keep(std::move(newUnits));
    units->SetPressRedOn(0);
    units->SetPressRedFactor(1.0f);
    units->SetUnitsTotalType(0);
    setText(units->unitsLabel, "Torr");
    units->backToTorrFactor = 1.0f;
    units->SetDefaults();

    // Runs parallel to configs: for i = 4 the type is 7 and the new record goes into
    // libraryConfig.
    const int graphTypesOfConfigs[5] = {0, 0, 1, 1, 7};
    CAnalogData **configs[5] = {&analog1, &analog2, &histogram1, &histogram2, &libraryConfig};
    for (int i = 0; i < 5; ++i) {
        auto config = std::make_unique<CAnalogData>(graphTypesOfConfigs[i], units, head);
        *configs[i] = config.get();
        keep(std::move(config));
    }
    auto newLeak = std::make_unique<CLeakData>(units, head);
    leak = newLeak.get();
    keep(std::move(newLeak));
    auto newTable = std::make_unique<CTable>(units, head);
    table = newTable.get();
    keep(std::move(newTable));
    table->SetDefaults();
    leak->SetDefaults();
    for (CAnalogData **config : configs)
        (*config)->SetDefaults();

    // Ranges are wider than in readItems: -2 in settings[1] stays here, but read from a stream it
    // becomes 0.
    settings[1] = keptIn(settings[1], -2, 19, 1);
    settings[2] = keptIn(settings[2], 0, 8, 2);
    settings[3] = keptIn(settings[3], 0, 8, 0);
    analog1->name = "LOW";
    analog1->nameValue = 4;
    analog2->name = "HIGH";
    analog2->nameValue = 84;
    statusValue = 0;
    std::fill(std::begin(flags), std::end(flags), 1);
    values[3] = 1;
    floats[0] = floats[1] = 0.0f;
    std::fill(std::begin(moreValues), std::end(moreValues), 0);
    // Replaces the 1.0 set above with the stored setting. toFloat gives 0 for text that is not a
    // number.
    const QString factor = Tessel::profileString(QStringLiteral("Pressure Reduction"),
                                                 QStringLiteral("PR Factor"), QStringLiteral("1.0"));
    units->SetPressRedFactor(factor.toFloat());
    return true;
}

bool CRgaDoc::OnOpenDocument(const QString &path)
{
    ++openDocumentCount;
    if (openDocumentCount > maxOpenDocuments) {
        --openDocumentCount;
        return false;
    }
    documentCounter++;
    documentNumber = documentCounter;
    statusValue = 0;
    // Serialize changes the kind for scan logs only, so the value of an earlier open has to be
    // reset here.
    fileKind = FullDocument;
    QFile file(path);
    bool opened = false;
    // The old contents are cleared only once the file is open; a path that cannot be opened leaves
    // them in place.
    if (file.open(QIODevice::ReadOnly)) {
        ClearContents();
        // The file's bytes may be more than memory holds: refused as a
        // damaged file is.
        try {
            CArchive ar(file.readAll(), path);
            Serialize(ar);
            // Reached only when nothing was thrown; otherwise the partly read records are cleared
            // and the place in the count is given back below.
            opened = true;
        } catch (const CException &) {
            ClearContents();
        } catch (const std::bad_alloc &) {
            ClearContents();
        }
    }
    openFlag = opened ? 1 : 0;
    if (!opened)
        --openDocumentCount;
    return opened;
}

// Call once for each successful new or open. The check stops the count at zero, but an extra close
// with three documents open would still lower it to two.
void CRgaDoc::OnCloseDocument()
{
    ClearContents();
    if (openDocumentCount > 0)
        --openDocumentCount;
    openFlag = 0;
}
