/*
 * Keeps one data object per configured step and feeds it from the run and device signals. The
 * objects follow a list of configurations, the run's or an opened file's, and must match it in
 * number and order. A run goes through run initiated, step started, scan started, timer ticks for
 * spectra, scan finished and step ended; the scan handlers compare m_currentStep with the
 * configuration manager's step and drop signals that do not fit. Values are held in m_dataUnit,
 * except in steps whose data could not be converted to it. File records are written from and read
 * into the same objects.
 */
#include "ScanDataManager.h"

#include "ConfigurationManager.h"
#include "DeviceProxy.h"
#include "PressureUnits.h"
#include "RunDataFile.h"
#include "Schedule.h"
#include "SpectrumStepData.h"
#include "StepConfig.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "scan/StatusState.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QFileDevice>
#include <QLocale>
#include <QtEndian>

#include <new>

#include <climits>

#include <utility>

ScanDataManager::ScanDataManager(DeviceProxy *device, ConfigurationManager *cfgManager,
                                 Preferences *prefs, QObject *parent)
    : QObject(parent)
    , m_device(device)
    , m_cfgManager(cfgManager)
    , m_prefs(prefs)
{
    // Registered by name so that the unit can be an argument of a queued signal.
    qRegisterMetaType<PressureUnit>("PressureUnit");
    // The list, the schedule and the maps are borrowed. m_cfgs points at the manager's own list,
    // so insertions and removals there show here at once, before m_steps has followed.
    if (cfgManager) {
        m_cfgs = &cfgManager->cfgs();
        m_schedule = cfgManager->schedule();
        m_vinMap = cfgManager->analogInVoltageMap();
        m_iinMap = cfgManager->analogInCurrentMap();
    }
    if (prefs)
        m_dataUnit = prefs->rgaData.pressureUnit;
    // Ten looks a second at the buffer of a spectrum scan in progress; the timer is started by
    // onScanStarted() only.
    m_liveTimer.setInterval(100);
    connectSignals();
}

ScanDataManager::~ScanDataManager()
{
    // Both lists are owned: the steps in use, and the run's steps while tuning has replaced them.
    qDeleteAll(m_steps);
    qDeleteAll(m_runStepsAside);
}

void ScanDataManager::connectSignals()
{
    connect(&m_liveTimer, &QTimer::timeout, this, &ScanDataManager::onUpdateTimerTimeout);
    if (ConfigurationManager *cm = m_cfgManager.data()) {
        connect(cm, &ConfigurationManager::runInitiated, this, &ScanDataManager::onRunInitiated);
        connect(cm, &ConfigurationManager::runEnded, this, &ScanDataManager::onRunEnded);
        connect(cm, &ConfigurationManager::stepStarted, this, &ScanDataManager::onStepStarted);
        connect(cm, &ConfigurationManager::stepEnded, this, &ScanDataManager::onStepEnded);
        connect(cm, &ConfigurationManager::cycleEnded, this, &ScanDataManager::onCycleEnded);
        connect(cm, &ConfigurationManager::cfgUpdated, this, &ScanDataManager::onCfgUpdated);
        connect(cm, &ConfigurationManager::cfgsUpdated, this, &ScanDataManager::onCfgsUpdated);
        connect(cm, &ConfigurationManager::cfgInserted, this, &ScanDataManager::onCfgInserted);
        connect(cm, &ConfigurationManager::cfgRemoved, this, &ScanDataManager::onCfgRemoved);
        connect(cm, &ConfigurationManager::cfgsSwapped, this, &ScanDataManager::onCfgsSwapped);
        connect(cm, &ConfigurationManager::peakTuneCfgsUpdated, this,
                &ScanDataManager::onPeakTuneCfgsUpdated);
        connect(cm, &ConfigurationManager::cfgsRestored, this, &ScanDataManager::onCfgsRestored);
        // Connected after onStepStarted(), as Qt calls slots in the order of their connection:
        // whoever hears this object's stepStarted() finds m_currentStep already set.
        connect(cm, &ConfigurationManager::stepStarted, this, &ScanDataManager::stepStarted);
    }
    if (m_prefs) {
        connect(m_prefs, &Preferences::rgaPressureUnitChanged, this,
                [this](PressureUnit previous, PressureUnit unit) { onUnitChanged(previous, unit); });
    }
    if (DeviceProxy *d = m_device) {
        connect(d, &DeviceManager::scanStarted, this, &ScanDataManager::onScanStarted);
        connect(d, &DeviceManager::scanFinished, this, &ScanDataManager::onScanFinished);
        connect(d, &DeviceManager::scanAborted, this, &ScanDataManager::onScanAborted);
        connect(d, &DeviceManager::scanDiscarded, this, &ScanDataManager::onScanDiscarded);
        connect(d, &DeviceManager::cemVoltageChanged, this,
                &ScanDataManager::updateIonCurrentConversionFactors);
        connect(d, &DeviceManager::cemStoredGainChanged, this,
                &ScanDataManager::updateIonCurrentConversionFactors);
        connect(d, &DeviceManager::ppSensitivityChanged, this,
                &ScanDataManager::updatePpIonCurrentConversionFactors);
        connect(d, &DeviceManager::tpSensitivityChanged, this,
                &ScanDataManager::updateTpIonCurrentConversionFactors);
        connect(d, &DeviceManager::tpSensitivityOffsetChanged, this,
                &ScanDataManager::updateTpOffset);
        connect(d, &DeviceManager::autoTuneResultsAvailable, this,
                &ScanDataManager::onAutoTuneResultsAvailable);
        connect(d, &DeviceManager::cisIonizerModeChanged, this,
                &ScanDataManager::onCisIonizerModeChanged);
        // The driver and its scan buffer go with the link.
        connect(d, &DeviceManager::disconnected, this, [this] {
            // A tick after the link is gone would read the driver's buffer, so the timer stops and
            // the borrowed pointer is cleared together.
            m_liveTimer.stop();
            m_raw = nullptr;
        });
    }
}

