/*
 * Keeps the list of steps and the schedule that times them, and stays between the device, the
 * settings store and the editors. Edits change the list at once and report it from the event loop,
 * while loading a file and entering or leaving peak tuning replace list and schedule contents with
 * the signal wiring cut and then rebuilt. The run state moves from idle to running when a run
 * starts, to halted when a scan aborts, and back to idle when the schedule reports the run expired
 * or stopped. Each list change by insertion, mode change or loading is followed by fitting the
 * steps to the mass range of the instrument.
 */
#include "scan/ConfigurationManager.h"

#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "foundation/WaitDialog.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/PeakTuneCfg.h"
#include "scan/RunFileSource.h"
#include "scan/RunHooks.h"
#include "scan/Schedule.h"

#include <QDebug>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace {

// Relative comparison with a tolerance of 1e-12 of the smaller magnitude. 1.0 against 1.0 + 1e-13
// gives about 0.1 > 1.0, so they count as equal. Against zero the right side is 0, so every
// nonzero number differs. A NaN makes the comparison false and counts as no difference.
bool differsFuzzily(double a, double b)
{
    return std::fabs(a - b) * 1000000000000.0 > std::min(std::fabs(a), std::fabs(b));
}

} // namespace

ConfigurationManager::ConfigurationManager(DeviceProxy *proxy, RegistryManager *registry,
                                           QObject *parent)
    : QObject(parent)
    , m_deviceProxy(proxy)
    , m_registry(registry)
{
    // The schedule must exist before the wiring, because connectSignals connects to m_schedule
    // without a null check.
    resetCfgs();
    connectSignals();
}

ConfigurationManager::~ConfigurationManager()
{
    // Cut first, so that no device or schedule signal reaches a slot of this object while its
    // steps are being deleted.
    disconnectSignals();
    QStringList pointers;
    for (const BaseCfg *cfg : std::as_const(m_cfgs))
        pointers << QString::number(quintptr(cfg), 16);
    qDebug() << this << "frees" << pointers;
    qDeleteAll(m_cfgs);
    m_cfgs.clear();
    qDeleteAll(m_backupCfgs);
    m_backupCfgs.clear();
    delete m_schedule;
    delete m_backupSchedule;
}

// This connection is made outside m_connections, so disconnectSignals leaves it alone and a file
// can still be loaded after any rewiring. The old source is disconnected first, so only the
// current one triggers loadFromFile.
void ConfigurationManager::setFileManager(RunFileSource *fileManager)
{
    if (m_fileManager)
        disconnect(m_fileManager, nullptr, this, nullptr);
    m_fileManager = fileManager;
    if (m_fileManager)
        connect(m_fileManager, &RunFileSource::cfgsAvailable, this,
                &ConfigurationManager::loadFromFile);
}

QMap<int, int> ConfigurationManager::ssQueryOpts() const
{
    return m_registry ? m_registry->ssQueryOpts() : QMap<int, int>();
}

AnalogInMap *ConfigurationManager::analogInVoltageMap() const
{
    return m_registry ? m_registry->analogVinMap() : nullptr;
}

AnalogInMap *ConfigurationManager::analogInCurrentMap() const
{
    return m_registry ? m_registry->analogIinMap() : nullptr;
}

// ---------------------------------------------------------------- wiring

