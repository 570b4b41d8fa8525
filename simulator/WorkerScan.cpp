#include "ReferenceSpectrum.h"
#include "SimulatorWait.h"
#include "Worker.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

namespace sim {

namespace {

enum class Series { Z20, V00 };

const QString kTriggerEnable = QStringLiteral("TRIGger:SCAN:ENable");
const QString kSoftEnable = QStringLiteral("TRIGger:SOFTware:ENable");
const QString kSoftState = QStringLiteral("TRIGger:SOFTware:STATE");
const QString kSoftFired = QStringLiteral("TRIGger:SOFTware:FIRED");

// The wait before a value: the integer part of a squared quotient.
qint64 squaredDelay(double numerator, double denominator)
{
    const double quotient = numerator / denominator;
    return clampedDelay(std::trunc(quotient * quotient));
}

} // namespace

// One running scan of a session: its points in mass order, then the
// total-pressure value, each after its wait. Driven by a timer, so that a scan
// never runs inside another handler's wait and two scans never interleave.
// Each value is due at its own time counted from the scan's start, as the
// instrument's clock paces it: a wake-up that comes late, on a busy machine,
// sends what has fallen due at once instead of pushing every later value back.
class ScanRun : public QObject
{
public:
    struct Plan
    {
        Series series = Series::Z20;
        bool analog = true;
        qint64 initial = 0;
        qint64 final = 0;
        qint64 count = 0;
        double step = 0.1;
        double sensitivity = 0;
        double gain = 1;
        qint64 delayMs = 0;
        QByteArray totalBytes;
    };

    ScanRun(Worker *worker, const Plan &plan, const ReferenceSpectrum &spectrum)
        : QObject(worker)
        , m_worker(worker)
        , m_plan(plan)
        , m_spectrum(spectrum)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_mass = double(plan.initial);
    }

    void start()
    {
        m_clock.start();
        if (m_plan.delayMs <= 0)
            QTimer::singleShot(0, this, [this] { runWithoutWaits(); });
        else
            step();
    }

    // Ends the scan at once: nothing more is written.
    void stop()
    {
        m_done = true;
        m_timer.stop();
        if (m_worker->m_scan == this)
            m_worker->m_scan = nullptr;
        deleteLater();
    }

private:
    qint64 pointDelay() const { return m_plan.analog ? m_plan.delayMs : 5 * m_plan.delayMs; }

    // When value `index` is due, in nanoseconds of the scan's clock: each
    // point one point delay after the one before, the total-pressure value
    // (index `count`) one scan delay after the last point.
    qint64 dueNs(qint64 index) const
    {
        const qint64 points = qMin(index + 1, m_plan.count);
        qint64 ms = points * pointDelay();
        if (index >= m_plan.count)
            ms += m_plan.delayMs;
        return m_originNs + ms * 1000000;
    }

    // With no wait between values the scan writes in batches and hands the
    // event loop a turn between them, so that other sessions are served.
    void runWithoutWaits()
    {
        QElapsedTimer batch;
        batch.start();
        while (batch.elapsed() < 5) {
            if (holdBack()) {
                QTimer::singleShot(1, this, [this] { runWithoutWaits(); });
                return;
            }
            if (!writeNext())
                return;
        }
        QTimer::singleShot(0, this, [this] { runWithoutWaits(); });
    }

    // A client that does not read holds the scan back, rather than the
    // unsent data piling up in the simulator's memory. A scan asked to end
    // still ends at once.
    bool holdBack() const
    {
        if (m_worker->m_stopRequested || m_worker->m_ended)
            return false;
        const QTcpSocket *socket = m_worker->m_socket;
        return socket && socket->bytesToWrite() > kMaxUnsentBytes;
    }

    // Writes every value that has fallen due, then sleeps until the next
    // one. A long catch-up hands the event loop a turn every few
    // milliseconds, so that other sessions and the stop are served.
    void step()
    {
        QElapsedTimer batch;
        batch.start();
        for (;;) {
            if (holdBack()) {
                m_heldBack = true;
                m_timer.start(1);
                return;
            }
            const qint64 now = m_clock.nsecsElapsed();
            if (m_heldBack) {
                // A client that did not read is not a late clock: the scan
                // goes on from the moment it may write again.
                m_heldBack = false;
                m_originNs += qMax<qint64>(0, now - dueNs(m_index));
            }
            const qint64 early = dueNs(m_index) - now;
            if (early > 0) {
                m_timer.start(int((early + 999999) / 1000000));
                return;
            }
            if (!writeNext())
                return;
            if (batch.elapsed() >= 5) {
                m_timer.start(0);
                return;
            }
        }
    }