void ScanDataManager::setStatusManager(StatusState *status)
{
    m_status = status;
}

// Null for an index outside the list, -1 included, so the handlers can pass m_currentStep or
// managerStep() unchecked and test the result.
BaseStepData *ScanDataManager::stepData(int index) const
{
    return index >= 0 && index < m_steps.size() ? m_steps.at(index) : nullptr;
}

// One finished cycle in one step is enough; points of a first scan still running do not count
// through this test.
bool ScanDataManager::hasData() const
{
    for (const BaseStepData *step : m_steps) {
        if (step->cycleCount() > 0)
            return true;
    }
    return false;
}

bool ScanDataManager::isRunning() const
{
    return m_cfgManager && m_cfgManager->isRunning();
}

QDateTime ScanDataManager::runStartTime() const
{
    return m_schedule ? m_schedule->scanStartTime() : QDateTime();
}

FileManager *ScanDataManager::fileManager() const
{
    return m_fileManager;
}

// Counts the steps that record data and are not disabled: data modes 1, 0 and 2 with the last step
// disabled give 1.
int ScanDataManager::enabledDataStepCount() const
{
    int n = 0;
    for (const BaseStepData *step : m_steps)
        n += step->dataMode() != 0 && !step->isDisabled() ? 1 : 0;
    return n;
}

void ScanDataManager::setAnalogInMaps(AnalogInMap *vinMap, AnalogInMap *iinMap)
{
    m_vinMap = vinMap;
    m_iinMap = iinMap;
}

// The list that m_steps mirrors, index by index. It is the run's or a file's, and null when there
// is neither, which callers treat as no steps.
const QList<BaseCfg *> *ScanDataManager::followedCfgs() const
{
    return m_cfgs;
}

// The step the run is at, or -1 without a manager, the same value m_currentStep has between steps.
int ScanDataManager::managerStep() const
{
    return m_cfgManager ? m_cfgManager->currentStep() : -1;
}

// The device activity that belongs to a step's data mode is the mode plus one: mode 1 expects
// activity 2, mode 2 expects 3. A null step or one without data gives 0.
int ScanDataManager::expectedActivity(const BaseStepData *step)
{
    return step && step->dataMode() != 0 ? step->dataMode() + 1 : 0;
}

RgaParams *ScanDataManager::shownRgaParams() const
{
    return m_status ? m_status->rgaParams() : nullptr;
}

// ---------------------------------------------------------------------------
// Units

double ScanDataManager::ionCurrentConversionFactor(double sensitivity, int unit,
                                                   bool totalPressure, const DeviceProxy *device)
{
    return PressureUnits::ionCurrentFactor(sensitivity, unit, totalPressure, device);
}

double ScanDataManager::conversionFactor(int toUnit, int fromUnit, double sensitivity)
{
    return PressureUnits::conversionFactor(toUnit, fromUnit, sensitivity);
}

// Without shown parameters the answer is 1.0, which does not mean that the units agree;
// convertibleWithShownRga() tells whether a conversion is possible.
double ScanDataManager::conversionFactorFromShownRga(int toUnit, int fromUnit) const
{
    const RgaParams *params = shownRgaParams();
    if (!params)
        return 1.0;
    return conversionFactor(toUnit, fromUnit, params->ppSensitivity());
}

// Missing parameters count as a sensitivity of 0, with which ion currents and pressures cannot be
// turned into each other.
bool ScanDataManager::convertibleWithShownRga(int toUnit, int fromUnit) const
{
    const RgaParams *params = shownRgaParams();
    return PressureUnits::convertible(toUnit, fromUnit, params ? params->ppSensitivity() : 0.0);
}

// Decides in which unit values from a file are kept. When the file's sensitivity allows it they go
// to m_dataUnit with the matching factor; otherwise they keep fromUnit with factor 1.0. The caller
// must use both members together, or the step's unit would not describe its values.
ScanDataManager::StoredDataUnit ScanDataManager::storedDataUnit(int fromUnit,
                                                                const RgaParams *params) const
{
    const double sensitivity = params ? params->ppSensitivity() : 0.0;
    if (!PressureUnits::convertible(m_dataUnit, fromUnit, sensitivity))
        return {fromUnit, 1.0};
    return {m_dataUnit, conversionFactor(m_dataUnit, fromUnit, sensitivity)};
}

// Gives a step the factors, offset, unit and maps for the present device and unit. It does not
// rescale, so values already held must be in m_dataUnit before the call. Without a device the
// sensitivities and the offset are taken as 0.
void ScanDataManager::applyStepFactors(BaseStepData *step)
{
    const double pp = m_device ? m_device->ppSensitivity() : 0.0;
    const double tp = m_device ? m_device->tpSensitivity() : 0.0;
    const double offset = m_device ? m_device->tpSensitivityOffset() : 0.0;
    step->setPpFactor(ionCurrentConversionFactor(pp, m_dataUnit, false, m_device));
    step->setTpFactor(ionCurrentConversionFactor(tp, m_dataUnit, true, m_device));
    step->setTpOffset(offset * PressureUnits::unitScale(m_dataUnit, tp));
    step->setDevice(m_device);
    step->setDataUnit(m_dataUnit);
    step->setAnalogInMaps(m_vinMap.data(), m_iinMap.data());
}

