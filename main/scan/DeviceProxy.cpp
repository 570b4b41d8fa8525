/*
 * Puts one set of calls over whichever drivers DeviceManager has created for the link: the RGA,
 * the HYV analyzer and the QRN adapter. Getters answer at once from the driver's cached parameters
 * or its limits, with a fixed fallback when the driver is absent. The req methods and the setters
 * hand commands to the driver and do not wait for a reply, so a getter called straight after a
 * setter can still return the old value. Turning the CEM or the filament off is the exception: the
 * command is followed by a timed poll of the cached value, and a callback marks the end. Drivers
 * come and go with the link, so the driver pointer is looked up again on use and must not be kept.
 */
#include "scan/DeviceProxy.h"

#include "foundation/SharedHelpers.h"
#include "foundation/ValueTexts.h"
#include "hyv/HyvDevice.h"
#include "hyv/HyvParams.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/QrnParams.h"
#include "instrument/RgaParams.h"
#include "instrument/RgaV00Params.h"
#include "instrument/RgaZ20.h"
#include "instrument/RgaZ20Params.h"
#include "scan/PollingWait.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Fallback of the integer getters whose real values may be zero or negative, so that neither 0 nor
// -1 can be taken for "no driver".
constexpr int kIntUnset = std::numeric_limits<int>::min();
// The same number as kIntUnset, held as a double, so both kinds of limit can be tested against one
// value.
constexpr double kDoubleUnset = double(std::numeric_limits<int>::min());
// Marks an argument that its caller leaves unset: setRfDcTuning() and the overpressure thresholds
// send nothing for it. Some Z20 getters return the same number when they have no value, so their
// result can be told apart from a real 0.
constexpr double kUnsetMarker = -1000.0;

// Relative comparison to about twelve digits: the difference may be at most 1e-12 of the smaller
// magnitude. If one side is 0 that allowance is 0 as well, so 0 and 1e-13 count as different;
// setIoLimits() adds 1.0 to both sides for this reason.
bool fuzzyEqual(double a, double b)
{
    return std::fabs(a - b) * 1000000000000.0 <= std::min(std::fabs(a), std::fabs(b));
}

} // namespace

// Timers and waits are children of this object and are deleted with it. The timers are single
// shot, so a repeated poll has to start its timer again for each round. The last two connections
// listen to this object's own inherited signals and turn the general connected and disconnected
// into one signal per kind of instrument.
DeviceProxy::DeviceProxy(QObject *parent)
    : DeviceManager(parent)
    , m_idleTimer(new QTimer(this))
    , m_hwTriggerPollTimer(new QTimer(this))
    , m_hwTriggerTimeoutTimer(new QTimer(this))
    , m_scriptReplyTimer(new QTimer(this))
    , m_cemWait(new PollingWait(this))
    , m_cemOffWait(new PollingWait(this))
    , m_filamentOffWait(new PollingWait(this))
    , m_stopDrainTimer(new QTimer(this))
{
    m_rgaMode = 0;
    m_idleTimer->setSingleShot(true);
    // A script's pause is timed to the millisecond, not to the coarse 5 %.
    m_idleTimer->setTimerType(Qt::PreciseTimer);
    m_hwTriggerPollTimer->setSingleShot(true);
    // The interval is fixed here for each poll; the other timers get theirs when they are started.
    m_hwTriggerPollTimer->setInterval(250);
    m_hwTriggerTimeoutTimer->setSingleShot(true);
    m_stopDrainTimer->setSingleShot(true);
    m_scriptReplyTimer->setSingleShot(true);
    // Precise: a coarse timer could end the wait before the link's time-out.
    m_scriptReplyTimer->setTimerType(Qt::PreciseTimer);
    connect(m_scriptReplyTimer, &QTimer::timeout, this, &DeviceProxy::onScriptReplyTimeout);
    // A script line the driver refuses is never answered: the refusal ends its wait.
    connect(this, &DeviceManager::error, this, &DeviceProxy::onScriptLineRefused);
    connect(m_idleTimer, &QTimer::timeout, this, &DeviceProxy::onRgaIdleTimerTimeout);
    connect(m_hwTriggerPollTimer, &QTimer::timeout, this, &DeviceProxy::onHwTriggerPollTimeout);
    connect(m_hwTriggerTimeoutTimer, &QTimer::timeout, this, &DeviceProxy::onHwTriggerExpired);
    connect(m_stopDrainTimer, &QTimer::timeout, this, &DeviceProxy::onStopDrainPass);
    connect(this, &DeviceManager::connected, this, &DeviceProxy::classifyConnected);
    connect(this, &DeviceManager::disconnected, this, &DeviceProxy::classifyDisconnected);
}

// The waits are cancelled here, while the object is still a complete DeviceProxy: their passes
// capture this and call its methods, whereas the wait objects themselves are deleted only later,
// by the QObject base destructor.
DeviceProxy::~DeviceProxy()
{
    m_cemWait->cancel();
    m_cemOffWait->cancel();
    m_filamentOffWait->cancel();
    m_hwControlCmds.clear();
    m_waitingReplyCmd.clear();
}

RgaParams *DeviceProxy::params() const
{
    return m_rga ? m_rga->params() : nullptr;
}

int DeviceProxy::scaled(int milliseconds) const
{
    return int(milliseconds * m_timeScale);
}

// ---------------------------------------------------------------- identity

int DeviceProxy::rgaSeries() const
{
    if (!m_rga)
        return SW::RgaSeries_None;
    const int type = m_rga->rtti();
    // A driver that reports another type counts as no series, so sendRgaQuery() sends nothing to
    // it even though m_rga is set.
    return type == SW::RgaSeries_V00 || type == SW::RgaSeries_Z20 ? type : SW::RgaSeries_None;
}

QString DeviceProxy::rgaId() const
{
    RgaParams *p = params();
    return p ? p->id() : QString();
}

// Derived from the cached ID on each call, so it follows the ID and is only as good as what has
// been read so far.
QString DeviceProxy::rgaModel() const
{
    return m_rga ? rgaModelFromId(rgaId()) : QString();
}

// Decides which command table, and so which ranges, setStoredEmissionCurrent() and setPeakShift()
// use. It rests on the cached ID, which must be known before those are called.
bool DeviceProxy::isCis() const
{
    return m_rga && isCisId(rgaId());
}

RgaParams *DeviceProxy::rgaParams() const
{
    return params();
}

// Without a driver the range ends at mass 100, so callers still get a usable positive limit.
int DeviceProxy::maxMass() const
{
    return m_rga ? m_rga->maxMass() : 100;
}

// Goes through hyvDriver() and not m_hyv, which is a plain Device pointer and may hold another
// driver in the analyzer's place.
HyvParams *DeviceProxy::hyvParams() const
{
    HyvDevice *hyv = hyvDriver();
    return hyv ? hyv->params() : nullptr;
}

QString DeviceProxy::hyvId() const
{
    HyvParams *p = hyvParams();
    return p ? p->id() : QString();
}

QString DeviceProxy::hyvModel() const
{
    return hyvDriver() ? hyvModelFromId(hyvId()) : QString();
}

int DeviceProxy::hyvModelType() const
{
    HyvDevice *hyv = hyvDriver();
    // 10 is what callers see while there is no HYV driver; it does not come from a driver's
    // family().
    return hyv ? hyv->family() : 10;
}

bool DeviceProxy::isHyvFullStatusPending() const
{
    HyvDevice *hyv = hyvDriver();
    return hyv && hyv->isFullStatusPending();
}