void ConfigurationManager::connectSignals()
{
    // Every handle goes into m_connections so that disconnectSignals can undo exactly this set. A
    // connection added here without being stored would be doubled at the next rewiring, and its
    // slot would then run twice per signal.
    auto &c = m_connections;
    if (m_deviceProxy) {
        DeviceProxy *p = m_deviceProxy;
        c << connect(p, &DeviceProxy::rgaConnected, this, &ConfigurationManager::onRgaConnected);
        c << connect(p, &DeviceProxy::rgaDisconnected, this,
                     &ConfigurationManager::resetPressureReduction);
        c << connect(p, &DeviceManager::scanFinished, this, &ConfigurationManager::onScanFinished);
        c << connect(p, &DeviceManager::scanAborted, this, &ConfigurationManager::onScanAborted);
        c << connect(p, &DeviceManager::rgaIdAvailable, this,
                     &ConfigurationManager::updateCfgsRgaModel);
        c << connect(p, &DeviceProxy::hwControlFinished, this,
                     &ConfigurationManager::onHwControlFinished);
        c << connect(p, &DeviceManager::cemVoltageChanged, this,
                     &ConfigurationManager::updatePeakTuningDetector);
        c << connect(p, &DeviceManager::hwTriggerFired, this,
                     &ConfigurationManager::onHwTriggerFired);
    }
    // These connections belong to the schedule object current at this moment. Whoever points
    // m_schedule at another object has to disconnect before and connect again after, as the peak
    // tuning methods do.
    Schedule *s = m_schedule;
    c << connect(this, &ConfigurationManager::cycleEnded, s, &Schedule::onCycleEnded);
    c << connect(s, &Schedule::nextActionDue, this, &ConfigurationManager::onNextActionDue);
    c << connect(s, &Schedule::runExpired, this, &ConfigurationManager::onRunExpired);
    c << connect(s, &Schedule::runStopped, this, &ConfigurationManager::onRunStopped);
    c << connect(s, &Schedule::intervalWaitStarted, this,
                 &ConfigurationManager::showIntervalWaitDialog);
    c << connect(s, &Schedule::intervalWaitEnded, this, &ConfigurationManager::hideWaitDialog);
    c << connect(s, &Schedule::paused, this, &ConfigurationManager::hideWaitDialog);
    c << connect(s, &Schedule::resumed, this, &ConfigurationManager::hideWaitDialog);
    c << connect(s, &Schedule::pausing, this, &ConfigurationManager::showPausingWaitDialog);
    if (m_registry) {
        c << connect(m_registry, &RegistryManager::ssQueryOptsChanged, this,
                     &ConfigurationManager::ssQueryOptsChanged);
        c << connect(m_registry, &RegistryManager::analogInMapChanged, this,
                     &ConfigurationManager::analogInMapChanged);
    }
}

// Connections made by others to the signals of this object stay intact, so editors need not
// reconnect after a rewiring.
void ConfigurationManager::disconnectSignals()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

// ---------------------------------------------------------------- step list

BaseCfg *ConfigurationManager::createCfg(int mode)
{
    if (massRangeModes.contains(mode))
        return new MassRangeCfg(mode, this);
    if (mode == ScanMode_PressureVsTime)
        return new MultiMassCfg(mode, this);
    if (mode == ScanMode_LeakTest) {
        auto *cfg = new MultiMassCfg(mode, this);
        const QString key = QStringLiteral("LeakTest/LeakRateFactor");
        // The stored factor is applied only when the key exists; otherwise the step keeps the
        // factor it was constructed with.
        if (m_registry && m_registry->contains(key))
            cfg->setLeakRateFactor(m_registry->value(key).toDouble());
        auto *helium = new SingleMassCfg(nullptr);
        helium->setName(QStringLiteral("Helium"));
        helium->setMass(4);
        helium->setScanRate(70.0);
        cfg->addGas(helium);
        // Lets the helium gas adapt its mass whenever the leak test step is given another
        // instrument model.
        connect(cfg, &BaseCfg::rgaModelChanged, helium, &SingleMassCfg::adjustMass);
        return cfg;
    }
    if (mode == ScanMode_HardwareControl)
        return new ControlCfg(this);
    // Callers must expect null for a mode without a step type: insertCfg ignores it and
    // changeCfgMode keeps the old step.
    return nullptr;
}

// Picks the type by mode and then verifies it by cast, so a step whose class does not fit its mode
// gives null instead of a wrong copy.
BaseCfg *ConfigurationManager::cloneCfg(const BaseCfg *source) const
{
    if (!source)
        return nullptr;
    const int mode = source->mode();
    // Clones are handed the manager as a non-const pointer, which this const method can only
    // obtain by the cast.
    auto *self = const_cast<ConfigurationManager *>(this);
    if (massRangeModes.contains(mode)) {
        if (auto *cfg = qobject_cast<const MassRangeCfg *>(source))
            return cfg->clone(self);
    } else if (multiMassModes.contains(mode)) {
        if (auto *cfg = qobject_cast<const MultiMassCfg *>(source))
            return cfg->clone(self);
    } else if (mode == ScanMode_HardwareControl) {
        if (auto *cfg = qobject_cast<const ControlCfg *>(source))
            return cfg->clone(self);
    }
    return nullptr;
}