// Changes the unit of all steps that hold data, using the sensitivities of the shown parameters
// and not those of the device. Nothing happens when the unit is the current one or no status
// manager is set.
void ScanDataManager::convertToUnit(int unit)
{
    const int old = m_dataUnit;
    if (unit == old || !m_status)
        return;
    const RgaParams *params = shownRgaParams();
    // With no parameters there is no factor to compute: the steps take the new unit and their
    // values are left as they are.
    if (!params) {
        m_dataUnit = unit;
        for (BaseStepData *step : std::as_const(m_steps)) {
            if (step->dataMode() != 0)
                step->setDataUnit(unit);
        }
        return;
    }
    const double p = params->ppSensitivity();
    const double t = params->tpSensitivity();
    const double off = params->tpSensitivityOffset();
    // This only warns. The loop below still runs, and the test for each step decides whether its
    // values can be converted.
    if (qAbs(p) <= 1e-12 && qAbs(t) <= 1e-12) {
        qWarning().noquote() << "Attempting to convert data to new unit"
                             << pressureUnitNames.value(unit)
                             << "when partial & total pressure sensitivity factors are 0."
                             << "The conversion would leave the values unchanged.";
    }
    const double offset = PressureUnits::unitScale(unit, t) * off;
    m_dataUnit = unit;
    const double newPp = ionCurrentConversionFactor(p, unit, false, m_device);
    const double newTp = ionCurrentConversionFactor(t, unit, true, m_device);
    for (BaseStepData *step : std::as_const(m_steps)) {
        if (step->dataMode() == 0)
            continue;
        // A shown file's step may hold its own unit; ion currents without a
        // sensitivity cannot become pressures (nor pressures currents).
        const int from = step->dataUnit();
        // A step skipped here keeps its values, factors and unit as they were, so its dataUnit()
        // can differ from m_dataUnit afterwards.
        if (!PressureUnits::convertible(unit, from, p))
            continue;
        // Two kinds of factor meet here: rescale() takes the ratio between the step's old unit and
        // the new one for values already held, while the setters take the factor from ion current
        // to the new unit.
        step->rescale(conversionFactor(unit, from, p), conversionFactor(unit, from, t));
        step->setPpFactor(newPp);
        step->setTpFactor(newTp);
        step->setTpOffset(offset);
        step->setDataUnit(unit);
    }
}

void ScanDataManager::onUnitChanged(int previous, int unit)
{
    Q_UNUSED(previous)
    convertToUnit(unit);
}

// Called when the multiplier's voltage or stored gain changes. The sensitivities are read from the
// device again and both factors renewed; the values already held are not rescaled.
void ScanDataManager::updateIonCurrentConversionFactors()
{
    if (!m_device)
        return;
    const double pp = ionCurrentConversionFactor(m_device->ppSensitivity(), m_dataUnit, false, m_device);
    const double tp = ionCurrentConversionFactor(m_device->tpSensitivity(), m_dataUnit, true, m_device);
    for (BaseStepData *step : std::as_const(m_steps)) {
        if (step->dataMode() != 0) {
            step->setPpFactor(pp);
            step->setTpFactor(tp);
        }
    }
}

// The sensitivity comes with the signal instead of being read from the device; steps without data
// have no use for it and are passed over.
void ScanDataManager::updatePpIonCurrentConversionFactors(double sensitivity)
{
    const double pp = ionCurrentConversionFactor(sensitivity, m_dataUnit, false, m_device);
    for (BaseStepData *step : std::as_const(m_steps)) {
        if (step->dataMode() != 0)
            step->setPpFactor(pp);
    }
}

void ScanDataManager::updateTpIonCurrentConversionFactors(double sensitivity)
{
    const double tp = ionCurrentConversionFactor(sensitivity, m_dataUnit, true, m_device);
    for (BaseStepData *step : std::as_const(m_steps)) {
        if (step->dataMode() != 0)
            step->setTpFactor(tp);
    }
}

void ScanDataManager::updateTpOffset(double offset)
{
    // The offset is scaled to the data unit, and that scale itself depends on the total pressure
    // sensitivity, hence the look at the device.
    const double tp = m_device ? m_device->tpSensitivity() : 0.0;
    const double value = PressureUnits::unitScale(m_dataUnit, tp) * offset;
    for (BaseStepData *step : std::as_const(m_steps)) {
        if (step->dataMode() != 0)
            step->setTpOffset(value);
    }
}

// Passed on through the signal of each spectrum step, not just the one running; steps of other
// kinds are left out.
void ScanDataManager::onAutoTuneResultsAvailable(const QByteArray &results)
{
    for (BaseStepData *step : std::as_const(m_steps)) {
        if (auto *spectrum = qobject_cast<SpectrumStepData *>(step))
            emit spectrum->autoTuneResultsAvailable(results);
    }
}

void ScanDataManager::onCisIonizerModeChanged(int mode)
{
    Q_UNUSED(mode)
    if (m_device)
        updatePpIonCurrentConversionFactors(m_device->ppSensitivity());
}