QString DeviceProxy::qrnDeviceName() const
{
    return m_qrn && m_qrn->params() ? m_qrn->params()->deviceName() : QString();
}

QString DeviceProxy::qrnPassword() const
{
    return m_qrn && m_qrn->params() ? m_qrn->params()->password() : QString();
}

QString DeviceProxy::qrnUsername() const
{
    return m_qrn && m_qrn->params() ? m_qrn->params()->username() : QString();
}

// Order matters. A QRN link is recognised by its kind or by its ID, and is tested first. An
// analyzer needs both the kind and the ID to match. The RGA is tested by ID alone, so on a link of
// kind HYV an ID starting with KVB_HYV gives hyvConnected, and a later one starting with KVBMSQ,
// from the built-in RGA, gives rgaConnected. An ID that fits no branch gives no signal.
void DeviceProxy::classifyConnected(QString id)
{
    if (m_deviceKind == SW::CommDevice_QRN || id.startsWith(QLatin1String("KVB_QRN")))
        emit qrnConnected(id);
    else if (m_deviceKind == SW::CommDevice_HYV && id.startsWith(QLatin1String("KVB_HYV")))
        emit hyvConnected(id);
    else if (id.startsWith(QLatin1String("KVBMSQ")) || id.startsWith(QLatin1String("KVBCSQ")))
        emit rgaConnected(id);
}