    // Writes the next value; false once the scan has ended.
    bool writeNext()
    {
        if (m_done)
            return false;
        if (m_worker->m_stopRequested || m_worker->m_ended) {
            stop();
            return false;
        }
        if (m_index < m_plan.count) {
            m_worker->write(m_worker->m_socket, m_plan.analog ? analogPoint() : histogramPoint());
            ++m_index;
            return true;
        }
        m_worker->write(m_worker->m_socket, m_plan.totalBytes);
        stop();
        return false;
    }

    QByteArray valueBytes(double current, bool withGain) const
    {
        if (m_plan.series == Series::V00)
            return int32Bytes(toInt32(current * (m_plan.sensitivity * 1e13)));
        double r = current;
        if (withGain && m_plan.gain > 1) {
            if (r > 1.1e-10)
                r = r * m_plan.gain;
            else if (r > 1e-11)
                r = r * ((r / 1e-9) * m_plan.gain);
        }
        return float32Bytes(float(r * (m_plan.sensitivity * 1e13)));
    }

    QByteArray analogPoint()
    {
        const qint64 initial = m_plan.initial;
        const qint64 span = 20 * (m_plan.final - initial);
        qint64 k = 0;
        if (m_plan.final != initial) {
            const double o
                = ((m_mass - double(initial)) / double(m_plan.final - initial)) * double(span);
            if (o > double(span))
                k = span;
            else if (o >= 0)
                k = qint64(o + 0.5);
        }
        m_mass += m_plan.step;
        return valueBytes(m_spectrum.valueAtIndex(20 * (initial - 1) + k), true);
    }

    QByteArray histogramPoint() const
    {
        return valueBytes(m_spectrum.valueAt(double(m_plan.initial + m_index)), false);
    }

    Worker *m_worker;
    Plan m_plan;
    const ReferenceSpectrum &m_spectrum;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_originNs = 0;
    bool m_heldBack = false;
    qint64 m_index = 0;
    double m_mass = 0;
    bool m_done = false;
};

void Worker::startScan(const QString &name, QIODevice *socket)
{
    Q_UNUSED(socket)
    m_stopRequested = false;
    // A scan command ends the running scan before its own scan starts.
    if (m_scan)
        m_scan->stop();
    if (value(kTriggerEnable) > 0) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        m_triggeredStarts.append(timer);
        connect(timer, &QTimer::timeout, this, [this, timer, name] {
            m_triggeredStarts.removeOne(timer);
            timer->deleteLater();
            if (value(kTriggerEnable) > 0 && !m_stopRequested && !m_ended)
                routeScan(name);
        });
        timer->start(int(m_profile.scaled(15000 + m_triggerDelayOffset)));
        m_triggerDelayOffset = qMin(m_triggerDelayOffset + 10000, kMaxWaitMs);
        return;
    }
    if (!m_immediateStart) {
        m_immediateStart = new QTimer(this);
        m_immediateStart->setSingleShot(true);
        connect(m_immediateStart, &QTimer::timeout, this, [this] {
            if (!m_ended)
                routeScan(m_immediateScanName);
        });
    }
    // A start still pending is replaced by this one.
    m_immediateScanName = name;
    m_immediateStart->start(0);
}

void Worker::routeScan(const QString &name)
{
    const bool v00 = name == QLatin1String("sc") || name == QLatin1String("hs");
    const bool z20
        = name == QLatin1String("SCAN:ANAlog") || name == QLatin1String("SCAN:HISTogram");
    if (!v00 && !z20)
        return;
    if (m_scan)
        m_scan->stop();

    ScanRun::Plan plan;
    plan.analog = name == QLatin1String("sc") || name == QLatin1String("SCAN:ANAlog");
    if (z20) {
        plan.series = Series::Z20;
        plan.initial = toInt32(value("SCAN:MASS:INITial"));
        plan.final = toInt32(value("SCAN:MASS:FINAL"));
        plan.step = 1 / qMax(10.0, value("SCAN:RESolution"));
        plan.count = plan.analog ? toInt32(value("SCAN:ANAlog:POINTS"))
                                 : qMax<qint64>(0, plan.final - plan.initial + 1);
        plan.sensitivity = z20Sensitivity();
        plan.gain = value("CEM:VOLT") > 0 ? value("CEM:STORED:GAIN") * 1000 : 1;
        plan.delayMs = squaredDelay(20, value("SCAN:RATE"));
        float total = float(value("PRESsure:SENSitivity:TOTAL") * 1e13 * 5e-6);
        if (plan.gain > 1)
            total = float(double(total) * plan.gain);
        plan.totalBytes = float32Bytes(total);
    } else {
        plan.series = Series::V00;
        plan.initial = toInt32(value("mi"));
        plan.final = toInt32(value("mf"));
        plan.step = 1 / qMax(10.0, value("sa"));
        plan.count
            = plan.analog ? toInt32(value("ap")) : qMax<qint64>(0, plan.final - plan.initial + 1);
        plan.sensitivity = value("sp");
        plan.delayMs = squaredDelay(16, value("nf") + 1);
        qint32 total = toInt32(value("st") * 1e13 * 5e-6);
        if (toInt32(value("hv")) > 0 && m_profile.v00Model)
            total = 0;
        plan.totalBytes = int32Bytes(total);
    }
    m_scan = new ScanRun(this, plan, *m_profile.spectrum);
    m_scan->start();
}