// ---------------------------------------------------------------------------
// Steps

BaseStepData *ScanDataManager::makeStep(int index, BaseCfg *cfg, const Schedule *schedule)
{
    // An installed factory takes the place of createStepData(). Either way the factors are applied
    // here, so a factory need not set them.
    BaseStepData *step = m_stepFactory ? m_stepFactory(index, cfg, schedule, this)
                                       : createStepData(index, cfg, schedule, this);
    if (step->dataMode() != 0)
        applyStepFactors(step);
    return step;
}

// Throws away the steps and their data and builds new ones for the followed list, or none without
// a list. Pointers from stepData() are dead afterwards. It emits nothing; the handlers that call
// it announce the new steps once they are complete.
void ScanDataManager::createSteps()
{
    m_currentStep = -1;
    m_holdsRunSteps = false;
    qDeleteAll(m_steps);
    m_steps.clear();
    const QList<BaseCfg *> *cfgs = followedCfgs();
    if (!cfgs)
        return;
    for (qsizetype i = 0; i < cfgs->size(); ++i)
        m_steps.append(makeStep(int(i), cfgs->at(i), m_schedule));
}

// Builds steps for a file without touching those in use, so a file that fails to load leaves the
// present data alone. The caller owns the result until it is handed to takeFileSteps().
QList<BaseStepData *> ScanDataManager::makeFileSteps(const QList<BaseCfg *> &cfgs,
                                                     const Schedule *schedule,
                                                     AnalogInMap *vinMap, AnalogInMap *iinMap)
{
    QList<BaseStepData *> steps;
    for (qsizetype i = 0; i < cfgs.size(); ++i) {
        BaseStepData *step = makeStep(int(i), cfgs.at(i), schedule);
        // makeStep() has just set the maps this object follows; the file's own must replace them.
        if (step->dataMode() != 0)
            step->setAnalogInMaps(vinMap, iinMap);
        steps.append(step);
    }
    return steps;
}

// Takes ownership of the steps and deletes the former ones. The configurations, schedule and maps
// are only pointed to and must outlive their use here. No signal is sent.
void ScanDataManager::takeFileSteps(const QList<BaseCfg *> *cfgs, Schedule *schedule,
                                    AnalogInMap *vinMap, AnalogInMap *iinMap,
                                    const QList<BaseStepData *> &steps)
{
    m_currentStep = -1;
    // File steps are not the run's own, so setRunStepsAside() will not keep them when tuning
    // begins.
    m_holdsRunSteps = false;
    qDeleteAll(m_steps);
    m_steps = steps;
    m_cfgs = cfgs;
    m_schedule = schedule;
    setAnalogInMaps(vinMap, iinMap);
}

// Brings the index stored in each step back in line with its place after an insertion, removal or
// swap. The shorter of the two lists sets the limit, as they may differ for a moment.
void ScanDataManager::renumberSteps()
{
    const qsizetype n = followedCfgs() ? followedCfgs()->size() : 0;
    for (qsizetype i = 0; i < m_steps.size() && i < n; ++i)
        m_steps.at(i)->setStepIndex(int(i));
}

void ScanDataManager::onCfgsUpdated()
{
    createSteps();
    emit stepsCreated();
}

// Turns from an opened file back to the manager's configurations and builds empty steps for them.
// Without a manager all pointers become null and the step list ends up empty.
void ScanDataManager::followRunSteps()
{
    m_cfgs = m_cfgManager ? &m_cfgManager->cfgs() : nullptr;
    m_schedule = m_cfgManager ? m_cfgManager->schedule() : nullptr;
    setAnalogInMaps(m_cfgManager ? m_cfgManager->analogInVoltageMap() : nullptr,
                    m_cfgManager ? m_cfgManager->analogInCurrentMap() : nullptr);
    onCfgsUpdated();
}

void ScanDataManager::onCfgsRestored()
{
    // The pointers are renewed first, because giveRunStepsBack() compares the kept steps with the
    // list followed now.
    if (m_cfgManager) {
        m_cfgs = &m_cfgManager->cfgs();
        m_schedule = m_cfgManager->schedule();
    }
    // When the measured steps fit they come back with their data, and stepsCreated() is sent all
    // the same, since the objects in the list have changed. Otherwise new, empty steps are built.
    if (giveRunStepsBack()) {
        emit stepsCreated();
        emit runStepsGivenBack();
        return;
    }
    createSteps();
    emit stepsCreated();
}

void ScanDataManager::onPeakTuneCfgsUpdated()
{
    // Must come before createSteps(), which deletes what m_steps holds and clears m_holdsRunSteps.
    setRunStepsAside();
    if (m_cfgManager)
        m_cfgs = &m_cfgManager->cfgs();
    createSteps();
    emit peakTuneStepsCreated();
}

void ScanDataManager::setRunStepsAside()
{
    // Only the run's own steps, once: a change of tuning mode builds the
    // tuning steps again.
    if (!m_runStepsAside.isEmpty() || !m_holdsRunSteps || !hasData())
        return;
    // The exchange leaves m_steps empty, so the createSteps() that follows has nothing of the run
    // to delete. The cycle count belongs to these steps and is kept with them.
    m_runStepsAside = std::exchange(m_steps, {});
    m_cycleCountAside = m_cycleCount;
}

