// A bounded fuzz run for CTest: the writer's streams, their cuts and seeded
// mutations of them go through the fuzz target, built with the sanitizers,
// which end the run on the first fault. Arguments:
//   [mutations] [first mutation]   the streams and cuts when first is 0, then
//                                  the mutations from first on; one mutation is
//                                  replayed by giving its number and a count of 1
//   --part K/N [mutations]         of the whole run (the streams and cuts, then
//                                  mutations 0 .. mutations - 1), every Nth input
//                                  from the Kth: N such parts read it all, each
//                                  an equal share of the work

#include "LegacyWriter.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A part of the run: every `parts`th input from the `part`th.
struct Share
{
    long part = 0;
    long parts = 1;
    bool takes(long input) const { return input % parts == part; }
};

// "K/N" with 0 <= K < N.
bool parseShare(const char *text, Share &share)
{
    char *end = nullptr;
    share.part = std::strtol(text, &end, 10);
    if (end == text || *end != '/')
        return false;
    const char *rest = end + 1;
    share.parts = std::strtol(rest, &end, 10);
    return end != rest && *end == '\0' && share.parts > 0 && share.part >= 0
        && share.part < share.parts;
}
} // namespace

int main(int argc, char **argv)
{
    Share share;
    long mutations = 3000;
    long first = 0;
    if (argc > 1 && std::strcmp(argv[1], "--part") == 0) {
        if (argc < 3 || !parseShare(argv[2], share)) {
            std::fprintf(stderr, "usage: %s --part K/N [mutations]\n", argv[0]);
            return 2;
        }
        if (argc > 3)
            mutations = std::strtol(argv[3], nullptr, 10);
    } else {
        if (argc > 1)
            mutations = std::strtol(argv[1], nullptr, 10);
        if (argc > 2)
            first = std::strtol(argv[2], nullptr, 10);
    }
    // Every damaged document logs its failure; the run wants faults only.
    QLoggingCategory::setFilterRules(QStringLiteral("tessel.warning=false"));
    const QList<QByteArray> pool = seeds();
    long input = 0;
    long streamsRead = 0;
    long mutated = 0;
    const auto runShare = [&](const QByteArray &b) {
        if (share.takes(input++)) {
            run(b);
            ++streamsRead;
        }
    };
    if (first == 0) {
        for (const QByteArray &seed : pool) {
            runShare(seed);
            for (qsizetype cut = 0; cut < seed.size(); cut += 7)
                runShare(seed.left(cut));
        }
    }
    for (long i = first; i < first + mutations; ++i) {
        if (!share.takes(input++))
            continue;
        // Each mutation has its own seed, so that it can be replayed alone.
        std::mt19937 rng(std::uint32_t(0x7E55E1u + i));
        run(mutate(pool, rng));
        ++mutated;
    }
    std::printf("legacy fuzz driver, part %ld of %ld: %ld streams or cuts of the %zu streams and "
                "%ld mutations read without fault\n",
                share.part, share.parts, streamsRead, size_t(pool.size()), mutated);
    return 0;
}