// Used by the single-step edits. The timer is bound to this object, so a pending report is dropped
// when the manager is destroyed. Indexes captured by the emitter are those of the time of the
// edit; after several edits in a row the list may already have moved on when a receiver gets them.
// The saved data file is released only after the receivers have run.
void ConfigurationManager::announce(std::function<void()> emitter)
{
    // Receivers see the list already changed, after the editing call returned.
    QTimer::singleShot(0, this, [this, emitter = std::move(emitter)] {
        emitter();
        if (m_fileManager)
            m_fileManager->releaseSavedDataFile();
    });
}

void ConfigurationManager::insertNewCfg(int index, int mode)
{
    insertCfg(index, createCfg(mode));
}

void ConfigurationManager::insertCfgCopy(int index, const BaseCfg *source)
{
    insertCfg(index, cloneCfg(source));
}

void ConfigurationManager::insertCfg(int index, BaseCfg *cfg)
{
    // An index equal to the size is valid and appends: with 3 steps, 0 to 3 are accepted and 4
    // deletes the new step. Deleting a null step is harmless.
    if (!cfg || index < 0 || index > m_cfgs.size()) {
        delete cfg;
        return;
    }
    m_cfgs.insert(index, cfg);
    applyRgaModelToCfg(index);
    announce([this, index] { Q_EMIT cfgInserted(index); });
}

void ConfigurationManager::removeCfg(int index)
{
    if (index < 0 || index >= m_cfgs.size())
        return;
    delete m_cfgs.takeAt(index);
    announce([this, index] { Q_EMIT cfgRemoved(index); });
}

void ConfigurationManager::swapCfgs(int i, int j)
{
    if (i < 0 || j < 0 || i >= m_cfgs.size() || j >= m_cfgs.size())
        return;
    m_cfgs.swapItemsAt(i, j);
    announce([this, i, j] { Q_EMIT cfgsSwapped(i, j); });
}

// What carries over depends on both modes. Between two mass range modes copyFrom transfers the
// settings; between other scan modes only the detector is kept; with a non-scan mode on either
// side the new step starts from its defaults. The old step is deleted, so pointers to it must not
// be kept across this call.
void ConfigurationManager::changeCfgMode(int index, int newMode)
{
    if (index < 0 || index >= m_cfgs.size())
        return;
    BaseCfg *old = m_cfgs.at(index);
    const int oldMode = old->mode();
    // Created before the old step is touched, so an unsupported mode leaves the list unchanged.
    BaseCfg *cfg = createCfg(newMode);
    if (!cfg)
        return;
    if (massRangeModes.contains(oldMode) && massRangeModes.contains(newMode)) {
        auto *from = qobject_cast<MassRangeCfg *>(old);
        auto *to = qobject_cast<MassRangeCfg *>(cfg);
        if (from && to)
            to->copyFrom(from);
    } else if (scanModes.contains(oldMode) && scanModes.contains(newMode)) {
        auto *from = qobject_cast<ScanCfg *>(old);
        auto *to = qobject_cast<ScanCfg *>(cfg);
        if (from && to)
            to->setDetector(from->detector());
    }
    m_cfgs[index] = cfg;
    delete old;
    applyRgaModelToCfg(index);
    announce([this, index, oldMode, newMode] { Q_EMIT cfgUpdated(index, oldMode, newMode); });
}

void ConfigurationManager::notifyCfgUpdated(int index)
{
    if (index < 0 || index >= m_cfgs.size())
        return;
    announce([this, index] {
        // The mode is read when the report goes out, not when it was requested. If the list has
        // become shorter by then and the index is gone, ScanMode_None is reported.
        const int mode = index < m_cfgs.size() ? int(m_cfgs.at(index)->mode()) : int(ScanMode_None);
        Q_EMIT cfgUpdated(index, mode, mode);
    });
}