void DeviceProxy::classifyDisconnected(SW::CommDevice kind)
{
    switch (kind) {
    case SW::CommDevice_QRN:
        emit qrnDisconnected();
        break;
    case SW::CommDevice_RGA:
        emit rgaDisconnected();
        break;
    case SW::CommDevice_HYV:
        emit hyvDisconnected();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- cached RGA values

int DeviceProxy::activeMinCemVoltage() const
{
    if (!params()) {
        qWarning() << "Request of active min CEM voltage when RGA not available";
        return std::numeric_limits<int>::max();
    }
    return isZ20() ? 1 : 10;
}

// Lowest emission current that counts as the filament being on. turnOffFilamentAndWait() holds the
// same two numbers itself, so a change here must be made there too.
double DeviceProxy::activeMinEmissionCurrent() const
{
    if (!params()) {
        qWarning() << "Request of active min EEC when RGA not available";
        return double(std::numeric_limits<int>::max());
    }
    return isZ20() ? 0.01 : 0.02;
}

// The fallback without an RGA differs from getter to getter: -1 here, 0 for the CEM voltage,
// kIntUnset for the single mass reading, -1000000.0 for the total pressure. Callers must test for
// the value of the getter they use.
int DeviceProxy::calibrationEnabled() const
{
    RgaParams *p = params();
    return p ? p->ceValue() : -1;
}

double DeviceProxy::calValue() const
{
    RgaParams *p = params();
    return p && isZ20() ? p->valueAsDouble("CAL:VALue", 0.0) : 0.0;
}

double DeviceProxy::cemStoredGain() const
{
    RgaParams *p = params();
    return p ? p->cemStoredGain() : 0.0;
}

int DeviceProxy::cemStoredMass() const
{
    RgaParams *p = params();
    const int mass = p ? p->cemStoredMass() : 28;
    // A stored mass below 1 is no mass, so 28 is used in its place, as it is without an RGA: a
    // cached 0 gives 28, a cached 44 stays 44.
    return mass < 1 ? 28 : mass;
}

int DeviceProxy::cemStoredVoltage() const
{
    RgaParams *p = params();
    return p ? p->cemStoredVoltage() : 0;
}

int DeviceProxy::cemVoltage() const
{
    RgaParams *p = params();
    return p ? p->cemVoltage() : 0;
}

// Judges by the cached voltage, not by a question to the instrument: with series Z20 a cached 1 is
// on, with V00 it is still off, since the limit there is 10.
bool DeviceProxy::isCemOn() const
{
    RgaParams *p = params();
    return p && p->cemVoltage() >= activeMinCemVoltage();
}

bool DeviceProxy::isCemInstalled() const
{
    RgaParams *p = params();
    return p && p->cemOption();
}

int DeviceProxy::cisIonizerMode() const
{
    RgaParams *p = params();
    return p ? p->cisParameter5() : -1;
}

double DeviceProxy::cisParameter(int index) const
{
    RgaParams *p = params();
    return p ? p->cisParameter(index) : 0.0;
}

double DeviceProxy::electronEmissionCurrent() const
{
    RgaParams *p = params();
    return p ? p->emissionCurrent() : -1.0;
}

int DeviceProxy::electronEnergy() const
{
    RgaParams *p = params();
    return p ? p->electronEnergy() : -1;
}

int DeviceProxy::focusPlateVoltage() const
{
    RgaParams *p = params();
    return p ? p->focusVoltage() : -1;
}

int DeviceProxy::ionEnergy() const
{
    RgaParams *p = params();
    return p ? p->ionEnergy() : -1;
}

int DeviceProxy::noiseFloor() const
{
    RgaParams *p = params();
    return p ? p->noiseFloor() : -1;
}

double DeviceProxy::scanRate() const
{
    RgaParams *p = params();
    return p ? p->scanRate() : -1.0;
}

int DeviceProxy::singleMass() const
{
    RgaParams *p = params();
    return p ? p->singleMassReading() : kIntUnset;
}

double DeviceProxy::totalPressure() const
{
    RgaParams *p = params();
    return p ? p->totalPressure() : -1000000.0;
}

double DeviceProxy::ppSensitivity() const
{
    RgaParams *p = params();
    return p ? p->ppSensitivity() : 0.0;
}

double DeviceProxy::tpSensitivity() const
{
    RgaParams *p = params();
    return p ? p->tpSensitivity() : 0.0;
}

double DeviceProxy::tpSensitivityOffset() const
{
    RgaParams *p = params();
    return p && isZ20() ? p->tpSensitivityOffset() : 0.0;
}

QString DeviceProxy::rgaDeviceName() const
{
    RgaParams *p = params();
    return p ? p->deviceName() : QString();
}

int DeviceProxy::rtdStatus() const
{
    RgaParams *p = params();
    return p && isZ20() ? p->rtdStatus() : 0;
}

// The cast yields null both for a missing RGA and for parameters of another series, so a single
// test of p covers the two cases.
int DeviceProxy::scanFilterEnabled() const
{
    auto *p = qobject_cast<RgaZ20Params *>(params());
    return p && isZ20() ? p->scanFilter() : kIntUnset;
}

double DeviceProxy::storedEmissionCurrent() const
{
    // -1000.0 is returned for another series and also for a Z20 whose stored current is not in the
    // cache yet.
    RgaParams *p = params();
    return p && isZ20() ? p->valueAsDouble("IONIZER:EMISsion:STORED", -1000.0) : -1000.0;
}

double DeviceProxy::tuneFwhmWidth() const
{
    auto *p = qobject_cast<RgaZ20Params *>(params());
    return p && isZ20() ? p->tuneFwhmWidth() : -1000.0;
}

double DeviceProxy::filamentOnEmissionCurrent() const
{
    return m_rga ? m_rga->filamentOnEmissionCurrent() : 0.0;
}

// Without an RGA the four references are left as they were, so the caller must set them before the
// call to be able to tell that nothing was read.
void DeviceProxy::getRfDcTuning(double &rfIntercept, double &rfSlope, double &dcIntercept,
                                double &dcSlope) const
{
    RgaParams *p = params();
    if (!p)
        return;
    rfIntercept = p->rfOffset();
    rfSlope = p->rfSlope();
    dcIntercept = p->dcOffset();
    dcSlope = p->dcSlope();
}

QByteArrayList DeviceProxy::calibrationCommands() const
{
    return m_rga ? m_rga->calibrationCommands() : QByteArrayList();
}

bool DeviceProxy::rgaReportsError() const
{
    RgaParams *p = params();
    if (auto *v00 = qobject_cast<RgaV00Params *>(p)) {
        const int status = v00->statusErrorByte();
        if (status == 0)
            return false;
        // A refused command alone is no instrument error.
        return !((status & 1) && (v00->rs232ErrorByte() & 1));
    }
    if (auto *z20 = qobject_cast<RgaZ20Params *>(p))
        return z20->globalStatus() != 0;
    // No parameters, or those of a series not handled above, count as an error. The waits below
    // therefore stop on them and do not run to their last pass.
    return true;
}

// ---------------------------------------------------------------- table limits

#define DEVICE_PROXY_LIMIT(type, name, driverOperation, unset)                                     \
    type DeviceProxy::name() const                                                                 \
    {                                                                                              \
        return m_rga ? m_rga->driverOperation() : unset;                                           \
    }

// Each line below makes one getter that asks the driver for a limit. The second name is the
// getter's, the third is the driver's and often differs: rfInterceptMin() calls rfOffsetMin(). The
// last argument is returned without a driver and must fit the type, kDoubleUnset for double and
// kIntUnset for int.
DEVICE_PROXY_LIMIT(double, electronEmissionCurrentMin, emissionCurrentMin, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, electronEmissionCurrentMax, emissionCurrentMax, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, electronEmissionCurrentDefault, emissionCurrentDefault, kDoubleUnset)
DEVICE_PROXY_LIMIT(int, electronEnergyMin, electronEnergyMin, kIntUnset)
DEVICE_PROXY_LIMIT(int, electronEnergyMax, electronEnergyMax, kIntUnset)
DEVICE_PROXY_LIMIT(int, electronEnergyDefault, electronEnergyDefault, kIntUnset)
DEVICE_PROXY_LIMIT(int, ionEnergyMin, ionEnergyMin, kIntUnset)
DEVICE_PROXY_LIMIT(int, ionEnergyMax, ionEnergyMax, kIntUnset)
DEVICE_PROXY_LIMIT(int, focusPlateVoltageMin, focusVoltageMin, kIntUnset)
DEVICE_PROXY_LIMIT(int, focusPlateVoltageMax, focusVoltageMax, kIntUnset)
DEVICE_PROXY_LIMIT(int, focusPlateVoltageDefault, focusVoltageDefault, kIntUnset)
DEVICE_PROXY_LIMIT(double, ppSensitivityMin, ppSensitivityMin, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, ppSensitivityMax, ppSensitivityMax, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, tpSensitivityMin, tpSensitivityMin, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, tpSensitivityMax, tpSensitivityMax, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, rfInterceptMin, rfOffsetMin, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, rfInterceptMax, rfOffsetMax, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, rfSlopeMin, rfSlopeMin, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, rfSlopeMax, rfSlopeMax, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, dcInterceptMin, dcOffsetMin, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, dcInterceptMax, dcOffsetMax, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, dcSlopeMin, dcSlopeMin, kDoubleUnset)
DEVICE_PROXY_LIMIT(double, dcSlopeMax, dcSlopeMax, kDoubleUnset)

#undef DEVICE_PROXY_LIMIT

// ---------------------------------------------------------------- queries

void DeviceProxy::sendZ20Query(const char *mnemonic)
{
    // Callers in this class use m_rga straight after isZ20() without testing it, so isZ20() must
    // be true only while an RGA driver exists.
    if (isZ20())
        m_rga->sendQueryCommand(mnemonic);
}

// Takes the same question in the words of both series, the short V00 command first and the Z20
// mnemonic second. Swapping the arguments would still compile, as both are plain text.
void DeviceProxy::sendRgaQuery(const char *v00, const char *z20)
{
    const int series = rgaSeries();
    if (series == SW::RgaSeries_V00)
        m_rga->sendQueryCommand(v00);
    else if (series == SW::RgaSeries_Z20)
        m_rga->sendQueryCommand(z20);
}

void DeviceProxy::reqRgaId()
{
    if (m_rga)
        m_rga->queryId();
}

void DeviceProxy::reqRgaStatus()
{
    if (m_rga)
        m_rga->queryStatus();
}

void DeviceProxy::reqRgaFullStatus()
{
    if (!m_rga)
        return;
    m_rga->requestFullStatus();
    if (isZ20())
        m_rga->queryStatus();
}

void DeviceProxy::reqTotalPressure()
{
    if (m_rga)
        m_rga->requestTotalPressure();
}

void DeviceProxy::reqCemVoltage()
{
    sendRgaQuery("hv", "CEM:VOLT");
}

void DeviceProxy::reqElectronEmissionCurrent()
{
    sendRgaQuery("fl", "IONIZER:EMISsion");
}

// Four separate queries, whose replies arrive one by one. Until the last is in, the cached
// settings can be a mixture of old and new.
void DeviceProxy::reqIonizerSettings()
{
    sendRgaQuery("ee", "IONIZER:ELECTRON:VOLT");
    sendRgaQuery("vf", "IONIZER:FOCUS:VOLT");
    sendRgaQuery("ie", "IONIZER:ION:VOLT");
    sendRgaQuery("fl", "IONIZER:EMISsion");
}

void DeviceProxy::reqRfDcTuning()
{
    sendRgaQuery("rs", "QMF:RF:SLOPE");
    sendRgaQuery("ri", "QMF:RF:OFFSET");
    sendRgaQuery("ds", "QMF:DC:SLOPE");
    sendRgaQuery("di", "QMF:DC:OFFSET");
}

void DeviceProxy::reqCemStoredMass()
{
    if (isZ20())
        m_rga->queryCemStoredMass();
}

void DeviceProxy::reqIoSettings()
{
    if (isZ20())
        m_rga->requestIoSettings();
}

void DeviceProxy::reqDegasRunning()
{
    sendZ20Query("DEGAS:RUNNING");
}

void DeviceProxy::reqRtdStatus()
{
    sendZ20Query("RTD:STATUS");
}

void DeviceProxy::reqScanFilter()
{
    sendZ20Query("SCAN:FILTER:ENable");
}

void DeviceProxy::reqServiceLEDEnable()
{
    sendZ20Query("STATus:GLOBal:SERVicemask");
}

void DeviceProxy::reqTuneFwhmWidth()
{
    sendZ20Query("QMF:TUNE:WIDTH");
}

void DeviceProxy::reqAutoTuneResults()
{
    sendZ20Query("QMF:TUNE:RESULTS");
}

void DeviceProxy::reqRgaDeviceName()
{
    sendZ20Query("ETHernet:NAME");
}

void DeviceProxy::reqRgaEthLogin()
{
    sendZ20Query("ETHernet:LOGIN");
    sendZ20Query("ETHernet:PASSWORD");
}

void DeviceProxy::reqAnalogIoutManual()
{
    sendZ20Query("IOUTput:MANual");
}

void DeviceProxy::reqAnalogVoutManual()
{
    sendZ20Query("VOUTput:MANual");
}

void DeviceProxy::reqAnalogIoutMass()
{
    sendZ20Query("IOUTput:MASSreading:AMU");
}

void DeviceProxy::reqAnalogVoutMass()
{
    sendZ20Query("VOUTput:MASSreading:AMU");
}

void DeviceProxy::reqAnalogIoutMinMax()
{
    sendZ20Query("IOUTput:MINout");
    sendZ20Query("IOUTput:MAXout");
}

void DeviceProxy::reqAnalogVoutMinMax()
{
    sendZ20Query("VOUTput:MINout");
    sendZ20Query("VOUTput:MAXout");
}

// Asks for the lower end, the upper end and the log setting of selection n as three indexed
// queries. The index is passed on unchecked.
void DeviceProxy::reqAnalogIoutSelection(int n)
{
    if (!isZ20())
        return;
    for (const char *mnemonic :
         {"IOUTput:SELection:MIN", "IOUTput:SELection:MAX", "IOUTput:SELection:LOG"})
        m_rga->sendIndexedQuery(mnemonic, n);
}

void DeviceProxy::reqAnalogVoutSelection(int n)
{
    if (!isZ20())
        return;
    for (const char *mnemonic :
         {"VOUTput:SELection:MIN", "VOUTput:SELection:MAX", "VOUTput:SELection:LOG"})
        m_rga->sendIndexedQuery(mnemonic, n);
}

void DeviceProxy::reqEventStatus(int reg)
{
    if (isZ20())
        m_rga->sendIndexedQuery("STATus:EVent", reg);
}

// An index other than 383 is ignored. calValue() looks the value up by the mnemonic alone, without
// an index, and so could not tell two indexes apart.
void DeviceProxy::reqCalValue(int index)
{
    if (isZ20() && index == 383)
        m_rga->sendIndexedQuery("CAL:VALue", 383);
}

// ---------------------------------------------------------------- forwarding to the RGA

void DeviceProxy::calibrateDetector()
{
    if (m_rga)
        m_rga->calibrateElectrometer();
}

void DeviceProxy::startDegas(int duration)
{
    if (m_rga)
        m_rga->startDegas(duration);
}

void DeviceProxy::stopDegas()
{
    if (m_rga)
        m_rga->stopDegas();
}

void DeviceProxy::initialize(int level)
{
    if (m_rga)
        m_rga->initialize(level);
}

void DeviceProxy::measureSingleMass(int mass)
{
    if (m_rga)
        m_rga->measureSingleMass(mass);
}

void DeviceProxy::stopSingleMass()
{
    if (m_rga)
        m_rga->stopSingleMass();
}

// Relies on isRgaConnected() where most calls here test m_rga, so that method must not return true
// without a driver.
void DeviceProxy::stopMeasurement()
{
    if (isRgaConnected())
        m_rga->sendStopNow();
}

// Switching on is one driver operation for every series, but switching off is spelled out here:
// Z20 takes a boolean set command, other drivers take the plain command tp0.
void DeviceProxy::enableTotalPressure(bool on)
{
    if (!m_rga)
        return;
    if (on)
        m_rga->setTotalPressureEnabled();
    else if (isZ20())
        m_rga->queueSetCommandBool("PRESsure:TOTAL:ENable", false);
    else
        m_rga->queueCommand("tp0");
}

void DeviceProxy::clearReadings()
{
    if (RgaParams *p = params())
        p->clearReadings();
}

void DeviceProxy::loadFactoryTuning()
{
    RgaParams *p = params();
    if (!p)
        return;
    // Cleared before the command goes out: setRfDcTuning() skips a value equal to the cached one,
    // so old tuning left in the cache could hold back a command that is needed after the factory
    // values are loaded.
    p->clearQmfTuning();
    m_rga->loadFactoryTune();
}

void DeviceProxy::setCemVoltage(int volts)
{
    if (m_rga)
        m_rga->setCemVoltage(volts);
}

void DeviceProxy::setCemStoredVoltage(int volts)
{
    if (m_rga)
        m_rga->setCemStoredVoltage(volts);
}

void DeviceProxy::setCemStoredGain(double gain)
{
    if (m_rga)
        m_rga->setCemStoredGain(gain);
}

void DeviceProxy::setCemStoredMass(int mass)
{
    if (m_rga)
        m_rga->setCemStoredMass(mass);
}

void DeviceProxy::setElectronEnergy(int eV)
{
    if (m_rga)
        m_rga->setElectronEnergy(eV);
}

void DeviceProxy::setFocusPlateVoltage(int volts)
{
    if (m_rga)
        m_rga->setFocusVoltage(volts);
}

void DeviceProxy::setIonEnergy(int eV)
{
    if (m_rga)
        m_rga->setIonEnergy(eV);
}

void DeviceProxy::setCisIonizerMode(int mode)
{
    if (m_rga)
        m_rga->setCisParameter5(mode);
}

void DeviceProxy::setPpSensitivity(double sensitivity)
{
    if (m_rga)
        m_rga->setPpSensitivity(sensitivity);
}

void DeviceProxy::setTpSensitivity(double sensitivity)
{
    if (m_rga)
        m_rga->setTpSensitivity(sensitivity);
}

// The argument is an index and goes to the driver's setScanRate(); setScanRateValue() below takes
// the rate itself. The two must not be exchanged.
void DeviceProxy::setNoiseFloor(int index)
{
    if (m_rga)
        m_rga->setScanRate(index);
}

void DeviceProxy::setScanRateValue(double rate)
{
    if (m_rga)
        m_rga->setScanRateValue(rate);
}

void DeviceProxy::setFilamentOnEmissionCurrent(double milliAmps)
{
    if (m_rga)
        m_rga->setFilamentOnEmissionCurrent(milliAmps);
}

// ---------------------------------------------------------------- CEM, filament, tuning

void DeviceProxy::setCemOn(bool on)
{
    RgaParams *p = params();
    if (!p)
        return;
    if (!on) {
        m_rga->setCemVoltage(0);
        return;
    }
    const int volts = p->cemStoredVoltage();
    if (volts < activeMinCemVoltage()) {
        qCritical().noquote() << QStringLiteral("CEM Stored Voltage (%1) is too low.").arg(volts);
        return;
    }
    m_rga->setCemVoltage(volts);
}

void DeviceProxy::setFilamentOn(bool on)
{
    if (!m_rga)
        return;
    // Emitted before the command, so listeners know of the change before its effects reach them.
    // turnOffFilamentAndWait() calls the driver directly and does not emit this signal.
    emit togglingFilament(on);
    m_rga->setFilamentOn(on);
}

// Number of polls a wait may take. It covers the link's time-out plus 10 s and at least 30 s: a
// time-out of 5000 ms gives 30000 / 100 = 300 passes, one of 25000 ms gives 35000 / 100 = 350.
// sliceMs must not be 0.
int DeviceProxy::waitPasses(int sliceMs) const
{
    return std::max(commTimeout() + 10000, 30000) / sliceMs;
}

// Sends 0 V and polls the cached voltage until it is below the active minimum. done means that the
// wait is over, not that the CEM is off: it also runs after a failure, so a caller that depends on
// the result must check isCemOn(). It may run before this method returns, when there is no
// connected RGA, no CEM, or the CEM is off already. An empty done is allowed.
void DeviceProxy::turnOffCemAndWait(std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    RgaParams *p = params();
    if (!isRgaConnected() || !p || !p->cemOption()) {
        finish();
        return;
    }
    const int min = activeMinCemVoltage();
    if (p->cemVoltage() < min) {
        finish();
        return;
    }
    m_rga->setCemVoltage(0);
    const int passes = waitPasses(100);
    m_cemOffWait->start(scaled(100), [this, min, passes, finish](int pass) {
        // Fetched again on each pass, as the driver and its parameters can be deleted between two
        // passes. The outer p must not be used here, which is why the lambda does not capture it.
        RgaParams *p = params();
        if (!p) {
            qCritical() << "Failed to turn CEM off";
            finish();
            return PollingWait::Finish;
        }
        // Tested before the pass limit and the error check, so a voltage that has dropped counts
        // as success even on the last pass or with an error reported.
        if (p->cemVoltage() < min) {
            finish();
            return PollingWait::Finish;
        }
        if (pass < passes) {
            qDebug() << "Waiting for CEM to turn off...";
            // An instrument error ends the wait early, since the command may then have no effect;
            // so does a driver of a series that rgaReportsError() does not know.
            if (!rgaReportsError())
                return PollingWait::Continue;
        }
        qCritical() << "Failed to turn CEM off";
        finish();
        return PollingWait::Finish;
    });
}

// Works like turnOffCemAndWait() but watches the emission current. Here too done runs after
// success and failure alike, and may run before this method returns.
void DeviceProxy::turnOffFilamentAndWait(std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    if (!isRgaConnected()) {
        finish();
        return;
    }
    const double min = isZ20() ? 0.01 : 0.02;
    // Gives -1.0 when there are no parameters. That is below both thresholds, so a connected RGA
    // without parameters is treated as having its filament off.
    const auto current = [this] {
        RgaParams *p = params();
        return p ? p->emissionCurrent() : -1.0;
    };
    if (current() < min) {
        finish();
        return;
    }
    m_rga->setFilamentOn(false);
    const int passes = waitPasses(100);
    m_filamentOffWait->start(scaled(100), [this, min, passes, current, finish](int pass) {
        // m_rga has to be tested along with the current: if the driver has gone, current() returns
        // -1.0, and the lost link would pass for a filament that is off.
        if (m_rga && current() < min) {
            finish();
            return PollingWait::Finish;
        }
        // Three things must hold for another pass: the driver exists, passes are left, and the
        // instrument reports no error. Parameters of an unknown series clear the flag as well, as
        // they offer no status to judge by.
        bool goOn = m_rga && pass < passes;
        if (goOn) {
            qDebug() << "Waiting for filament to turn off...";
            RgaParams *p = params();
            if (auto *v00 = qobject_cast<RgaV00Params *>(p))
                qDebug() << "StatusByte =" << v00->statusErrorByte();
            else if (auto *z20 = qobject_cast<RgaZ20Params *>(p))
                qDebug() << "StatusGlobal =" << z20->globalStatus();
            else
                goOn = false;
            goOn = goOn && !rgaReportsError();
        }
        if (goOn)
            return PollingWait::Continue;
        qCritical() << "Failed to turn filament off" << m_rga;
        finish();
        return PollingWait::Finish;
    });
}

// A value outside the table's range is refused with a warning, not moved to the limit as
// setPeakShift() does. The range comes from the table for this model, which depends on isCis().
void DeviceProxy::setStoredEmissionCurrent(double milliAmps)
{
    if (!isZ20())
        return;
    static const QByteArray mnemonic("IONIZER:EMISsion:STORED");
    const CmdInfo entry = RgaZ20::commandTableFor(isCis()).value(mnemonic);
    if (milliAmps >= entry.minimum && milliAmps <= entry.maximum) {
        m_rga->queueSetCommandDouble(mnemonic, milliAmps, 'g', 6);
        return;
    }
    qWarning().noquote() << QStringLiteral("Invalid set value %1 for %2. Set command skipped.")
                                .arg(QString::number(milliAmps, 'g', 6),
                                     QString::fromLatin1(mnemonic));
}

void DeviceProxy::setPeakShift(const char *slopeCmd, const char *offsetCmd, double mass1,
                               double mass2, double shift1, double shift2)
{
    if (!isZ20())
        return;
    // Slope and offset of the line through (mass1, shift1) and (mass2, shift2). Masses 20 and 120
    // with shifts 0.1 and 0.3 give a slope of 0.2 / 100 = 0.002 and an offset of (120 * 0.1 - 20 *
    // 0.3) / 100 = 0.06; at mass 20 that is 0.04 + 0.06 = 0.1 again. Equal masses divide by zero,
    // which gives infinity or NaN and is caught by the test that follows.
    const double slope = (shift2 - shift1) / (mass2 - mass1);
    const double offset = (mass2 * shift1 - mass1 * shift2) / (mass2 - mass1);
    // Two equal masses give no line.
    if (!std::isfinite(slope) || !std::isfinite(offset)) {
        qWarning().noquote()
            << QStringLiteral("Peak tune needs two different masses (%1, %2). Nothing is sent.")
                   .arg(mass1)
                   .arg(mass2);
        return;
    }
    const CommandTable &table = RgaZ20::commandTableFor(isCis());
    const CmdInfo slopeEntry = table.value(slopeCmd);
    const CmdInfo offsetEntry = table.value(offsetCmd);
    const auto g6 = [](double value) { return QString::number(value, 'g', 6); };
    if (!slopeEntry.inRange(slope))
        qWarning().noquote() << QStringLiteral("Peak tune slope value (%1) is out of range (%2, "
                                               "%3). Limit value is sent instead.")
                                    .arg(g6(slope), g6(slopeEntry.minimum),
                                         g6(slopeEntry.maximum));
    if (!offsetEntry.inRange(offset))
        qWarning().noquote() << QStringLiteral("Peak tune offset value (%1) is out of range (%2, "
                                               "%3). Limit value is sent instead.")
                                    .arg(g6(offset), g6(offsetEntry.minimum),
                                         g6(offsetEntry.maximum));
    // Slope and offset are limited one by one. If either is moved to its limit, the line sent no
    // longer passes through both points, which is why each case has its own warning above.
    // std::clamp needs a table entry whose minimum does not exceed its maximum.
    m_rga->queueSetCommandDouble(slopeCmd,
                                 std::clamp(slope, slopeEntry.minimum, slopeEntry.maximum), 'g', 6);
    m_rga->queueSetCommandDouble(
        offsetCmd, std::clamp(offset, offsetEntry.minimum, offsetEntry.maximum), 'g', 6);
}

void DeviceProxy::setPeakPositionShift(double mass1, double mass2, double shift1, double shift2)
{
    setPeakShift("QMF:SHIFT:POSition:SLOPE", "QMF:SHIFT:POSition:OFFSET", mass1, mass2, shift1,
                 shift2);
}

void DeviceProxy::setPeakWidthShift(double mass1, double mass2, double shift1, double shift2)
{
    setPeakShift("QMF:SHIFT:WIDTH:SLOPE", "QMF:SHIFT:WIDTH:OFFSET", mass1, mass2, shift1, shift2);
}

// Sends only what changes. An argument of -1000 leaves its value alone, and so does one that
// equals the cached value: with a cached slope of 0.5, the arguments -1000, 0.6, -1000, -1000 send
// the RF slope and nothing else.
void DeviceProxy::setRfDcTuning(double rfIntercept, double rfSlope, double dcIntercept,
                                double dcSlope)
{
    RgaParams *p = params();
    if (!m_rga || !p)
        return;
    // Number of decimals in which a value must differ from the cached one to be sent: four for
    // V00, six for the others. A smaller change is taken as none.
    const int decimals = rgaSeries() == SW::RgaSeries_V00 ? 4 : 6;
    const auto wanted = [decimals](double value, double cached) {
        return !nearlyEqual(value, kUnsetMarker, decimals) && !nearlyEqual(value, cached, decimals);
    };
    if (wanted(rfIntercept, p->rfOffset()))
        m_rga->setRfOffset(rfIntercept);
    if (wanted(rfSlope, p->rfSlope()))
        m_rga->setRfSlope(rfSlope);
    if (wanted(dcIntercept, p->dcOffset()))
        m_rga->setDcOffset(dcIntercept);
    if (wanted(dcSlope, p->dcSlope()))
        m_rga->setDcSlope(dcSlope);
}

// With an analyzer present, a line starting with Z in either case is checked by the analyzer's
// driver and does not reach the RGA's check. Without one, such a line is checked as an RGA
// command. With no driver to ask, the result is false and mnemonic and isQuery are left as they
// were.
bool DeviceProxy::validateCommand(const QByteArray &line, QByteArray &mnemonic,
                                  bool &isQuery) const
{
    HyvDevice *hyv = hyvDriver();
    if (hyv && (line.startsWith('Z') || line.startsWith('z')))
        return hyv->isValidScriptCmd(line, mnemonic, isQuery);
    if (m_rga)
        return m_rga->validateCommand(line, mnemonic, isQuery);
    return false;
}

// ---------------------------------------------------------------- series Z20 settings

void DeviceProxy::setZ20Bool(const char *mnemonic, bool value)
{
    if (isZ20())
        m_rga->queueSetCommandBool(mnemonic, value);
}

void DeviceProxy::setZ20Int(const char *mnemonic, int value)
{
    if (isZ20())
        m_rga->queueSetCommandInt(mnemonic, value);
}

void DeviceProxy::setZ20Double(const char *mnemonic, double value, int precision)
{
    if (isZ20())
        m_rga->queueSetCommandDouble(mnemonic, value, 'g', precision);
}

// Text values go out with a leading @, so an empty text still sends that one character. The text
// is converted to Latin-1, and characters outside that set do not survive.
void DeviceProxy::setZ20Text(const char *mnemonic, const QString &text)
{
    if (isZ20())
        m_rga->queueSetCommandBytes(mnemonic, '@' + text.toLatin1());
}

void DeviceProxy::runCalibrationProcedure(int n)
{
    setZ20Int("CALIBRATE", n);
}

void DeviceProxy::setPiraniInterlockEnabled(bool enabled)
{
    setZ20Bool("INTERLOCK:PIRANI:ENable", enabled);
}

void DeviceProxy::setDetectorAutoCalEnabled(bool enabled)
{
    setZ20Int("ELECtrometer:CALibrate:AUTO", enabled ? 1 : 0);
}

void DeviceProxy::setAutoScanOffsetEnabled(int enabled)
{
    setZ20Int("SCAN:OFFSET:AUTO", enabled);
}

void DeviceProxy::setScanFilterEnabled(int enabled)
{
    setZ20Int("SCAN:FILTER:ENable", enabled);
}

void DeviceProxy::setServiceLEDEnable(int mask)
{
    setZ20Int("STATus:GLOBal:SERVicemask", mask);
}

void DeviceProxy::setEventEnable(int reg, int mask)
{
    if (isZ20())
        m_rga->queueSetCommandIntInt("STATus:EVent:ENable", reg, mask);
}

void DeviceProxy::setAutoTuneEnabled(bool enabled)
{
    setZ20Bool("QMF:TUNE:AUTO:ENable", enabled);
}

// The width is moved into 0.4 to 1.0 before sending: 0.2 is sent as 0.4. The caller is not told,
// so the width in effect should be read back.
void DeviceProxy::setTuneFwhmWidth(double width)
{
    setZ20Double("QMF:TUNE:WIDTH", std::clamp(width, 0.4, 1.0));
}

// Sends the masses as one bracketed list: 18, 28 and 44 become (18, 28, 44). An empty list sends
// nothing, so this method cannot be used to empty the table.
void DeviceProxy::setTuneTable(const QList<int> &masses)
{
    if (!isZ20() || masses.isEmpty())
        return;
    QByteArrayList texts;
    for (int mass : masses)
        texts << QByteArray::number(mass);
    m_rga->queueSetCommandBytes("QMF:TUNE:TABLE", '(' + texts.join(", ") + ')');
}

void DeviceProxy::setTpSensitivityOffset(double offset)
{
    setZ20Double("PRESsure:SENSitivity:TOTAL:OFFSET", offset);
}

void DeviceProxy::setRgaDeviceName(const QString &name)
{
    setZ20Text("ETHernet:NAME", name);
}

void DeviceProxy::setRgaEthUsername(const QString &name)
{
    setZ20Text("ETHernet:LOGIN", name);
}

void DeviceProxy::setRgaEthPassword(const QString &password)
{
    setZ20Text("ETHernet:PASSWORD", password);
}

void DeviceProxy::resetRgaToDefaults()
{
    if (isZ20())
        m_rga->queueCommand("SETUP:DEFault");
}

void DeviceProxy::setAnalogIoutEnabled(bool enabled)
{
    setZ20Bool("IOUTput:ENable", enabled);
}

void DeviceProxy::setAnalogVoutEnabled(bool enabled)
{
    setZ20Bool("VOUTput:ENable", enabled);
}

// Current outputs are held to 4 to 20 mA and voltage outputs, below, to 0 to 10 V. A value outside
// is moved to the nearer end and sent, not refused.
void DeviceProxy::setAnalogIoutManual(double milliAmps)
{
    setZ20Double("IOUTput:MANual", std::clamp(milliAmps, 4.0, 20.0));
}

void DeviceProxy::setAnalogVoutManual(double volts)
{
    setZ20Double("VOUTput:MANual", std::clamp(volts, 0.0, 10.0));
}

// Each end is limited by itself, so 2 and 25 are sent as 4 and 20. Whether min is below max is not
// checked here and is up to the caller.
void DeviceProxy::setAnalogIoutMinMax(double min, double max)
{
    setZ20Double("IOUTput:MINout", std::clamp(min, 4.0, 20.0));
    setZ20Double("IOUTput:MAXout", std::clamp(max, 4.0, 20.0));
}

void DeviceProxy::setAnalogVoutMinMax(double min, double max)
{
    setZ20Double("VOUTput:MINout", std::clamp(min, 0.0, 10.0));
    setZ20Double("VOUTput:MAXout", std::clamp(max, 0.0, 10.0));
}

// Unlike the output values above, a mass outside 1 to 320 is dropped without a message, and the
// earlier mass stays in force.
void DeviceProxy::setAnalogIoutMass(int mass)
{
    if (mass >= 1 && mass <= 320)
        setZ20Int("IOUTput:MASSreading:AMU", mass);
}

void DeviceProxy::setAnalogVoutMass(int mass)
{
    if (mass >= 1 && mass <= 320)
        setZ20Int("VOUTput:MASSreading:AMU", mass);
}

void DeviceProxy::setAnalogIoutSelection(int n)
{
    setZ20Int("IOUTput:SELection", n);
}

void DeviceProxy::setAnalogVoutSelection(int n)
{
    setZ20Int("VOUTput:SELection", n);
}

void DeviceProxy::setAnalogIoutSelectionLog(int n, bool log)
{
    if (isZ20())
        m_rga->queueSetCommandIntInt("IOUTput:SELection:LOG", n, log ? 1 : 0);
}

void DeviceProxy::setAnalogVoutSelectionLog(int n, bool log)
{
    if (isZ20())
        m_rga->queueSetCommandIntInt("VOUTput:SELection:LOG", n, log ? 1 : 0);
}

// Sent as two commands, each with the selection's index first. The range is passed on as given:
// unlike the output limits it is not clamped, and the order of min and max is not checked.
void DeviceProxy::setAnalogIoutSelectionRange(int n, double min, double max)
{
    if (!isZ20())
        return;
    m_rga->queueSetCommandIntDouble("IOUTput:SELection:MIN", n, min, 'g', 6);
    m_rga->queueSetCommandIntDouble("IOUTput:SELection:MAX", n, max, 'g', 6);
}

void DeviceProxy::setAnalogVoutSelectionRange(int n, double min, double max)
{
    if (!isZ20())
        return;
    m_rga->queueSetCommandIntDouble("VOUTput:SELection:MIN", n, min, 'g', 6);
    m_rga->queueSetCommandIntDouble("VOUTput:SELection:MAX", n, max, 'g', 6);
}

void DeviceProxy::setAnalogIinLoop(double value)
{
    setZ20Double("IINput:LOOP", value);
}

void DeviceProxy::setAnalogIinOverpressureEnabled(bool enabled)
{
    setZ20Bool("IINput:OVERPRESSURE:ENable", enabled);
}

void DeviceProxy::setAnalogVinOverpressureEnabled(bool enabled)
{
    setZ20Bool("VINput:OVERPRESSURE:ENable", enabled);
}

void DeviceProxy::setAnalogIinOverpressureThreshold(double threshold)
{
    // -1000 means that the caller has no threshold to set. It is filtered out here because it
    // would otherwise be sent as a real threshold.
    if (!fuzzyEqual(threshold, kUnsetMarker))
        setZ20Double("IINput:OVERPRESSURE:THRESHOLD", threshold);
}

void DeviceProxy::setAnalogVinOverpressureThreshold(double threshold)
{
    if (!fuzzyEqual(threshold, kUnsetMarker))
        setZ20Double("VINput:OVERPRESSURE:THRESHOLD", threshold);
}

void DeviceProxy::setGpioDirection(bool output)
{
    setZ20Bool("GPIO:DIRection", output);
}

void DeviceProxy::setGpioThreshold(double threshold)
{
    setZ20Double("GPIO:THRESHOLD", threshold);
}

void DeviceProxy::setGpioForce(int value)
{
    setZ20Int("GPIO:FORCE", value);
}

void DeviceProxy::setRelayForce(int value)
{
    setZ20Int("RELAY:FORCE", value);
}

// GPIO and relay take the same limits under different mnemonics, so both share setIoLimits() and
// differ in the prefix, which must end with a colon.
void DeviceProxy::setGpioLimits(const QList<IoLimitSetting> &limits)
{
    setIoLimits("GPIO:", limits);
}

void DeviceProxy::setRelayLimits(const QList<IoLimitSetting> &limits)
{
    setIoLimits("RELAY:", limits);
}

// Brings the instrument's limits in line with the list and sends mostly what differs from the
// cached values. The event mask is built from the whole list and written as one number, so a kind
// missing from the list loses its event: the list must be complete, and an empty one switches all
// events off.
void DeviceProxy::setIoLimits(const QByteArray &prefix, const QList<IoLimitSetting> &limits)
{
    auto *p = qobject_cast<RgaZ20Params *>(params());
    if (!isZ20() || !p)
        return;
    // The 1.0 added to both sides gives fuzzyEqual() room near zero: 0 against a stored 1e-13
    // becomes a difference of 1e-13 at a size of 1, which counts as equal. A value not cached yet
    // is read as the largest double, so it differs and is sent.
    const auto differs = [p](const QByteArray &key, double value) {
        const double stored = p->valueAsDouble(key, std::numeric_limits<double>::max());
        return !fuzzyEqual(value + 1.0, stored + 1.0);
    };
    const auto differsInt = [p](const QByteArray &key, int value) {
        return value != p->valueAsInt(key, std::numeric_limits<int>::max());
    };
    // Handles one kind of limit with a low and a high side. A side is switched off by the value
    // ioLimitOff, which must not be sent as a threshold, so the side's value is skipped and only
    // its enable flag goes out. The two flags are sent each time without a look at the cache; the
    // hysteresis is compared even when both sides are off.
    const auto sendLimits = [this, &differs](const QByteArray &base, const IoLimitSetting &limit,
                                             int precision) {
        const bool lowOn = limit.lowValue != ioLimitOff;
        const bool highOn = limit.highValue != ioLimitOff;
        m_rga->queueSetCommandInt(base + "LO:ENable", lowOn ? 1 : 0);
        m_rga->queueSetCommandInt(base + "HI:ENable", highOn ? 1 : 0);
        if (lowOn && differs(base + "LO:VALue", limit.lowValue))
            m_rga->queueSetCommandDouble(base + "LO:VALue", limit.lowValue, 'g', precision);
        if (highOn && differs(base + "HI:VALue", limit.highValue))
            m_rga->queueSetCommandDouble(base + "HI:VALue", limit.highValue, 'g', precision);
        if (differs(base + "HYSTEResis", limit.hysteresis))
            m_rga->queueSetCommandDouble(base + "HYSTEResis", limit.hysteresis, 'g', precision);
    };
    int eventMask = 0;
    for (const IoLimitSetting &limit : limits) {
        switch (limit.kind) {
        case IoLimitSetting::AnalogVoltageIn:
            // The mnemonic is put together from three parts: GPIO: with LIMits:VINput: and
            // LO:ENable gives GPIO:LIMits:VINput:LO:ENable.
            sendLimits(prefix + "LIMits:VINput:", limit, 6);
            break;
        case IoLimitSetting::AnalogCurrentIn:
            sendLimits(prefix + "LIMits:IINput:", limit, 6);
            break;
        case IoLimitSetting::MassReading: {
            const QByteArray base = prefix + "LIMits:MASSreading:";
            if (differsInt(base + "AMU", limit.mass))
                m_rga->queueSetCommandInt(base + "AMU", limit.mass);
            // Mass readings are sent with ten significant digits, where the analog inputs get six.
            sendLimits(base, limit, 10);
            break;
        }
        // The idle limit is a single number of seconds with no low or high side, so it does not
        // pass through sendLimits().
        case IoLimitSetting::CommIdle:
            if (differsInt(prefix + "LIMits:COMM:IDLE", limit.idleSeconds))
                m_rga->queueSetCommandInt(prefix + "LIMits:COMM:IDLE", limit.idleSeconds);
            break;
        default:
            break;
        }
        if (limit.eventEnabled)
            eventMask |= limit.kind;
    }
    if (differsInt(prefix + "EVENT:ENable", eventMask))
        m_rga->queueSetCommandInt(prefix + "EVENT:ENable", eventMask);
}

// ---------------------------------------------------------------- HYV analyzer

#define DEVICE_PROXY_HYV(name, driverOperation)                                                    \
    void DeviceProxy::name()                                                                       \
    {                                                                                              \
        if (HyvDevice *hyv = hyvDriver())                                                          \
            hyv->driverOperation();                                                                \
    }
// Variant for setters with one int. The value is passed on unchecked; setters that restrict or
// convert it, such as setHeaterState(), are written out further down.
#define DEVICE_PROXY_HYV_INT(name, driverOperation)                                                \
    void DeviceProxy::name(int value)                                                              \
    {                                                                                              \
        if (HyvDevice *hyv = hyvDriver())                                                          \
            hyv->driverOperation(value);                                                           \
    }
// Variant for cached values. -1 stands for no analyzer, so it cannot be told apart from a
// parameter that is itself -1.
#define DEVICE_PROXY_HYV_GET(name, getter)                                                         \
    int DeviceProxy::name() const                                                                  \
    {                                                                                              \
        HyvParams *p = hyvParams();                                                                \
        return p ? p->getter() : -1;                                                               \
    }

// Each line makes one method, named first as callers see it and second as the HYV driver calls it.
// Without an HYV driver the requests and setters do nothing and report nothing. The forms must
// stay apart: plain call, call with an int, cached getter.
DEVICE_PROXY_HYV(reqHyvErrorCode, reqErrorCode)
DEVICE_PROXY_HYV(reqHyvSystemMode, reqSystemMode)
DEVICE_PROXY_HYV(reqRgaState, reqRgaState)
DEVICE_PROXY_HYV(reqBypassPumpState, reqBpState)
DEVICE_PROXY_HYV(reqRoughingPumpState, reqRpState)
DEVICE_PROXY_HYV(reqTurboPumpState, reqTpState)
DEVICE_PROXY_HYV(reqBypassValveState, reqBvState)
DEVICE_PROXY_HYV(reqVentValveState, reqVvState)
DEVICE_PROXY_HYV(reqRemainingBakeTime, reqRemainingBakeTime)
DEVICE_PROXY_HYV(reqHyvStatus, reqStatus)
DEVICE_PROXY_HYV(reqHyvBakeParams, reqBakeParams)
DEVICE_PROXY_HYV(reqHyvSampleTemps, reqSampleTemps)
DEVICE_PROXY_HYV(reqHyvEthernetInfo, reqEthernetInfo)
DEVICE_PROXY_HYV(reqHyvId, reqId)
DEVICE_PROXY_HYV(hyvAutoStart, autoStart)
DEVICE_PROXY_HYV(hyvAutoStop, autoStop)
DEVICE_PROXY_HYV(hyvAutoSleep, autoSleep)
DEVICE_PROXY_HYV_INT(setSystemBakeTime, setSystemBakeTime)
DEVICE_PROXY_HYV_INT(setRgaState, setRgaState)
DEVICE_PROXY_HYV_INT(setBypassPumpState, setBpState)
DEVICE_PROXY_HYV_INT(setRoughingPumpState, setRpState)
DEVICE_PROXY_HYV_INT(setTurboPumpState, setTpState)
DEVICE_PROXY_HYV_INT(setBypassValveState, setBvState)
DEVICE_PROXY_HYV_INT(setSampleValveState, setSvState)
DEVICE_PROXY_HYV_INT(setVentValveState, setVvState)
DEVICE_PROXY_HYV_INT(setIgState, setIgState)
DEVICE_PROXY_HYV_INT(setIgFilament, setIgFilament)
DEVICE_PROXY_HYV_INT(setMsvSafetyInterlock, setMsvSafetyInterlock)
DEVICE_PROXY_HYV_INT(setInletChannel, setInletChannel)
DEVICE_PROXY_HYV_INT(setExtCMPressureRange, setExtCMPressureRange)
DEVICE_PROXY_HYV_INT(setBakeTempElbow, setBakeTempElbow)
DEVICE_PROXY_HYV_INT(setBakeTempChamber, setBakeTempChamber)
DEVICE_PROXY_HYV_INT(setSampleTempElbow, setSampleTempElbow)
DEVICE_PROXY_HYV_INT(setSampleTempChamber, setSampleTempChamber)
DEVICE_PROXY_HYV_INT(setSampleTempSampleLine, setSampleTempSampleLine)
DEVICE_PROXY_HYV_INT(setSampleTempCapillary, setSampleTempCapillary)
DEVICE_PROXY_HYV_GET(hyvSystemMode, systemMode)
DEVICE_PROXY_HYV_GET(systemBakeTime, systemBakeTime)
DEVICE_PROXY_HYV_GET(remainingBakeTime, remainingBakeTime)
DEVICE_PROXY_HYV_GET(bakeTempElbow, bakeTempElbow)
DEVICE_PROXY_HYV_GET(bakeTempChamber, bakeTempChamber)
DEVICE_PROXY_HYV_GET(sampleTempElbow, sampleTempElbow)
DEVICE_PROXY_HYV_GET(sampleTempChamber, sampleTempChamber)
DEVICE_PROXY_HYV_GET(sampleTempSampleLine, sampleTempSampleLine)
DEVICE_PROXY_HYV_GET(sampleTempCapillary, sampleTempCapillary)

#undef DEVICE_PROXY_HYV
#undef DEVICE_PROXY_HYV_INT
#undef DEVICE_PROXY_HYV_GET

void DeviceProxy::reqHyvMeas()
{
    HyvDevice *hyv = hyvDriver();
    // While a bulk measurement is still pending no second one is requested, so a caller may ask at
    // a steady rate without piling up requests on a slow link.
    if (hyv && !hyv->isBulkMeasPending())
        hyv->reqBulkMeas();
}

// The driver takes a bool, so every mode other than 0 counts as on.
void DeviceProxy::setSystemBakeMode(int mode)
{
    if (HyvDevice *hyv = hyvDriver())
        hyv->setSystemBakeMode(mode != 0);
}

void DeviceProxy::setHeaterState(int state)
{
    HyvDevice *hyv = hyvDriver();
    // Only 0 and 2 are passed on; any other state, 1 included, is dropped without a message.
    if (hyv && (state == 0 || state == 2))
        hyv->setHeaterState(state);
}

void DeviceProxy::sendHyvSetCmd(const QByteArray &mnemonic, int value)
{
    if (HyvDevice *hyv = hyvDriver())
        hyv->sendSetCmd(mnemonic, value);
}

// The text is sent as given, for this address as for the mask and the gateway below; its form is
// not checked here. Unlike the username and password it gets no leading @.
void DeviceProxy::setHyvIpAddress(const QString &address)
{
    if (HyvDevice *hyv = hyvDriver())
        hyv->sendStringSetCmd("ZPIP", address.toLatin1());
}

void DeviceProxy::setHyvSubnetMask(const QString &mask)
{
    if (HyvDevice *hyv = hyvDriver())
        hyv->sendStringSetCmd("ZPSM", mask.toLatin1());
}

void DeviceProxy::setHyvGateway(const QString &gateway)
{
    if (HyvDevice *hyv = hyvDriver())
        hyv->sendStringSetCmd("ZPGW", gateway.toLatin1());
}

void DeviceProxy::setHyvUsername(const QString &name)
{
    if (HyvDevice *hyv = hyvDriver())
        hyv->sendStringSetCmd("ZPNM", '@' + name.toLatin1());
}

void DeviceProxy::setHyvPassword(const QString &password)
{
    if (HyvDevice *hyv = hyvDriver())
        hyv->sendStringSetCmd("ZPPW", '@' + password.toLatin1());
}

// ---------------------------------------------------------------- QRN adapter

void DeviceProxy::reqQrnId()
{
    if (m_qrn)
        m_qrn->queryQrnId();
}

void DeviceProxy::reqQrnRgaId()
{
    if (m_qrn)
        m_qrn->queryRgaId();
}

void DeviceProxy::setQrnDeviceName(const QString &name)
{
    if (isQrnConnected())
        m_qrn->setDeviceName(name);
}

void DeviceProxy::setQrnUsername(const QString &name)
{
    if (isQrnConnected())
        m_qrn->setUsername(name);
}

void DeviceProxy::setQrnPassword(const QString &password)
{
    if (isQrnConnected())
        m_qrn->setPassword(password);
}

void DeviceProxy::reqQrnPassword()
{
    if (isQrnConnected())
        m_qrn->queryPassword();
}