bool ScanDataManager::giveRunStepsBack()
{
    // Emptied at once whatever the outcome: the steps are either put back below or deleted, and
    // are not offered a second time.
    const QList<BaseStepData *> aside = std::exchange(m_runStepsAside, {});
    // The run controller gives back the very steps the data were measured
    // with, or the data stay aside no more.
    const QList<BaseCfg *> *cfgs = followedCfgs();
    bool fits = cfgs && !aside.isEmpty() && cfgs->size() == aside.size();
    // Each step must still have the very same configuration object at its index, and its data must
    // be in the current unit. convertToUnit() walks m_steps only, so after a change of unit during
    // tuning the kept data no longer fit.
    for (qsizetype i = 0; fits && i < aside.size(); ++i)
        fits = aside.at(i)->cfg() == cfgs->at(i)
            && (aside.at(i)->dataMode() == 0 || aside.at(i)->dataUnit() == m_dataUnit);
    if (!fits) {
        // m_steps is untouched at this point; on false the caller replaces it.
        qDeleteAll(aside);
        return false;
    }
    m_currentStep = -1;
    qDeleteAll(m_steps);
    m_steps = aside;
    m_cycleCount = m_cycleCountAside;
    m_holdsRunSteps = true;
    for (BaseStepData *step : std::as_const(m_steps)) {
        // Sensitivities may have changed while tuning; the stored values stay.
        if (step->dataMode() != 0)
            applyStepFactors(step);
        // Shown as an opened run is: its last cycle, not a scan the stop cut.
        if (auto *spectrum = qobject_cast<SpectrumStepData *>(step))
            spectrum->showLastScan();
    }
    return true;
}

void ScanDataManager::dropRunStepsAside()
{
    qDeleteAll(std::exchange(m_runStepsAside, {}));
}

// Follows a change of a step's mode or settings. The data object is reset in place when its class
// suits the new mode and replaced when it does not, so pointers to it survive only the first case.
void ScanDataManager::onCfgUpdated(int index, int oldMode, int newMode)
{
    const QList<BaseCfg *> *cfgs = followedCfgs();
    if (index < 0 || index >= m_steps.size() || !cfgs || index >= cfgs->size())
        return;
    BaseCfg *cfg = cfgs->at(index);
    // Judged by the data object held, not by the announced old mode: a step inserted and switched
    // before either announcement was delivered already got data of the new kind, which a plot may
    // hold by now.
    BaseStepData *held = m_steps.at(index);
    const bool heldSpectrum = qobject_cast<SpectrumStepData *>(held) != nullptr;
    const bool heldPvst = qobject_cast<PvstStepData *>(held) != nullptr;
    // A step is of a spectrum class, a Pvst class or neither. Going from one spectrum mode to
    // another keeps the object; going from a spectrum mode to one that is neither kind needs a new
    // one.
    const bool sameClass = isSpectrumMode(newMode) ? heldSpectrum
        : isPvstMode(newMode)                      ? heldPvst
                                                   : !heldSpectrum && !heldPvst;
    if (sameClass) {
        m_steps.at(index)->reset(index, cfg, nullptr);
    } else {
        BaseStepData *step = makeStep(index, cfg, nullptr);
        delete m_steps.at(index);
        m_steps[index] = step;
    }
    // Mode 5 is announced as 0: a change from 5 to 1 goes out as 0 to 1, and one from 5 to 0 as 0
    // to 0.
    emit stepUpdated(index, oldMode == 5 ? 0 : oldMode, newMode == 5 ? 0 : newMode);
}

void ScanDataManager::onCfgInserted(int index)
{
    const QList<BaseCfg *> *cfgs = followedCfgs();
    // The configuration is already in the list when this is called. With three steps held, index 3
    // appends and index 4 is ignored.
    if (!cfgs || index < 0 || index >= cfgs->size() || index > m_steps.size())
        return;
    m_steps.insert(index, makeStep(index, cfgs->at(index), m_schedule));
    renumberSteps();
    emit stepInserted(index);
}

void ScanDataManager::onCfgRemoved(int index)
{
    if (index < 0 || index >= m_steps.size())
        return;
    // The data object is gone before stepRemoved() goes out, so listeners may use the index but no
    // pointer they kept.
    delete m_steps.takeAt(index);
    renumberSteps();
    emit stepRemoved(index);
}

void ScanDataManager::onCfgsSwapped(int a, int b)
{
    if (a < 0 || b < 0 || a >= m_steps.size() || b >= m_steps.size())
        return;
    // The data objects change places as their configurations did, so measured data stay with their
    // step; only the stored indexes need renewing.
    m_steps.swapItemsAt(a, b);
    renumberSteps();
    emit stepsSwapped(a, b);
}

// Clears the data but keeps the objects, so pointers to them stay valid, unlike after
// createSteps(). If the lists differ in length nothing is reset, as steps would be paired with the
// wrong configurations.
void ScanDataManager::resetSteps()
{
    const qsizetype n = followedCfgs() ? followedCfgs()->size() : 0;
    if (m_steps.size() != n) {
        qCritical() << "Internal error" << "ScanDataManager::resetSteps" << m_steps.size() << n;
        return;
    }
    if (m_steps.isEmpty())
        return;
    for (qsizetype i = 0; i < n; ++i)
        m_steps.at(i)->reset(int(i), followedCfgs()->at(i), m_schedule);
    emit stepsReset();
}

// ---------------------------------------------------------------------------
// Run events