// Takes copies, so the caller keeps its own steps. The present steps are deleted before the
// copying starts, therefore the sources must not be steps of this list. Sources that cannot be
// cloned are left out, and no signal is emitted; loadFromFile does that for its own use.
void ConfigurationManager::setCfgs(const QList<BaseCfg *> &cfgs)
{
    qDeleteAll(m_cfgs);
    m_cfgs.clear();
    for (const BaseCfg *source : cfgs) {
        if (BaseCfg *cfg = cloneCfg(source))
            m_cfgs.append(cfg);
    }
}

// Leaves one analog step and a new schedule. It neither deletes an earlier schedule nor wires the
// new one: exitPeakTuning deletes the old one first, and both callers here connect the signals
// afterwards.
void ConfigurationManager::resetCfgs()
{
    qDeleteAll(m_cfgs);
    m_cfgs.clear();
    m_cfgs.append(createCfg(ScanMode_Analog));
    m_schedule = new Schedule(this);
}

void ConfigurationManager::applyRgaModelToCfg(int index)
{
    if (index < 0 || index >= m_cfgs.size() || !m_deviceProxy)
        return;
    // Without a valid id the step keeps the range it has; updateCfgsRgaModel sets it for the whole
    // list once an id with a usable range arrives.
    const QString id = m_deviceProxy->rgaId();
    if (isValidRgaId(id))
        m_cfgs.at(index)->setRgaModel(massRangeFromRgaId(id));
}

void ConfigurationManager::loadFromFile()
{
    if (!m_fileManager || m_fileManager->steps().isEmpty())
        return;
    // Signals the schedule emits while it is being overwritten must not drive this object, so the
    // wiring is off until steps and schedule match. Receivers are told after that, and the
    // instrument's range is applied to the loaded steps last.
    disconnectSignals();
    setCfgs(m_fileManager->steps());
    m_schedule->copyFrom(m_fileManager->schedule());
    connectSignals();
    Q_EMIT cfgsUpdated();
    Q_EMIT scheduleUpdated();
    updateCfgsRgaModel(m_deviceProxy ? m_deviceProxy->rgaId() : QString());
}

// A range of 100 or more is taken as real and set on all steps, with one signal if at least one of
// them had another range. A smaller one leaves the steps alone and asks the device for its id
// again after half a second; since rgaIdAvailable leads back here, this can repeat until a usable
// id comes.
void ConfigurationManager::updateCfgsRgaModel(const QString &rgaId)
{
    const int range = massRangeFromRgaId(rgaId);
    if (range >= 100) {
        bool changed = false;
        for (BaseCfg *cfg : std::as_const(m_cfgs)) {
            changed = changed || cfg->rgaModel() != range;
            cfg->setRgaModel(range);
        }
        if (changed)
            Q_EMIT rgaModelChanged(range);
        return;
    }
    if (!m_deviceProxy)
        return;
    QTimer::singleShot(500, this, [this] {
        if (m_deviceProxy)
            m_deviceProxy->reqRgaId();
    });
}

// ---------------------------------------------------------------- peak tuning

void ConfigurationManager::enterPeakTuning()
{
    disconnectSignals();
    // Drops whatever an earlier backup left. Entry and exit have to alternate, because a second
    // entry would delete the saved steps here and save the tuning steps in their place.
    qDeleteAll(m_backupCfgs);
    m_backupCfgs.clear();
    delete m_backupSchedule;
    m_backupCfgs = m_cfgs;
    // The pointers now belong to the backup. Without this clear, buildPeakTuneCfgs would delete
    // the very steps that exitPeakTuning is to restore.
    m_cfgs.clear();
    m_backupSchedule = m_schedule;
    // Instruments of the V00 series start in mode 0, all others, and the case without a device, in
    // mode 1.
    const int mode = m_deviceProxy && m_deviceProxy->rgaSeries() == SW::RgaSeries_V00 ? 0 : 1;
    buildPeakTuneCfgs(mode);
    m_schedule = new Schedule(this);
    m_schedule->t_setNCycles(1);
    if (mode == 0)
        m_schedule->t_setEnableNCycles(true);
    connectSignals();
    updateCfgsRgaModel(m_deviceProxy ? m_deviceProxy->rgaId() : QString());
    Q_EMIT peakTuneCfgsUpdated(mode);
    Q_EMIT scheduleUpdated();
}

