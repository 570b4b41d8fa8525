// Writes the default alarm sound: two short rising beeps, 16-bit mono PCM.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace {
// Writes the lowest bytes of value, least significant first, as RIFF needs whatever the host's
// byte order: 22050 (0x5622) in four bytes comes out as 22 56 00 00 hex.
void put(std::ofstream &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xff));
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const int rate = 22050;
    std::vector<std::int16_t> samples;
    auto tone = [&](double frequency, double seconds) {
        const int count = int(rate * seconds);
        for (int i = 0; i < count; ++i) {
            // Short fades keep the edges from clicking.
            const double edge = std::min({1.0, i / 200.0, (count - i) / 200.0});
            const double value = std::sin(2.0 * std::numbers::pi * frequency * i / rate);
            // edge lies between 0 and 1 and the sine between -1 and 1, so the peak of 14000 fits a
            // 16-bit sample and the cast cannot overflow.
            samples.push_back(std::int16_t(value * edge * 14000.0));
        }
    };
    auto silence = [&](double seconds) { samples.resize(samples.size() + size_t(rate * seconds)); };
    tone(880.0, 0.18);
    silence(0.07);
    tone(1175.0, 0.18);
    silence(0.3);

    const std::filesystem::path path(argv[1]);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 gives 36.
    put(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2); // PCM
    put(out, 1, 2); // mono
    put(out, rate, 4);
    // Bytes per second, 44100, then bytes per sample frame and bits per sample; the three must
    // agree with the rate and sample type.
    put(out, rate * 2, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, dataBytes, 4);
    for (std::int16_t s : samples)
        put(out, std::uint16_t(s), 2);
    return out ? 0 : 1;
}
