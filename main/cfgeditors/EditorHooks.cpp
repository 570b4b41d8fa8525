/*
 * Keeps one replaceable function per question and falls back to a default while none is installed.
 * The setters overwrite a slot of installed(), and the slot is read anew at each question, so a
 * hook set later takes effect from the next call on. An installed function has the final word: its
 * answer is passed on even when it is empty.
 */
#include "EditorHooks.h"

#include "core/SwEnums.h"
#include "foundation/SuiteFiles.h"
#include "gaslibrary/GasLibrary.h"

#include <QCoreApplication>

namespace EditorHooks {

namespace {
// One slot per hook; the tag keeps hooks of the same signature apart.
template<typename Tag, typename Function> Function &installed()
{
    // Empty from its first use on, so hooks can be set in any order. Without tags, LocationQuery
    // and PathQuery, both std::function<QString()>, would share one slot.
    static Function function;
    return function;
}
struct LastLocationTag;
struct GasLibraryTag;
struct GuideFolderTag;
} // namespace

void setLastDataFileLocation(LocationQuery query)
{
    installed<LastLocationTag, LocationQuery>() = std::move(query);
}

QString lastDataFileLocation()
{
    // An empty std::function tests false here; calling it would throw std::bad_function_call.
    if (const LocationQuery &query = installed<LastLocationTag, LocationQuery>())
        return query();
    return QString();
}

void setGasLibraryPath(PathQuery query)
{
    installed<GasLibraryTag, PathQuery>() = std::move(query);
}

QString gasLibraryPath()
{
    if (const PathQuery &query = installed<GasLibraryTag, PathQuery>())
        return query();
    return GasLibrary::defaultFilePath();
}

void setCommonGases(CommonGasesQuery query)
{
    installed<CommonGasesQuery, CommonGasesQuery>() = std::move(query);
}

QMap<double, QString> commonGases()
{
    if (const CommonGasesQuery &query = installed<CommonGasesQuery, CommonGasesQuery>())
        return query();
    return {};
}

void setLeakRateTuning(Trigger trigger)
{
    installed<Trigger, Trigger>() = std::move(trigger);
}

void triggerLeakRateTuning()
{
    if (const Trigger &trigger = installed<Trigger, Trigger>())
        trigger();
}

void setRgaSeries(SeriesQuery query)
{
    installed<SeriesQuery, SeriesQuery>() = std::move(query);
}

bool hasRgaSeries()
{
    // Tells that a query is installed, not what it reports.
    return bool(installed<SeriesQuery, SeriesQuery>());
}

int rgaSeries()
{
    if (const SeriesQuery &query = installed<SeriesQuery, SeriesQuery>())
        return query();
    return SW::RgaSeries_None;
}

void setGuideFolder(PathQuery query)
{
    installed<GuideFolderTag, PathQuery>() = std::move(query);
}

QString guideFolder()
{
    if (const PathQuery &query = installed<GuideFolderTag, PathQuery>())
        return query();
    return SuiteFiles::dataFile(QStringLiteral("docs/pdf"));
}

} // namespace EditorHooks