void ScanDataManager::onRunInitiated()
{
    // A run (a tuning run too) lets the last one's file go.
    dropRunStepsAside();
    // From here the steps count as the run's own, which setRunStepsAside() asks before it keeps
    // them.
    m_holdsRunSteps = true;
    m_cycleCount = 0;
    // Scan times are counted in milliseconds from this moment.
    m_runClock.start();
    m_currentStep = managerStep();
    if (m_cfgManager) {
        // An opened file may have been followed until now; a run measures with the manager's list
        // and schedule.
        m_cfgs = &m_cfgManager->cfgs();
        m_schedule = m_cfgManager->schedule();
    }
    const qsizetype n = m_cfgs ? m_cfgs->size() : 0;
    if (m_steps.size() != n) {
        qCritical() << "Internal error" << "ScanDataManager::onRunInitiated" << m_steps.size() << n;
        return;
    }
    // The factor counts only while pressure reduction is enabled; otherwise it is 1.0, which also
    // replaces the factor of an earlier run.
    const double scaling = m_cfgManager && m_cfgManager->isPressureReductionEnabled()
        ? m_cfgManager->pressureReductionFactor()
        : 1.0;
    for (qsizetype i = 0; i < n; ++i) {
        BaseStepData *step = m_steps.at(i);
        BaseCfg *cfg = m_cfgs->at(i);
        step->reset(int(i), cfg, m_schedule);
        step->setScalingFactor(scaling);
        // Null for configurations that are not scans, which therefore load no background.
        auto *scanCfg = qobject_cast<ScanCfg *>(cfg);
        if (scanCfg && scanCfg->isBgModeEnabled())
            step->loadBackground(scanCfg->bgDataPath());
    }
    emit runInitiated();
}

// The steps are trimmed before runEnded() goes out, so listeners find series of equal length.
void ScanDataManager::onRunEnded()
{
    for (BaseStepData *step : std::as_const(m_steps))
        step->trimToCommonLength();
    m_liveTimer.stop();
    emit runEnded();
}

void ScanDataManager::onCycleEnded()
{
    // Counted before the signal, so listeners read the number of cycles including the one just
    // ended.
    ++m_cycleCount;
    emit cycleEnded();
}

// Makes the step current. The scan handlers depend on it: while m_currentStep differs from the
// manager's step, they drop what the device sends.
void ScanDataManager::onStepStarted(int index)
{
    if (index != managerStep()) {
        qCritical() << "Mismatched step index (ScanDataManager::onStepStarted)" << index
                    << managerStep();
        return;
    }
    m_currentStep = index;
    BaseStepData *step = stepData(index);
    if (step && step->dataMode() != 0)
        step->onStepStarted();
}

void ScanDataManager::onStepEnded(int index)
{
    if (index != m_currentStep) {
        qCritical() << "Mismatched step index (ScanDataManager::onStepEnded)" << index
                    << m_currentStep;
        return;
    }
    BaseStepData *step = stepData(index);
    if (step && step->dataMode() != 0) {
        step->onStepEnded();
        emit stepEnded(index);
    }
    // Cleared last, so m_currentStep still names the step while stepEnded() is being handled. That
    // signal is sent for steps with data only.
    m_currentStep = -1;
}

void ScanDataManager::onScanStarted(ICVector *raw, int activity)
{
    // Outside a step both are -1 and pass this test; stepData() then gives null and the scan is
    // ignored without a message.
    if (m_currentStep != managerStep()) {
        qCritical() << "Mismatched step index (ScanDataManager::onScanStarted)" << m_currentStep
                    << managerStep();
        return;
    }
    BaseStepData *step = stepData(m_currentStep);
    if (!step)
        return;
    // The device must be doing what the step expects: for a step of data mode 1, activity 3 is
    // refused and no scan begins.
    if (expectedActivity(step) != activity) {
        qCritical() << "ScanDataManager::onScanStarted mode" << expectedActivity(step) << activity;
        return;
    }
    if (step->dataMode() == 0)
        return;
    // Borrowed from the device for the live timer, which reads the points from it as they arrive.
    m_raw = raw;
    step->onScanStarted(m_runClock.isValid() ? m_runClock.elapsed() : 0);
    // Activities 2 and 3 fill their buffer point by point and are shown while they run; the others
    // bring their data when they finish.
    if (activity == 2 || activity == 3)
        m_liveTimer.start();
    emit scanStarted(m_currentStep);
}

void ScanDataManager::onUpdateTimerTimeout()
{
    const int index = managerStep();
    BaseStepData *step = stepData(index);
    if (!step) {
        qCritical() << "ScanDataManager::onUpdateTimerTimeout" << index;
        return;
    }
    auto *spectrum = qobject_cast<SpectrumStepData *>(step);
    // The signal is sent only when points were added, so a tick without news causes no redraw. A
    // null m_raw means that the link is gone.
    if (spectrum && m_raw && spectrum->appendNewPoints(m_raw))
        emit spectrumDataAvailable(index);
}

