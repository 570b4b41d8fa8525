// Prints how long reading a legacy document takes whose trend display holds
// 100,000 points of 10 channels, against reading the same file's bytes and
// summing its floats, both measured in this run. Exits with status 1 when the
// document read takes more than three times as long.

#include "LegacyReader.h"
#include "LegacyWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRounds = 41;
constexpr int kPoints = 100000;
constexpr int kChannels = 10;

// Keeps the sums alive so that the plain read is not optimised away.
volatile float g_sink = 0.0f;

// Returns -1 when the file cannot be opened. The sum runs over the raw bytes of the whole file,
// not just the trend, so its value means nothing; only the time counts.
qint64 plainRead(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    float sum = 0.0f;
    const char *p = bytes.constData();
    // Stops before a partial float: of 10 bytes, the values at 0 and 4 are read and the last two
    // bytes are left out.
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
        float v;
        std::memcpy(&v, p + i, sizeof v);
        sum += v;
    }
    g_sink = sum;
    return clock.nsecsElapsed();
}

qint64 documentRead(const QByteArray &path)
{
    QElapsedTimer clock;
    clock.start();
    const bool read = MFC::ReadFile(path.constData());
    const qint64 elapsed = clock.nsecsElapsed();
    if (!read)
        return -1;
    return elapsed;
}

// Whether the document read holds the whole trend.
bool trendComplete()
{
    // The cast gives null for no display as well as for a display of another class, so both count
    // as incomplete.
    auto *trend = dynamic_cast<CPvsTDisplay *>(MFC::GetDisplayObj());
    if (!trend || trend->channels.size() != kChannels || trend->times.size() != kPoints)
        return false;
    return std::all_of(trend->channels.cbegin(), trend->channels.cend(),
                       [](const QList<float> &channel) { return channel.size() == kPoints; });
}

// Takes a copy, so the caller's order stays as it is. Needs at least one value; with 41 rounds it
// returns element 20, the middle one.
qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    LegacyTest::DocumentOptions options;
    options.displayClass = "CPvsTDisplay";
    options.scanClass = "CPvsTScans";
    options.activeEntries = kChannels;
    options.trendPoints = kPoints;
    const QString path = dir.filePath(QStringLiteral("trend.rga"));
    {
        // The scope closes the file, writing out anything still buffered, before the first read.
        QFile file(path);
        const QByteArray bytes = LegacyTest::documentStream(options).bytes;
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 2;
    }
    const QByteArray localPath = QFile::encodeName(path);
    // An untimed read that checks the content once; the timed rounds below check only that
    // ReadFile reports success.
    if (documentRead(localPath) < 0 || !trendComplete()) {
        std::fprintf(stderr, "the document was not read whole: %s\n", MFC::GetLastError());
        return 2;
    }

    std::vector<qint64> plain;
    std::vector<qint64> document;
    for (int i = 0; i < kRounds; ++i) {
        plain.push_back(plainRead(path));
        document.push_back(documentRead(localPath));
    }
    // A failed read was stored as -1, so the smallest value of both lists reveals it before it
    // could lower a median.
    if (std::min(*std::min_element(plain.cbegin(), plain.cend()),
                 *std::min_element(document.cbegin(), document.cend()))
        < 0) {
        std::fprintf(stderr, "a read failed\n");
        return 2;
    }
    const double plainMs = median(plain) / 1e6;
    const double documentMs = median(document) / 1e6;
    const double ratio = documentMs / plainMs;
    std::printf("file size: %lld bytes (%d points x %d channels)\n",
                static_cast<long long>(QFile(path).size()), kPoints, kChannels);
    std::printf("plain read and float sum (median of %d): %.3f ms\n", kRounds, plainMs);
    std::printf("MFC::ReadFile (median of %d): %.3f ms\n", kRounds, documentMs);
    std::printf("ratio: %.2f (limit 3.00)\n", ratio);
    // A ratio of exactly 3.0 still passes. Status 1 means too slow, 2 that the setup or a read
    // failed: 2 ms plain against 5 ms for the document gives 2.5 and status 0.
    return ratio <= 3.0 ? 0 : 1;
}
