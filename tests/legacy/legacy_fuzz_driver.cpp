// A bounded fuzz run for CTest: the writer's streams and seeded mutations of
// them go through the fuzz target, built with the sanitizers, which end the
// run on the first fault. Arguments: [iterations] [first iteration]; one
// iteration can be replayed by giving its number and a count of 1.

#include "LegacyWriter.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {
QList<QByteArray> seeds()
{
    using namespace LegacyTest;
    QList<QByteArray> list;
    const SampleStream sample = sampleStream();
    list << sample.bytes;
    StreamWriter head;
    head.beginObject("CHead");
    head.fields(headImage());
    list << head.bytes;
    StreamWriter units = head;
    units.beginObject("CUnits");
    units.fields(unitsImage(2));
    list << units.bytes;
    StreamWriter analog = units;
    analog.beginObject("CAnalogData");
    analog.fields(analogImage(7, 4, 4, 2));
    analog.beginObject("CAnalogData");
    analog.fields(analogImage(1, 2, 0, 0));
    list << analog.bytes;
    StreamWriter dummy;
    dummy.beginObject("CRGADummyHead");
    dummy.fields(dummyHeadImage());
    dummy.beginObject("CUnits");
    dummy.fields(unitsImage(2));
    list << dummy.bytes;
    list << recordsStream().bytes;
    // A trend and a leak-test display holding points.
    StreamWriter trend;
    trend.beginObject("CHead");
    trend.fields(headImage());
    trend.beginObject("CUnits");
    trend.fields(unitsImage(2));
    trend.beginObject("CTable");
    trend.fields(tableImage(4, 2));
    trend.beginObject("CLeakData");
    trend.fields(leakImage(4, 2));
    trend.beginObject("CPvsTDisplay");
    trend.fields({ref("config", 6), i32("n", 3)});
    for (int i = 0; i < 9; ++i)
        trend.fields({f32("value", float(i))});
    trend.fields(displayPart());
    trend.beginObject("CLeakDisplay");
    trend.fields({ref("config", 8), i32("n", 2), f32("v", 1.0f), f32("v", 2.0f)});
    trend.fields(displayPart());
    list << trend.bytes;
    DocumentOptions split;
    split.displayClass = "CSplitDisplay";
    split.scanClass = "CSplitScan";
    split.graphTypes[0] = 3;
    split.graphTypes[1] = 0;
    list << documentStream().bytes << documentStream(split).bytes;
    DocumentOptions leak;
    leak.displayClass = "CLeakDisplay";
    leak.scanClass = "CLeakScans";
    leak.graphTypes[0] = 4;
    list << documentStream(leak).bytes;
    return list;
}

void putLittle(QByteArray &b, qsizetype at, quint32 value, int width)
{
    for (int i = 0; i < width && at + i < b.size(); ++i)
        b[at + i] = char((value >> (8 * i)) & 0xFF);
}

QByteArray mutate(const QList<QByteArray> &pool, std::mt19937 &rng)
{
    static const quint32 interesting[] = {0,      1,      2,          3,          4,          9,
                                          10,     0x3F,   0x40,       0x7F,       0x80,       0xFE,
                                          0xFF,   0x7FFE, 0x7FFF,     0x8000,     0x8001,     0x8003,
                                          0xFFFE, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0x80000005, 0xFFFFFFFF};
    auto pick = [&rng](quint64 n) { return n == 0 ? 0 : quint64(rng() % n); };
    QByteArray b = pool[qsizetype(pick(quint64(pool.size())))];
    const int rounds = 1 + int(pick(6));
    for (int r = 0; r < rounds; ++r) {
        const qsizetype at = qsizetype(pick(quint64(b.size()) + 1));
        switch (pick(8)) {
        case 0: // flip a bit
            if (at < b.size())
                b[at] = char(b[at] ^ (1 << pick(8)));
            break;
        case 1: // an interesting byte
            if (at < b.size())
                b[at] = char(interesting[pick(std::size(interesting))]);
            break;
        case 2: // an interesting word or double word
            putLittle(b, at, interesting[pick(std::size(interesting))], pick(2) ? 2 : 4);
            break;
        case 3: // cut the end
            b.truncate(at);
            break;
        case 4: { // remove a range
            const qsizetype n = qsizetype(pick(64));
            b.remove(at, n);
            break;
        }
        case 5: { // repeat a range
            const qsizetype n = qsizetype(pick(128));
            b.insert(at, b.mid(at, n));
            break;
        }
        case 6: { // random bytes
            QByteArray noise;
            const int n = 1 + int(pick(16));
            for (int i = 0; i < n; ++i)
                noise.append(char(rng()));
            b.insert(at, noise);
            break;
        }
        default: { // splice in a piece of another stream
            const QByteArray &other = pool[qsizetype(pick(quint64(pool.size())))];
            const qsizetype from = qsizetype(pick(quint64(other.size())));
            b.insert(at, other.mid(from, qsizetype(pick(256))));
            break;
        }
        }
    }
    return b;
}

void run(const QByteArray &b)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
}
} // namespace

int main(int argc, char **argv)
{
    const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    const long first = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    // Every damaged document logs its failure; the run wants faults only.
    QLoggingCategory::setFilterRules(QStringLiteral("tessel.warning=false"));
    const QList<QByteArray> pool = seeds();
    if (first == 0) {
        for (const QByteArray &seed : pool) {
            run(seed);
            for (qsizetype cut = 0; cut < seed.size(); cut += 7)
                run(seed.left(cut));
        }
    }
    for (long i = first; i < first + iterations; ++i) {
        // Each iteration has its own seed, so that it can be replayed alone.
        std::mt19937 rng(std::uint32_t(0x7E55E1u + i));
        run(mutate(pool, rng));
    }
    std::printf("legacy fuzz driver: %zu seeds and %ld mutations read without fault\n",
                size_t(pool.size()), iterations);
    return 0;
}
