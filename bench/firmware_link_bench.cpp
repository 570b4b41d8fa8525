// Program and verify of a 256 KiB image against an in-process bootloader
// that answers at once, set against the floor: the same request bytes
// written and their replies read directly on the same kind of link. In the
// timed rounds neither side's bootloader records what it is sent; the
// requests to replay are recorded once beforehand. Prints both
// times and their ratio (the bootloader's 500 ms switch-over is left out).
// Per packet the jobs also build the packet, a status text, a progress value
// and two debug lines, which the floor does not: the target is at most 5.

#include "common/BootloaderPeer.h"
#include "servicetools/FwComm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr int ImageSize = 256 * 1024;
constexpr int Rounds = 61;

FwPortProvider scriptedPorts(BootloaderScript *script)
{
    FwPortProvider ports;
    ports.list = [] { return QList<FwPortInfo> {{QStringLiteral("ttyUSB0"), {}, {}, {}, {}}}; };
    ports.open = [script](const QString &) -> QIODevice * { return new BootloaderDevice(script); };
    return ports;
}

template<class Job> qint64 runJob(const QByteArray &image, BootloaderScript &script)
{
    Job job;
    job.setPortName(QStringLiteral("ttyUSB0"));
    job.setPortProvider(scriptedPorts(&script));
    job.setBootloaderWait(0);
    job.setJob(0x1000, image, ImageSize, QByteArray(16, 'h'));
    bool failed = false;
    QObject::connect(&job, &FwComm::error, [&failed](const QString &text) {
        std::fprintf(stderr, "job failed: %s\n", qPrintable(text));
        failed = true;
    });
    QElapsedTimer timer;
    timer.start();
    job.work();
    const qint64 ns = timer.nsecsElapsed();
    return failed ? -1 : ns;
}

// The same packets, each followed by reading its whole reply.
qint64 replay(const QList<BootloaderScript::Request> &requests)
{
    BootloaderScript script;
    script.recording = false;
    QElapsedTimer timer;
    timer.start();
    BootloaderDevice device(&script);
    for (const auto &request : requests) {
        device.write(request.packet);
        if (request.command == 0)
            continue;
        QByteArray reply = device.read(2);
        const quint16 length = qFromBigEndian<quint16>(reply.constData());
        reply += device.read(length - 2);
        if (reply.size() != length)
            return -1;
    }
    return timer.nsecsElapsed();
}

double median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Keep the jobs' debug lines out of the measurement.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    QByteArray image(ImageSize, '\0');
    for (int i = 0; i < ImageSize; ++i)
        image[i] = char((i * 31) % 255);

    QList<BootloaderScript::Request> requests;
    {
        BootloaderScript programScript, verifyScript;
        if (runJob<ProgramFirmware>(image, programScript) < 0
            || runJob<VerifyFirmware>(image, verifyScript) < 0)
            return 1;
        requests = programScript.requests + verifyScript.requests;
    }
    const int roundTrips = int(requests.size());

    std::vector<qint64> jobTimes, directTimes, ratiosPerMille;
    qint64 bestJob = std::numeric_limits<qint64>::max();
    qint64 bestDirect = std::numeric_limits<qint64>::max();
    for (int round = 0; round < Rounds; ++round) {
        BootloaderScript programScript, verifyScript;
        programScript.recording = false;
        verifyScript.recording = false;
        const qint64 program = runJob<ProgramFirmware>(image, programScript);
        const qint64 verify = runJob<VerifyFirmware>(image, verifyScript);
        if (program < 0 || verify < 0)
            return 1;
        const qint64 direct = replay(requests);
        if (direct < 0) {
            std::fprintf(stderr, "replay failed\n");
            return 1;
        }
        if (round == 0)
            continue; // warm-up
        jobTimes.push_back(program + verify);
        directTimes.push_back(direct);
        // Each round's pair ran back to back, so its ratio is the least
        // disturbed by other load on the machine.
        ratiosPerMille.push_back((program + verify) * 1000 / direct);
        bestJob = std::min(bestJob, program + verify);
        bestDirect = std::min(bestDirect, direct);
    }
    const double job = median(jobTimes) / 1e6;
    const double direct = median(directTimes) / 1e6;
    const double ratio = median(ratiosPerMille) / 1000;
    std::printf("firmware program+verify of %d KiB: %d round trips; median jobs %.2f ms, direct "
                "%.2f ms; best %.2f / %.2f ms; median ratio per round %.2f (target <= 5)\n",
                ImageSize / 1024, roundTrips, job, direct, bestJob / 1e6, bestDirect / 1e6, ratio);
    return ratio <= 5.0 ? 0 : 2;
}