void ConfigurationManager::setPeakTuningMode(int mode)
{
    // Has to come before the rebuild, which deletes the steps that hold the edited masses.
    saveAutoTuneMasses(m_cfgs);
    buildPeakTuneCfgs(mode);
    // The cycle limit of 1 set on entry takes effect in every mode but 1; in mode 1 the limit is
    // switched off.
    m_schedule->t_setEnableNCycles(mode != 1);
    Q_EMIT peakTuneCfgsUpdated(mode);
    Q_EMIT scheduleUpdated();
}

// Mode 1 gives a single step holding the whole mass list; any other mode gives two steps, for
// masses 4 and 84. The current steps are deleted, so a caller that still needs them must have
// moved them out of m_cfgs.
void ConfigurationManager::buildPeakTuneCfgs(int mode)
{
    const int detector = m_deviceProxy && m_deviceProxy->isCemOn() ? 1 : 0;
    QList<BaseCfg *> cfgs;
    if (mode == 1) {
        QList<int> masses = autoTuneMasses();
        // Fewer than two stored masses are replaced as a whole: a stored list of 28 and a text
        // that is no number yields only 28, and the pair 28 and 84 is used.
        if (masses.size() < 2)
            masses = {28, 84};
        auto *cfg = new PeakTuneCfg(1, this);
        cfg->setMasses(masses);
        cfgs << cfg;
    } else {
        for (int mass : {4, 84}) {
            auto *cfg = new PeakTuneCfg(mode, this);
            cfg->setMass(mass);
            cfgs << cfg;
        }
    }
    for (BaseCfg *cfg : std::as_const(cfgs))
        static_cast<PeakTuneCfg *>(cfg)->setDetector(detector);
    // The static_cast above relies on the local list holding nothing but PeakTuneCfg objects,
    // which is why the detector is set before the lists are exchanged.
    qDeleteAll(m_cfgs);
    m_cfgs = cfgs;
}

QList<int> ConfigurationManager::autoTuneMasses() const
{
    QList<int> masses;
    const QString key = QStringLiteral("PeakTuning/AutoTuneMasses");
    if (!m_registry || !m_registry->contains(key))
        return masses;
    const QVariantList values = m_registry->value(key).toList();
    for (const QVariant &value : values) {
        bool ok = false;
        const int mass = value.toInt(&ok);
        if (ok)
            masses << mass;
    }
    return masses;
}

// Steps other than mode 1 tuning steps are skipped, and an empty mass list does not overwrite the
// stored one. If several steps qualify, the last one wins.
void ConfigurationManager::saveAutoTuneMasses(const QList<BaseCfg *> &cfgs)
{
    if (!m_registry)
        return;
    for (const BaseCfg *cfg : cfgs) {
        auto *tune = qobject_cast<const PeakTuneCfg *>(cfg);
        if (!tune || tune->tuneMode() != 1 || tune->masses().isEmpty())
            continue;
        QVariantList masses;
        for (int mass : tune->masses())
            masses << mass;
        m_registry->setValue(QStringLiteral("PeakTuning/AutoTuneMasses"), masses);
    }
}

void ConfigurationManager::exitPeakTuning()
{
    saveAutoTuneMasses(m_cfgs);
    disconnectSignals();
    // With a backup the original step and schedule objects return, so their settings are as they
    // were on entry. Without one the manager falls back to the default list and a new schedule.
    if (!m_backupCfgs.isEmpty() && m_backupSchedule) {
        qDeleteAll(m_cfgs);
        m_cfgs = m_backupCfgs;
        m_backupCfgs.clear();
        // The tuning schedule stays a child until the controller goes.
        m_schedule = m_backupSchedule;
        m_backupSchedule = nullptr;
    } else {
        qDeleteAll(m_cfgs);
        m_cfgs.clear();
        delete m_schedule;
        m_schedule = nullptr;
        resetCfgs();
    }
    connectSignals();
    updateCfgsRgaModel(m_deviceProxy ? m_deviceProxy->rgaId() : QString());
    Q_EMIT cfgsRestored();
    Q_EMIT scheduleUpdated();
}

