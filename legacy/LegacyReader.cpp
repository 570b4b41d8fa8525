/*
 * Holds one document for the whole process and answers the main program's questions about it.
 * ReadFile fills that document from a file, and the getters then hand out pointers into it, or
 * null or a "none" code while no document exists. The document object is made by the first read
 * that opens a file and is emptied and refilled by later ones. Text results are copied into
 * buffers in the shared state, so the returned character pointers outlive the call.
 */
#include "LegacyReader.h"

#include "Document.h"

#include <QFile>
#include <QLoggingCategory>

#include <memory>
#include <new>

Q_LOGGING_CATEGORY(lcTessel, "tessel")

namespace {
constexpr qsizetype errorBufferLength = 511;
constexpr qsizetype fileErrorTextLength = 254;

// The two buffers are separate from the last values because callers hold raw pointers into them. A
// ReadFile that changes lastFileName or lastError leaves an earlier returned text intact until the
// same getter is called again.
struct ReaderState
{
    std::unique_ptr<CRgaDoc> document;
    QByteArray lastFileName;
    QByteArray lastError;
    QByteArray fileNameBuffer;
    QByteArray errorBuffer;
};

ReaderState &state()
{
    static ReaderState s;
    return s;
}

CRgaDoc *document()
{
    return state().document.get();
}
} // namespace