void ScanDataManager::onScanFinished(ICVector *raw, int activity)
{
    if (m_currentStep != managerStep()) {
        qCritical() << "Internal" << "ScanDataManager::onScanFinished" << m_currentStep
                    << managerStep();
        return;
    }
    BaseStepData *step = stepData(m_currentStep);
    // Unlike at the start of a scan, an activity that does not fit is dropped without a message.
    if (!step || expectedActivity(step) != activity || step->dataMode() == 0)
        return;
    m_liveTimer.stop();
    // The step takes the data before either signal is sent. Listeners then hear first that data
    // are available and afterwards that the scan has finished.
    step->onScanFinished(raw);
    if (activity == 2 || activity == 3)
        emit spectrumDataAvailable(m_currentStep);
    else
        emit pvstDataAvailable(m_currentStep);
    emit scanFinished(m_currentStep);
}

// The timer stops whatever was aborted, but only activities 2 and 3 are passed on to the step and
// announced. The index is the manager's, not m_currentStep.
void ScanDataManager::onScanAborted(ICVector *raw, int activity)
{
    m_liveTimer.stop();
    if (activity != 2 && activity != 3)
        return;
    const int index = managerStep();
    if (BaseStepData *step = stepData(index))
        step->onScanAborted(raw);
    emit scanAborted(index);
}

void ScanDataManager::onScanDiscarded(int activity)
{
    if (m_currentStep != managerStep()) {
        qCritical() << "ScanDataManager::onScanDiscarded index" << m_currentStep << managerStep();
        return;
    }
    BaseStepData *step = stepData(m_currentStep);
    if (!step)
        return;
    if (expectedActivity(step) != activity) {
        qCritical() << "ScanDataManager::onScanDiscarded mode" << expectedActivity(step) << activity;
        return;
    }
    if (step->dataMode() != 0) {
        // The step drops the scan and the live display stops; no signal tells the views.
        step->onScanDiscarded();
        m_liveTimer.stop();
    }
}

// ---------------------------------------------------------------------------
// Records

void ScanDataManager::writeLatestRunDataToFile(QDataStream &out, QList<qint64> &partSizes)
{
    // The steps are written up to the number of configurations. With more configurations than
    // steps the record would be incomplete, so nothing is written.
    const qsizetype n = followedCfgs() ? followedCfgs()->size() : 0;
    if (n > m_steps.size()) {
        qCritical() << "writeLatestRunDataToFile" << n << m_steps.size();
        return;
    }
    // The stream's own setting decides whether values are stored in single or double precision, so
    // it must be set to match the file before the call.
    const bool single = out.floatingPointPrecision() == QDataStream::SinglePrecision;
    // The stream names no unit: the values go as the steps hold them.
    const QByteArray record = encodeRunRecord(m_steps.mid(0, n), single, RecordUnit(), &partSizes);
    // Written raw, because the stream operator for a byte array would put a length in front and
    // shift what follows.
    if (!record.isEmpty())
        out.writeRawData(record.constData(), int(record.size()));
}

// Reads one record into the steps in use, converting from the file's unit to m_dataUnit. The
// followed list and m_steps must already be those of the file, as takeFileSteps() leaves them.
int ScanDataManager::readRunDataRecord(int fileVersion, QDataStream &in,
                                       const RgaParams *fileParams, int fileUnit)
{
    const QList<BaseCfg *> *cfgs = followedCfgs();
    if (!cfgs) {
        qCritical() << "Read run data from file - no cfgs";
        return DataFile_Corrupted;
    }
    // An empty list or more than 32 steps cannot belong to a run file.
    if (cfgs->size() < 1 || cfgs->size() > RunDataFile::maxSteps)
        return DataFile_Corrupted;
    // The file's sensitivities are used, not the device's, since the values were measured with
    // them. Partial and total pressures each have their own factor.
    const double ppS = fileParams ? fileParams->ppSensitivity() : 0.0;
    const double tpS = fileParams ? fileParams->tpSensitivity() : 0.0;
    return RunDataFileReader::readRecord(in, fileVersion, cfgs->size(), m_steps,
                                         conversionFactor(m_dataUnit, fileUnit, ppS),
                                         conversionFactor(m_dataUnit, fileUnit, tpS),
                                         fileUnit != m_dataUnit);
}