// Detector 1 is chosen from the instrument's active minimum voltage upward, that value included,
// and 0 below it. Outside peak tuning no step passes the cast and nothing changes.
void ConfigurationManager::updatePeakTuningDetector(int cemVolts)
{
    if (!m_deviceProxy)
        return;
    const int detector = cemVolts >= m_deviceProxy->activeMinCemVoltage() ? 1 : 0;
    for (BaseCfg *cfg : std::as_const(m_cfgs)) {
        if (auto *tune = qobject_cast<PeakTuneCfg *>(cfg))
            tune->setDetector(detector);
    }
}

// ---------------------------------------------------------------- instrument settings

void ConfigurationManager::onRgaConnected(const QString &id)
{
    // Switches off stored queries by instrument family: key 1000 is set to 0 for an id that
    // isCisId accepts, every other key for an id that isZ20Id rejects. The remaining options keep
    // their values, and the result is written back to the registry.
    if (m_registry) {
        QMap<int, int> options = m_registry->ssQueryOpts();
        for (auto it = options.begin(); it != options.end(); ++it) {
            if (it.key() == 1000) {
                if (isCisId(id))
                    it.value() = 0;
            } else if (!isZ20Id(id)) {
                it.value() = 0;
            }
        }
        m_registry->setSsQueryOpts(options);
    }
    loadPressureReduction(id);
}

// Puts the settings under the serial number, so each instrument has its own: serial 12345 gives
// SN12345/EnablePressureReduction.
QString ConfigurationManager::pressureReductionKey(const QString &rgaId, const char *word) const
{
    return QStringLiteral("SN") + rgaSerialFromId(rgaId) + QLatin1Char('/') + QLatin1String(word);
}

void ConfigurationManager::loadPressureReduction(const QString &rgaId)
{
    if (!m_registry)
        return;
    m_pressureReductionEnabled
        = m_registry->value(pressureReductionKey(rgaId, "EnablePressureReduction"), false).toBool();
    bool ok = false;
    const double factor
        = m_registry->value(pressureReductionKey(rgaId, "PressureReductionFactor"), 1.0)
              .toDouble(&ok);
    // A stored value that does not convert to a number falls back to 1.0, the same as a missing
    // one.
    m_pressureReductionFactor = ok ? factor : 1.0;
}

void ConfigurationManager::resetPressureReduction()
{
    m_pressureReductionEnabled = false;
    m_pressureReductionFactor = 1.0;
}

// An unchanged value returns early, so it causes neither a write nor a signal. Without a registry
// or device the value still applies in memory and is announced, but is not stored.
void ConfigurationManager::setPressureReductionEnabled(bool enabled)
{
    if (enabled == m_pressureReductionEnabled)
        return;
    m_pressureReductionEnabled = enabled;
    if (m_registry && m_deviceProxy)
        m_registry->setValue(
            pressureReductionKey(m_deviceProxy->rgaId(), "EnablePressureReduction"), enabled);
    Q_EMIT pressureReductionUpdated(m_pressureReductionEnabled, m_pressureReductionFactor);
}

void ConfigurationManager::setPressureReductionFactor(double factor)
{
    if (!differsFuzzily(factor, m_pressureReductionFactor))
        return;
    m_pressureReductionFactor = factor;
    if (m_registry && m_deviceProxy)
        m_registry->setValue(
            pressureReductionKey(m_deviceProxy->rgaId(), "PressureReductionFactor"), factor);
    Q_EMIT pressureReductionUpdated(m_pressureReductionEnabled, m_pressureReductionFactor);
}