namespace MFC {
bool ReadFile(const char *path)
{
    ReaderState &s = state();
    s.lastError.clear();
    // A null path becomes an empty name, which cannot be opened and so ends in the error below.
    // Past that point path is known to be non-null.
    const QString name = QFile::decodeName(path ? path : "");
    QFile file(name);
    // A file that cannot be opened returns before the document is touched, so the objects handed
    // out earlier stay valid.
    if (!file.open(QIODevice::ReadOnly)) {
        s.lastError = "Error reading file " + QByteArray(path ? path : "") + " :"
            + file.errorString().toLocal8Bit().left(fileErrorTextLength);
        return false;
    }
    if (s.document) {
        s.document->ClearContents();
    } else {
        try {
            s.document = std::make_unique<CRgaDoc>();
        } catch (const std::bad_alloc &) {
            s.lastError = "MFC Lib - Failed to create CRgaDoc.";
            s.lastFileName.clear();
            return false;
        }
    }

    bool read = false;
    // Made inside the handlers: the file's bytes may be more than memory
    // holds. What the archive made is deleted with it, after the document
    // let go of it.
    std::unique_ptr<CArchive> ar;
    // The pointer is still null if memory runs out while the bytes are read, which is how the last
    // handler tells that case from a failure inside Serialize.
    try {
        ar = std::make_unique<CArchive>(file.readAll(), name);
        file.close();
        s.document->Serialize(*ar);
        read = true;
    } catch (const CArchiveException &e) {
        qCWarning(lcTessel).noquote() << "Reading" << name << "failed:" << e.what();
    } catch (const CException &) {
        qCWarning(lcTessel).noquote()
            << "Reading" << name << "failed at byte" << (ar ? ar->offset() : 0);
    } catch (const std::bad_alloc &) {
        qCWarning(lcTessel).noquote()
            << "Reading" << name << "of" << file.size() << "bytes failed: out of memory"
            << (ar ? QStringLiteral("at byte %1").arg(ar->offset())
                   : QStringLiteral("for its bytes"));
    }
    if (read) {
        s.lastFileName = path;
        return true;
    }
    // A document read only in part is no document.
    s.document->ClearContents();
    // The caller gets this one text whatever went wrong while reading; the cause and the byte
    // offset go to the log.
    s.lastError = "MFC Lib - serialization exception.";
    s.lastFileName.clear();
    return false;
}

const char *GetLastFileName()
{
    state().fileNameBuffer = state().lastFileName;
    return state().fileNameBuffer.constData();
}

const char *GetLastError()
{
    state().errorBuffer = state().lastError.left(errorBufferLength);
    return state().errorBuffer.constData();
}

CRGAHead *GetRgaHead()
{
    return document() ? document()->head : nullptr;
}

CUnits *GetUnits()
{
    return document() ? document()->units : nullptr;
}

int GetGraphType(int graphIndex)
{
    if (!document() || graphIndex < 0 || graphIndex > 1)
        return GTYPE_NONE;
    return document()->graphTypes[graphIndex];
}

// The first graph type picks the group and the second the mode within it, so order matters:
// GTYPE_TABLE (2) with GTYPE_LIBRARY (7) gives DISP_TABLE_LIBRARY (17), but the reverse gives
// DISP_LIBRARY (6). Leak, annunciator and library as first type ignore the second. Pairs that are
// not listed, such as table then analog, give DISP_NONE.
int GetDisplayMode()
{
    if (!document())
        return DISP_NONE;
    const int first = document()->graphTypes[0];
    const int second = document()->graphTypes[1];
    switch (first) {
    case GTYPE_ANALOG:
        switch (second) {
        case GTYPE_NONE: return DISP_ANALOG;
        case GTYPE_ANALOG: return DISP_ANALOG_ANALOG;
        case GTYPE_TABLE: return DISP_ANALOG_TABLE;
        case GTYPE_PVST: return DISP_ANALOG_PVST;
        case GTYPE_LIBRARY: return DISP_ANALOG_LIBRARY;
        default: return DISP_NONE;
        }
    case GTYPE_HISTOGRAM:
        switch (second) {
        case GTYPE_NONE: return DISP_HISTOGRAM;
        case GTYPE_HISTOGRAM: return DISP_HISTOGRAM_HISTOGRAM;
        case GTYPE_TABLE: return DISP_HISTOGRAM_TABLE;
        case GTYPE_PVST: return DISP_HISTOGRAM_PVST;
        case GTYPE_LIBRARY: return DISP_HISTOGRAM_LIBRARY;
        default: return DISP_NONE;
        }
    case GTYPE_TABLE:
        switch (second) {
        case GTYPE_NONE: return DISP_TABLE;
        case GTYPE_LIBRARY: return DISP_TABLE_LIBRARY;
        default: return DISP_NONE;
        }
    case GTYPE_PVST:
        switch (second) {
        case GTYPE_NONE: return DISP_PVST;
        case GTYPE_TABLE: return DISP_PVST_TABLE;
        case GTYPE_LIBRARY: return DISP_PVST_LIBRARY;
        default: return DISP_NONE;
        }
    case GTYPE_LEAK:
        return DISP_LEAK;
    case GTYPE_ANNUNCIATOR:
        return DISP_ANNUNCIATOR;
    case GTYPE_LIBRARY:
        return DISP_LIBRARY;
    default:
        return DISP_NONE;
    }
}

CAnalogData *GetSpectralCfg(int graphIndex, int graphType)
{
    CRgaDoc *doc = document();
    if (!doc)
        return nullptr;
    // A split display overrides graphType: the configuration comes from whatever kind of display
    // sits in the half asked for. A null display object fails the cast and falls through to the
    // document's own configurations.
    if (auto *split = dynamic_cast<CSplitDisplay *>(doc->displayObject)) {
        CDisplay *half = split->half(graphIndex);
        if (auto *analog = dynamic_cast<CAnalogDisplay *>(half))
            return analog->config;
        if (auto *bar = dynamic_cast<CBarDisplay *>(half))
            return bar->config;
        if (auto *lib = dynamic_cast<CLibDisplay *>(half))
            return lib->config;
        return nullptr;
    }
    // Without a split, index 0 or 1 selects between two configurations of the type, and another
    // index gives null. The library has a single configuration, returned for any index.
    switch (graphType) {
    case GTYPE_ANALOG:
        return graphIndex == 0 ? doc->analog1 : graphIndex == 1 ? doc->analog2 : nullptr;
    case GTYPE_HISTOGRAM:
        return graphIndex == 0 ? doc->histogram1 : graphIndex == 1 ? doc->histogram2 : nullptr;
    case GTYPE_LIBRARY:
        return doc->libraryConfig;
    default:
        return nullptr;
    }
}

// Without a split display the document's table is returned and graphIndex is ignored. With one,
// the half must be a trend or a table display; another kind gives null, not the document's table.
CTable *GetTableCfg(int graphIndex)
{
    CRgaDoc *doc = document();
    if (!doc)
        return nullptr;
    auto *split = dynamic_cast<CSplitDisplay *>(doc->displayObject);
    if (!split)
        return doc->table;
    CDisplay *half = split->half(graphIndex);
    if (auto *trend = dynamic_cast<CPvsTDisplay *>(half))
        return trend->config;
    if (auto *table = dynamic_cast<CTableDisplay *>(half))
        return table->config;
    return nullptr;
}

CLeakData *GetLeakCfg()
{
    return document() ? document()->leak : nullptr;
}

CDisplay *GetDisplayObj()
{
    return document() ? document()->displayObject : nullptr;
}

CScan *GetScanObj()
{
    return document() ? document()->scan : nullptr;
}
} // namespace MFC
