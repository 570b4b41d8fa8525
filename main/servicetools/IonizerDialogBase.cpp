/*
 * Carries the four ionizer values from the instrument to the editors and sends changed ones back.
 * A derived dialog calls attachButtons() and attachEditors() before loadPresentValues(), which
 * uses both the buttons and the editors. Loading repeats on a timer until the values are known,
 * then remembers them in the members; sendChangedValues() compares the editors with those. Apart
 * from attachButtons(), the methods that reach the instrument need a proxy that is not null.
 */
#include "IonizerDialogBase.h"

#include "foundation/RegistryManager.h"
#include "foundation/SharedHelpers.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/DeviceProxy.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>

namespace {
constexpr int retryMs = 250;
}

IonizerDialogBase::IonizerDialogBase(DeviceProxy *proxy, RegistryManager *registry, QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_registry(registry)
    , m_reminderText(tr("Press OK to accept the default settings."))
{
}

IonizerDialogBase::~IonizerDialogBase() = default;

void IonizerDialogBase::attachButtons(QDialogButtonBox *buttonBox)
{
    // The box must contain both buttons, since button() returns null for a missing one and both
    // are used right away.
    m_restoreDefaultsButton = buttonBox->button(QDialogButtonBox::RestoreDefaults);
    m_okButton = buttonBox->button(QDialogButtonBox::Ok);
    m_restoreDefaultsButton->setEnabled(false);
    m_okButton->setEnabled(false);
    if (m_proxy) {
        connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &QDialog::reject);
        connect(m_proxy, &DeviceManager::error, this, &QDialog::reject);
    }
}

void IonizerDialogBase::attachEditors(const Editors &editors, int warningHeight)
{
    m_editors = editors;
    // A height of zero or less would give a null pixmap, hence the minimum of 1.
    m_editors.warning->setPixmap(
        QPixmap(QStringLiteral(":/images/warning.png"))
            .scaledToHeight(std::max(1, warningHeight), Qt::SmoothTransformation));
    m_editors.warning->hide();
    // The ranges are set before the values because a spin box clamps setValue() to its current
    // range.
    m_editors.electronEnergy->setRange(m_proxy->electronEnergyMin(), m_proxy->electronEnergyMax());
    m_editors.focusVoltage->setRange(m_proxy->focusPlateVoltageMin(),
                                     m_proxy->focusPlateVoltageMax());
    m_editors.emissionCurrent->setRange(m_proxy->electronEmissionCurrentMin(),
                                        m_proxy->electronEmissionCurrentMax());
    m_editors.ionEnergy->setRange(m_proxy->ionEnergyMin(), m_proxy->ionEnergyMax());
    fillTableDefaults();
    m_editors.ionEnergy->setSingleStep(4);
}

void IonizerDialogBase::fillTableDefaults()
{
    m_editors.electronEnergy->setValue(m_proxy->electronEnergyDefault());
    m_editors.focusVoltage->setValue(m_proxy->focusPlateVoltageDefault());
    m_editors.emissionCurrent->setValue(m_proxy->electronEmissionCurrentDefault());
    // The ion energy starts from the form's own default, not from the proxy like the other three.
    m_editors.ionEnergy->setValue(m_editors.defaultIonEnergy);
}

bool IonizerDialogBase::isZ20() const
{
    return m_proxy->rgaSeries() == SW::RgaSeries_Z20;
}