// Changes both values with a single signal, so receivers never see the new switch together with
// the old factor, as they could with two separate setter calls.
void ConfigurationManager::setPressureReduction(bool enabled, double factor)
{
    if (enabled == m_pressureReductionEnabled && !differsFuzzily(factor, m_pressureReductionFactor))
        return;
    m_pressureReductionEnabled = enabled;
    m_pressureReductionFactor = factor;
    if (m_registry && m_deviceProxy) {
        const QString id = m_deviceProxy->rgaId();
        m_registry->setValue(pressureReductionKey(id, "EnablePressureReduction"), enabled);
        m_registry->setValue(pressureReductionKey(id, "PressureReductionFactor"), factor);
    }
    Q_EMIT pressureReductionUpdated(m_pressureReductionEnabled, m_pressureReductionFactor);
}

// ---------------------------------------------------------------- run control

void ConfigurationManager::run()
{
    if (m_state != RunState::Idle || !initiateRun())
        return;
    setRunState(RunState::Running);
    m_schedule->run();
}

void ConfigurationManager::runOnce()
{
    if (m_state != RunState::Idle || !initiateRun())
        return;
    setRunState(RunState::Running);
    m_schedule->runOnce();
}

void ConfigurationManager::pause(bool on)
{
    m_schedule->pause(on);
}

void ConfigurationManager::end()
{
    m_schedule->end();
}

void ConfigurationManager::stop()
{
    // The busy cursor stays until onRunStopped takes it away, which happens on both of its paths.
    RunHooks::setBusyCursor(true);
    m_schedule->stop();
}

void ConfigurationManager::onRunExpired()
{
    // A late step end after a stop must not end the run a second time.
    if (m_state == RunState::Idle)
        return;
    hideWaitDialog();
    Q_EMIT runEnded();
    qInfo().noquote() << "Run ended (expired)";
    setRunState(RunState::Idle);
}

void ConfigurationManager::onRunStopped()
{
    // A stop without a run has nothing to end, but the cursor set by stop still has to be
    // restored.
    if (m_state == RunState::Idle) {
        RunHooks::setBusyCursor(false);
        return;
    }
    hideWaitDialog();
    if (m_deviceProxy)
        m_deviceProxy->stopScans();
    qInfo().noquote() << "Run ended (stopped)";
    Q_EMIT runEnded();
    setRunState(RunState::Idle);
    RunHooks::setBusyCursor(false);
}

// Only a running run can be halted. Since run and runOnce require Idle, a new run cannot start
// until the schedule has reported the end of the halted one.
void ConfigurationManager::onScanAborted()
{
    if (m_state == RunState::Running)
        setRunState(RunState::Halted);
}

void ConfigurationManager::setRunState(RunState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT runStateChanged();
}

void ConfigurationManager::abortRun(const QString &reason)
{
    qCritical().noquote() << reason;
    // Not from inside the step start: the schedule may still be emitting.
    QTimer::singleShot(0, this, [this] {
        // Checked again when the timer fires, because the run may have ended in the meantime and
        // stop would then be needless.
        if (m_state != RunState::Idle)
            stop();
    });
}

// ---------------------------------------------------------------- wait dialog

QWidget *ConfigurationManager::parentWidget() const
{
    if (auto *widget = qobject_cast<QWidget *>(parent()))
        return widget;
    return Prompts::window();
}

// One dialog is created on first use and reused for each kind of waiting, so a new text replaces
// the previous one.
void ConfigurationManager::showWaitDialog(const QString &text)
{
    if (!m_waitDialog)
        m_waitDialog = new WaitDialog(parentWidget());
    m_waitDialog->setText(text);
    m_waitDialog->show();
}

void ConfigurationManager::showIntervalWaitDialog()
{
    showWaitDialog(tr("Waiting for a time trigger..."));
}

void ConfigurationManager::showHwTriggerWaitDialog()
{
    showWaitDialog(tr("Waiting for a hardware trigger..."));
}

void ConfigurationManager::showPausingWaitDialog()
{
    showWaitDialog(tr("Pausing...\r\nWaiting for the current cycle to finish."));
}

void ConfigurationManager::hideWaitDialog()
{
    if (m_waitDialog)
        m_waitDialog->hide();
}
