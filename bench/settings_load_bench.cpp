// Prints how long building the settings registry takes on a store of about
// 1,000 keys (20 saved connections, every preference group, analog-input
// mappings, query options and cached values), against a plain read of every
// key of the same store, both measured in this run. Exits with status 1 when
// the registry takes more than three times as long.

#include "common/FakeSecretStores.h"
#include "core/ConnectionTarget.h"
#include "foundation/ArgvParser.h"
#include "foundation/Preferences.h"
#include "foundation/RegistryManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// An odd count gives the median one true middle sample, index 20 of the sorted 41.
constexpr int kRounds = 41;

// Fills the store in two ways: through a registry, which saves its own keys, and then through
// QSettings directly for keys set by full path. The vault belongs to the caller and is used again
// by each later load.
void prepareStore(SecretVault &vault)
{
    {
        // The enclosing block destroys this registry before the direct writes below, so the two
        // don't overlap.
        auto registry
            = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&vault));
        for (int i = 0; i < 20; ++i) {
            auto *record = new ConnectionTarget;
            // Alternates the kinds, giving ten network and ten serial targets; number 3, for
            // example, is /dev/ttyUSB3.
            record->type = i % 2 == 0 ? ConnectionTarget::TcpIp : ConnectionTarget::Serial;
            record->target = record->type == ConnectionTarget::TcpIp
                ? QStringLiteral("10.0.1.%1").arg(i)
                : QStringLiteral("/dev/ttyUSB%1").arg(i);
            record->port = QStringLiteral("818");
            record->userName = QStringLiteral("user%1").arg(i);
            record->password = QStringLiteral("password%1").arg(i);
            record->baudRate = 115200;
            registry->connections.append(record);
        }
        registry->setValue(QStringLiteral("MainWindow/Geometry"), QRect(10, 10, 1280, 800));
        registry->setValue(QStringLiteral("MainWindow/CentralWidgetSize"), QSize(900, 700));
        registry->setValue(QStringLiteral("Preferences/Geometry"), QRect(20, 20, 600, 500));
        registry->setValue(QStringLiteral("PeakTuning/AutoTuneMasses"), QVariantList {2, 18, 28});
        // Per-instrument values of many instruments make up the rest.
        for (int sn = 0; sn < 264; ++sn) {
            // 264 groups, SN10000 to SN10263, with three values each add 792 keys, the bulk of the
            // store.
            const QString group = QStringLiteral("SN%1/").arg(10000 + sn);
            registry->setValue(group + QStringLiteral("EnablePressureReduction"), sn % 2 == 0);
            registry->setValue(group + QStringLiteral("PressureReductionFactor"), 0.5 + sn);
            registry->setValue(group + QStringLiteral("EmissionCurrent"), 1.0 + sn / 10.0);
        }
        // Must come before the block ends, while the registry still holds the connections and
        // values set above.
        registry->saveAll();
    }
    QSettings store;
    store.setValue(QStringLiteral("Plot/CustomScales/Spectrum"), QStringLiteral("0,100"));
    store.setValue(QStringLiteral("File/RecentCfgFiles/1/FileName"),
                   QStringLiteral("/runs/a.json"));
    // QSettings arrays keep their length under "size" and number entries from 1, so this makes the
    // one entry above readable as an array.
    store.setValue(QStringLiteral("File/RecentCfgFiles/size"), 1);
}

// The floor: opening the settings, listing the keys and fetching each value all fall inside the
// timing, as a registry also has to start from nothing.
qint64 plainRead()
{
    QElapsedTimer clock;
    clock.start();
    QSettings store;
    const QStringList keys = store.allKeys();
    QVariant last;
    for (const QString &key : keys)
        last = store.value(key);
    return clock.nsecsElapsed();
}

qint64 registryLoad(SecretVault &vault)
{
    QElapsedTimer clock;
    clock.start();
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    // Taken straight after construction, so neither the check below nor the registry's destruction
    // is counted.
    const qint64 elapsed = clock.nsecsElapsed();
    // A wrong count is only reported on stderr; the sample is still returned and used.
    if (registry.connections.size() != 20)
        std::fprintf(stderr, "unexpected connection count %d\n", int(registry.connections.size()));
    return elapsed;
}

// Takes a copy, so sorting leaves the caller's samples in order. The list must not be empty.
qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // Points the settings and data folders into the temporary folder before any QSettings exists,
    // so the user's own settings are neither read nor overwritten and the store starts empty.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // The runtime folder must be accessible to its owner alone, as the XDG rules ask.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // These two names select the file a default-constructed QSettings opens, so they have to be
    // set before prepareStore and stay unchanged for the reads.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    // HYV mode, so that every preference group is in the store.
    QByteArray program("settings_load_bench"), hyv("-y");
    char *arguments[] = {program.data(), hyv.data()};
    // Parsed before prepareStore builds the first registry, so the same mode holds while the store
    // is written and during each timed load.
    ArgvParser::instance()->parse(2, arguments);

    SecretVault vault;
    prepareStore(vault);
    const int keyCount = int(QSettings().allKeys().size());

    std::vector<qint64> plain;
    std::vector<qint64> registry;
    // Plain read and registry load alternate, so both medians are drawn from the same stretch of
    // time.
    for (int i = 0; i < kRounds; ++i) {
        plain.push_back(plainRead());
        registry.push_back(registryLoad(vault));
    }
    // Nanoseconds to milliseconds; the ratio would be the same in either unit.
    const double plainMs = median(plain) / 1e6;
    const double registryMs = median(registry) / 1e6;
    const double ratio = registryMs / plainMs;
    std::printf("keys in store: %d\n", keyCount);
    std::printf("plain QSettings read (median of %d): %.3f ms\n", kRounds, plainMs);
    std::printf("RegistryManager construction (median of %d): %.3f ms\n", kRounds, registryMs);
    std::printf("ratio: %.2f (limit 3.00)\n", ratio);
    ArgvParser::destroyInstance();
    return ratio <= 3.0 ? 0 : 1;
}