void IonizerDialogBase::loadPresentValues()
{
    m_electronEnergy = m_proxy->electronEnergy();
    m_focusVoltage = m_proxy->focusPlateVoltage();
    m_ionEnergy = m_proxy->ionEnergy();
    // A negative value means not known yet. One such value is enough to postpone the whole load,
    // with the buttons still disabled.
    if (m_electronEnergy < 0 || m_focusVoltage < 0 || m_ionEnergy < 0) {
        if (!m_settingsRequested) {
            m_proxy->reqIonizerSettings();
            m_settingsRequested = true;
        }
        // At least 1 ms, even if a small scale rounds the delay to 0. With this dialog as context,
        // a pending retry is dropped when the dialog is destroyed.
        QTimer::singleShot(std::max(1, int(retryMs * m_timeScale)), this,
                           &IonizerDialogBase::loadPresentValues);
        return;
    }
    // For series other than Z20 this may also write the stored current back to the proxy.
    m_emissionCurrent = filamentOnEmissionCurrent();
    m_editors.electronEnergy->setValue(m_electronEnergy);
    m_editors.focusVoltage->setValue(m_focusVoltage);
    m_editors.ionEnergy->setValue(m_ionEnergy);
    m_editors.emissionCurrent->setValue(m_emissionCurrent);
    m_editors.warning->setVisible(m_emissionCurrent <= 0.0);
    m_restoreDefaultsButton->setEnabled(true);
    m_okButton->setEnabled(true);
}

// Chooses between the proxy's current and a stored copy. A Z20 takes the copy from the proxy,
// where anything at or below -1000 counts as not stored. Other series take it from the registry,
// and only while the present emission current is not above zero.
double IonizerDialogBase::filamentOnEmissionCurrent() const
{
    double current = m_proxy->filamentOnEmissionCurrent();
    if (isZ20()) {
        const double stored = m_proxy->storedEmissionCurrent();
        if (stored > -1000.0)
            current = stored;
        return current;
    }
    const QString key = emissionCurrentKey();
    if (m_proxy->electronEmissionCurrent() > 0.0 || key.isEmpty() || !m_registry
        || !m_registry->contains(key))
        return current;
    // A stored value is trusted only as a number the instrument can take.
    bool ok = false;
    // The finite test is needed because NaN would slip through both range comparisons.
    const double stored = m_registry->value(key).toDouble(&ok);
    if (!ok || !std::isfinite(stored) || stored < m_proxy->electronEmissionCurrentMin()
        || stored > m_proxy->electronEmissionCurrentMax())
        return current;
    // Handed to the proxy as well, so that its filament-on current agrees with the value shown.
    m_proxy->setFilamentOnEmissionCurrent(stored);
    return stored;
}

// The remembered values are not updated after sending, so a second call without a new load sends
// the same differences again.
void IonizerDialogBase::sendChangedValues(int ionEnergy)
{
    const int electronEnergy = m_editors.electronEnergy->value();
    const int focusVoltage = m_editors.focusVoltage->value();
    if (electronEnergy != m_electronEnergy)
        m_proxy->setElectronEnergy(electronEnergy);
    if (focusVoltage != m_focusVoltage)
        m_proxy->setFocusPlateVoltage(focusVoltage);
    if (ionEnergy != m_ionEnergy)
        m_proxy->setIonEnergy(ionEnergy);
    applyEmissionCurrent(m_editors.emissionCurrent->value());
}

void IonizerDialogBase::applyEmissionCurrent(double milliAmps)
{
    // The table minimum itself counts as no setting: it is neither sent nor stored.
    if (milliAmps <= m_proxy->electronEmissionCurrentMin()
        || nearlyEqual(milliAmps, m_emissionCurrent, 2))
        return;
    m_proxy->setFilamentOnEmissionCurrent(milliAmps);
    if (isZ20()) {
        m_proxy->setStoredEmissionCurrent(milliAmps);
        return;
    }
    const QString key = emissionCurrentKey();
    // Without a registry or a valid serial the current has still been sent; it is just not
    // remembered.
    if (m_registry && !key.isEmpty())
        m_registry->setValue(key, milliAmps);
}

QString IonizerDialogBase::emissionCurrentKey() const
{
    const QString serial = rgaSerialFromId(m_proxy->rgaId());
    // Without this, units lacking a serial would share one "SN/EmissionCurrent" entry. A serial of
    // 12345 gives "SN12345/EmissionCurrent".
    if (serial.isEmpty())
        return QString();
    return QStringLiteral("SN") + serial + QStringLiteral("/EmissionCurrent");
}