double Worker::z20Sensitivity() const
{
    if (!m_profile.cisMode)
        return value("PRESsure:SENSitivity:PARTIAL");
    const qint64 slot = qint64(toInt32(value("CIS:PARAMeter:5"))) + 1;
    return 0.001 * value(QStringLiteral("CIS:PARAMeter:%1").arg(slot));
}

void Worker::handleReading(const QString &name, int mass, QIODevice *socket)
{
    if (name == QLatin1String("mr"))
        readSingleV00(mass, socket);
    else if (name == QLatin1String("SCAN:SINGLE"))
        readSingleZ20(mass, socket);
}

void Worker::readSingleZ20(int mass, QIODevice *socket)
{
    const double current = m_profile.spectrum->valueAt(double(mass));
    float x = float(z20Sensitivity() * current * 1e13);
    const int k = nextRandom() % 100;
    float d = float(double(float(k) * x) / 10000);
    if (nextRandom() & 1)
        d = -d;
    x = x + d;
    writeLater(squaredDelay(20, value("SCAN:RATE")), socket, float32Bytes(x));
}

void Worker::readSingleV00(int mass, QIODevice *socket)
{
    const double current = m_profile.spectrum->valueAt(double(mass));
    const qint64 x = toInt32(current * value("sp") * 1e13);
    const qint64 k = nextRandom() % 100;
    qint64 d = qint64(double(k * x) / 10000);
    if (nextRandom() & 1)
        d = -d;
    const qint32 reading = toInt32(double(x + d));
    writeLater(squaredDelay(32, value("nf") + 1), socket, int32Bytes(reading));
}

void Worker::softwareTrigger(const QString &name, int argument)
{
    const int state = toInt32(value(kSoftState));
    if (name == kSoftEnable) {
        if (argument == 0) {
            m_values.insert(kSoftState, 0);
            m_values.insert(kSoftFired, 0);
            cancelArming();
        } else if (argument == 1) {
            m_values.insert(kSoftState, 1);
        }
    } else if (name == QLatin1String("TRIGger:SOFTware:ARM")) {
        if (state == 1) {
            m_values.insert(kSoftState, 2);
            auto *timer = new QTimer(this);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            m_armingTimers.append(timer);
            connect(timer, &QTimer::timeout, this, [this, timer] {
                m_armingTimers.removeOne(timer);
                timer->deleteLater();
                onArmingTimeout();
            });
            timer->start(int(m_profile.scaled(15000)));
        } else if (state == 2 || state == 3) {
            m_values.insert(kSoftState, 4);
        }
    } else if (name == QLatin1String("TRIGger:SOFTware:RESET")) {
        if (state >= 2 && state <= 4)
            m_values.insert(kSoftState, toInt32(value(kSoftEnable)) == 1 ? 1 : 0);
        m_values.insert(kSoftFired, 0);
        cancelArming();
    }
}

void Worker::onArmingTimeout()
{
    if (toInt32(value(kSoftState)) == 2) {
        m_values.insert(kSoftState, 3);
        m_values.insert(kSoftFired, 1);
    }
}

void Worker::cancelArming()
{
    qDeleteAll(m_armingTimers);
    m_armingTimers.clear();
}

QByteArray Worker::tuneResults() const
{
    // Only numbers make entries: the results stay valid JSON whatever the table holds.
    static const QRegularExpression number(QStringLiteral("^\\s*-?\\d+(\\.\\d+)?\\s*$"));
    QString table = QString::fromLatin1(m_texts.value(QStringLiteral("QMF:TUNE:TABLE")));
    table.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    QStringList entries;
    for (const QString &part : table.split(QLatin1Char(','))) {
        if (!number.match(part).hasMatch())
            continue;
        nextRandom();
        const double position = double(nextRandom() % 100) / 10000;
        const double width = double(nextRandom() % 100) / 10000 + 0.5;
        entries << QStringLiteral("{%1}").arg(
            QStringLiteral("\"mass\":%1").arg(part)
            + QStringLiteral(",\"position\":%1").arg(position, 0, 'g', 6)
            + QStringLiteral(",\"width\":%1").arg(width, 0, 'g', 6));
    }
    return QStringLiteral("{\"results\":[%1]}").arg(entries.join(QLatin1Char(','))).toLatin1();
}

void Worker::stopScans()
{
    if (m_scan)
        m_scan->stop();
    if (m_immediateStart)
        m_immediateStart->stop();
    qDeleteAll(m_triggeredStarts);
    m_triggeredStarts.clear();
    cancelArming();
}

} // namespace sim