// Reads scans stored one after another, each a text time stamp followed by its points, and appends
// them to a spectrum step. A damaged record ends the reading with an error, while the scans before
// it stay in the step.
int ScanDataManager::readLegacyScans(QIODevice *device, int scanCount, int pointsPerScan,
                                     int fileUnit, BaseStepData *step, Schedule *schedule,
                                     const RgaParams *fileParams) const
{
    if (!device || !step)
        return DataFile_Corrupted;
    auto *spectrum = qobject_cast<SpectrumStepData *>(step);
    if (!spectrum)
        return DataFile_Invalid;
    constexpr int stampSize = 50;
    // The header's counts must fit the step and the bytes that follow.
    const qint64 recordSize = stampSize + 4 * qint64(pointsPerScan);
    if (pointsPerScan <= 0 || pointsPerScan > RunDataFile::maxPoints || scanCount < 0
        || pointsPerScan != spectrum->pointsPerScan()
        || qint64(scanCount) * recordSize > device->bytesAvailable())
        return DataFile_Corrupted;
    const StoredDataUnit shown = storedDataUnit(fileUnit, fileParams);
    if (fileUnit != m_dataUnit) {
        QString fileName;
        if (auto *file = qobject_cast<QFileDevice *>(device))
            fileName = file->fileName();
        if (shown.unit == m_dataUnit) {
            qInfo().noquote() << "Data unit" << pressureUnitNames.value(fileUnit) << "from file"
                              << fileName << "does not match system data unit"
                              << pressureUnitNames.value(m_dataUnit)
                              << ". Data is converted to the system unit.";
        } else {
            qInfo().noquote() << "Data unit" << pressureUnitNames.value(fileUnit) << "from file"
                              << fileName << "cannot be converted to"
                              << pressureUnitNames.value(m_dataUnit)
                              << "without a sensitivity. Data keep their own unit.";
        }
    }
    // Set before the first scan is appended, so that scans kept from a damaged file are labelled
    // with the right unit too.
    spectrum->setDataUnit(shown.unit);
    const double x = shown.factor;
    const QLocale c = QLocale::c();
    QDateTime runStart;
    try {
        for (int r = 0; r < scanCount; ++r) {
            const QByteArray record = device->read(recordSize);
            if (record.size() != recordSize)
                return DataFile_Corrupted;
            const QString stamp = QString::fromLatin1(record.left(stampSize)).trimmed();
            if (stamp.isEmpty())
                return DataFile_Corrupted;
            // The C locale reads English month names and AM or PM whatever the user's language is.
            const QDateTime when = c.toDateTime(stamp, QStringLiteral("MMM dd, yyyy  hh:mm:ss AP"));
            if (!when.isValid())
                return DataFile_Corrupted;
            // The first stamp becomes the start of the run and, when a schedule is given, its
            // start time; that scan lies at 0 ms.
            if (r == 0) {
                runStart = when;
                if (schedule)
                    schedule->setScanStartTime(when);
            }
            // With a first stamp of 10:00:00 AM, one of 10:00:05 AM gives 5000. The stamps hold
            // whole seconds, so two scans may share a time.
            const qint64 ms = runStart.msecsTo(when);
            // A scan enters the history only whole and in order.
            if (ms < 0)
                return DataFile_Corrupted;
            SpectrumScan scan;
            scan.time = ms;
            scan.values.resize(pointsPerScan);
            const char *p = record.constData() + stampSize;
            // The points follow the stamp as little-endian floats of four bytes, so point i starts
            // at byte 50 + 4 * i whatever the machine's byte order.
            for (int i = 0; i < pointsPerScan; ++i)
                scan.values[i] = qFromLittleEndian<float>(p + 4 * i) * x;
            spectrum->appendStoredScan(scan);
        }
    } catch (const std::bad_alloc &) {
        // The scans read so far stay, as after a damaged record.
        qCritical() << "Read legacy data file. System failed to allocate memory";
        return DataFile_WrongClass;
    }
    // Reached only when all scans were read; a count of 0 is accepted and ends here as well.
    spectrum->showLastScan();
    return DataFile_Ok;
}

// Puts one imported spectrum into a step as a scan at time 0. A step of another kind is refused
// before anything changes.
int ScanDataManager::fillSpectrum(BaseStepData *step, const QList<double> &values,
                                  const RgaParams *fileParams) const
{
    auto *spectrum = qobject_cast<SpectrumStepData *>(step);
    if (!spectrum)
        return DataFile_Invalid;
    SpectrumScan scan;
    scan.time = 0;
    scan.values = values;
    // A document's values are in Torr.
    const StoredDataUnit shown = storedDataUnit(0, fileParams);
    spectrum->setDataUnit(shown.unit);
    // Unit 0 is the unit the values came in, so they are scaled only when another was chosen.
    if (shown.unit != 0)
        scan.scale(shown.factor);
    spectrum->appendStoredScan(scan);
    spectrum->showLastScan();
    return DataFile_Ok;
}

int ScanDataManager::fillPvst(BaseStepData *step, const QList<QList<double>> &values,
                              const QList<double> &times, const RgaParams *fileParams) const
{
    auto *pvst = qobject_cast<PvstStepData *>(step);
    if (!pvst)
        return DataFile_Invalid;
    // One list is needed for each mass series: a step with three series takes exactly three lists,
    // and a step with none takes no import.
    if (pvst->massSeriesCount() == 0 || values.size() != pvst->massSeriesCount())
        return DataFile_Corrupted;
    // Everything is checked before the step changes, so a bad import leaves
    // no half-filled series behind.
    QList<QList<double>> scaled = values;
    const StoredDataUnit shown = storedDataUnit(0, fileParams);
    if (shown.unit != 0) {
        for (QList<double> &list : scaled)
            for (double &v : list)
                v *= shown.factor;
    }
    // On refusal the step's unit has not been touched, so it still describes the data the step
    // held before.
    if (!pvst->replaceData(scaled, times))
        return DataFile_Corrupted;
    pvst->setDataUnit(shown.unit);
    return DataFile_Ok;
}

// Gathers what a run file's header is written from. The pointers in the source stay owned by the
// status object and are used only until toJson() returns. The unit comes from the caller, as the
// one the records are written in must be named.
QJsonObject runFileHeader(const StatusState &status, int dataUnit)
{
    RunFileHeader::Source values;
    values.connection = status.connection();
    values.schedule = status.schedule();
    values.rgaParams = status.rgaParams();
    values.cfgs = status.cfgs();
    values.dataUnit = dataUnit;
    values.pressureReduction = status.isPressureReductionEnabled();
    values.pressureReductionFactor = status.pressureReductionFactor();
    // Without options the map stays empty.
    if (const auto opts = status.ssQueryOpts())
        values.ssQueryOpts = *opts;
    values.iinMap = status.analogIinMap();
    values.vinMap = status.analogVinMap();
    return RunFileHeader::toJson(values);
}
