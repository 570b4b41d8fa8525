/*
 * Keeps a list of custom scales, newest first, and stores it as a QSettings array, with separate
 * groups for time and mass scales. add merges a new scale into the list freshly read from the
 * store and writes it back; save writes the list as this object holds it. Reading and writing both
 * go through the table in bounds(), so the two sides use the same keys. m_loaded records that a
 * read took place, even one that found nothing.
 */
#include "CustomScaleSettings.h"

#include "NumberText.h"
#include "PlotLibraryInternals.h"
#include "SettingsWriter.h"
#include "TimeUtility.h"

#include <QLocale>

#include <array>
#include <utility>

#include <cmath>
#include <limits>

using namespace Graphora::Internal;

namespace {

// The bounds of an entry with their keys in the store, in the order written.
std::array<std::pair<const char *, double CustomScaleEntry::*>, 6> bounds()
{
    // Member pointers let one loop read or write all six bounds. A changed key makes bounds stored
    // under the old one read as 0.0.
    return {{{CustomScaleXLowerKey, &CustomScaleEntry::xLower},
             {CustomScaleXUpperKey, &CustomScaleEntry::xUpper},
             {CustomScaleYLowerKey, &CustomScaleEntry::yLower},
             {CustomScaleYUpperKey, &CustomScaleEntry::yUpper},
             {CustomScaleYRightLowerKey, &CustomScaleEntry::yRightLower},
             {CustomScaleYRightUpperKey, &CustomScaleEntry::yRightUpper}}};
}

} // namespace

CustomScaleSettings::CustomScaleSettings(CustomScale::XScaleType type, QObject *parent)
    : QSettings(parent)
    , m_rootKey(QString::fromLatin1(CustomScaleGroup))
    , m_type(type)
{
}

CustomScaleSettings::~CustomScaleSettings() = default;

QString CustomScaleSettings::groupName() const
{
    // Every type other than TimeScale shares the MassScale group.
    const QString name = m_type == CustomScale::TimeScale ? QStringLiteral("TimeScale")
                                                          : QStringLiteral("MassScale");
    return QStringLiteral("%1/%2").arg(m_rootKey, name);
}

QString CustomScaleSettings::xBoundText(CustomScale::XScaleType type, double value)
{
    if (type == CustomScale::TimeScale)
        return TimeUtility::secondsToTimeText(value, 2, 0);
    return NumberText::format(value, 'g', 6);
}

// Zero and values from 0.1 up are written with two decimals in the user's locale, so 12.5 becomes
// 12.50 or 12,50. A value such as 0.05 takes the exponent form, where two decimals would lose
// precision.
QString CustomScaleSettings::yBoundText(double value)
{
    if (value == 0.0 || value >= 0.1)
        return QLocale().toString(value, 'f', 2);
    return NumberText::format(value, 'e', 2);
}

void CustomScaleSettings::add(double xLower, double xUpper, double yLower, double yUpper,
                              double yRightLower, double yRightUpper)
{
    CustomScaleEntry entry;
    entry.xLower = xLower;
    entry.xUpper = xUpper;
    entry.yLower = yLower;
    entry.yUpper = yUpper;
    entry.label = QStringLiteral("X[%1, %2] Y[%3, %4]")
                      .arg(xBoundText(m_type, xLower), xBoundText(m_type, xUpper),
                           yBoundText(yLower), yBoundText(yUpper));
    // The two limits mean that there is no right axis. Such an entry is stored with 0 and 0, and
    // its label has no Y2 part.
    if (yRightLower == std::numeric_limits<double>::min()
        && yRightUpper == std::numeric_limits<double>::max()) {
        entry.yRightLower = 0.0;
        entry.yRightUpper = 0.0;
    } else {
        entry.yRightLower = yRightLower;
        entry.yRightUpper = yRightUpper;
        entry.label
            += QStringLiteral(" Y2[%1, %2]").arg(yBoundText(yRightLower), yBoundText(yRightUpper));
    }

    // Two entries are the same only if the label and all six bounds agree; the label counts, so a
    // different text for equal bounds makes another entry.
    const auto same = [&entry](const CustomScaleEntry &other) {
        // The tolerance is absolute and tiny: for bounds of 1 and above it amounts to exact
        // equality.
        const auto near = [](double a, double b) {
            return std::abs(a - b) < std::numeric_limits<double>::epsilon();
        };
        return other.label == entry.label && near(other.xLower, entry.xLower)
            && near(other.xUpper, entry.xUpper) && near(other.yLower, entry.yLower)
            && near(other.yUpper, entry.yUpper) && near(other.yRightLower, entry.yRightLower)
            && near(other.yRightUpper, entry.yRightUpper);
    };
    const auto putFirst = [&] {
        // Removing before prepending moves a repeated scale to the front instead of listing it
        // twice. With a limit of 5 and 5 entries, a new scale pushes out the last, while a
        // repeated one pushes out none.
        m_entries.removeIf(same);
        m_entries.prepend(entry);
        if (m_entries.size() > m_maxItems)
            m_entries.resize(std::max(m_maxItems, 0));
    };
    // The list as the store holds it at the moment of writing: another
    // window may have saved a scale since this one read it.
    bool listed = false;
    // load replaces m_entries with what the store holds, so it has to run before putFirst; the
    // other way round the new entry would be lost.
    Graphora::writeSettings(*this, [&](QSettings &store) {
        load(store);
        putFirst();
        listed = true;
        writeEntries(store);
    });
    // Not written: this window still offers it.
    if (!listed) {
        // Reads the stored scales first if that never happened, so that the new one joins them
        // instead of standing alone.
        if (!m_loaded)
            load();
        putFirst();
    }
}

void CustomScaleSettings::load()
{
    load(*this);
}

void CustomScaleSettings::load(QSettings &store)
{
    m_entries.clear();
    // A group that was never written gives a count of 0 and leaves the list empty.
    const int count = store.beginReadArray(groupName());
    for (int i = 0; i < count; ++i) {
        store.setArrayIndex(i);
        CustomScaleEntry entry;
        entry.label = store.value(QLatin1String(CustomScaleNameKey)).toString();
        for (const auto &[key, bound] : bounds())
            entry.*bound = store.value(QLatin1String(key)).toDouble();
        m_entries.append(entry);
    }
    store.endArray();
    m_loaded = true;
}

void CustomScaleSettings::save()
{
    // An empty list writes nothing, so scales already in the store stay there.
    if (m_entries.isEmpty())
        return;
    // The entries reach the store only through the writer, so that none of
    // them waits in this object for a write the program did not ask for.
    Graphora::writeSettings(*this, [this](QSettings &store) { writeEntries(store); });
}

void CustomScaleSettings::writeEntries(QSettings &store) const
{
    // The size written here is the count load gets back, so entries left from a longer list are
    // not read.
    store.beginWriteArray(groupName(), int(m_entries.size()));
    for (int i = 0; i < m_entries.size(); ++i) {
        const CustomScaleEntry &entry = m_entries.at(i);
        store.setArrayIndex(i);
        store.setValue(QLatin1String(CustomScaleNameKey), entry.label);
        for (const auto &[key, bound] : bounds())
            store.setValue(QLatin1String(key), entry.*bound);
    }
    store.endArray();
}
