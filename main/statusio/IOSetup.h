#pragma once

#include "core/AnalogInMap.h"
#include "foundation/WaitDialog.h"
#include "instrument/Device.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

class AnalogInSetup;
class AnalogOutSetup;
class DeviceProxy;
class GPIOSetup;
class QDialogButtonBox;
class QTabWidget;
class RelaySetup;
class SignalReadSetup;

// The modal "I/O Setup": the auxiliary-signal query options of any RGA and
// the GPIO line, relay, analog inputs and analog outputs of a series Z20 RGA.
// It reads the instrument's I/O settings behind a wait window, and on OK
// writes the options into the caller's map and the pages to the instrument.
// The caller owns the option map and the two mappings and stores them after
// the dialog was accepted.
class IOSetup : public QDialog
{
    Q_OBJECT

public:
    enum Tab { SignalsTab = 0, GpioTab, RelayTab, AnalogInTab, AnalogOutTab };

    IOSetup(DeviceProxy *proxy, QMap<int, int> *queryOptions, AnalogInMap *voltageMap,
            AnalogInMap *currentMap, QWidget *parent = nullptr);
    ~IOSetup() override;

    void setCurrentTab(int index);

    // True once the settings asked for by the latest refresh have arrived.
    // Until then the instrument pages show construction values and are not
    // applied, so that those never overwrite the instrument.
    bool isInstrumentSettingsLoaded() const { return m_settingsLoaded; }

    QTabWidget *tabWidget() const { return m_tabs; }
    WaitDialog *waitDialog() const { return m_waitDialog; }
    SignalReadSetup *signalReadSetup() const { return m_signalPage; }
    GPIOSetup *gpioSetup() const { return m_gpioPage; }
    RelaySetup *relaySetup() const { return m_relayPage; }
    AnalogInSetup *analogInSetup() const { return m_analogInPage; }
    AnalogOutSetup *analogOutSetup() const { return m_analogOutPage; }

    // Cancel, the window's close and a lost link drop a limit still being typed.
    void reject() override;

public Q_SLOTS:
    void onRgaDisconnected();
    void onIOSettingStatusReady();
    void refresh();
    void save();
    void saveAndAccept();
    void onRgaError(MsgCode err);

private:
    bool isZ20() const;
    void dismissWaitDialog();
    // Applies the pages; false when a page refused its values and nothing
    // was written.
    bool applyPages();

    DeviceProxy *m_proxy;
    QMap<int, int> *m_ssQueryOpts;
    QPointer<AnalogInMap> m_vinMap;
    QPointer<AnalogInMap> m_iinMap;
    QTabWidget *m_tabs = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    SignalReadSetup *m_signalPage = nullptr;
    GPIOSetup *m_gpioPage = nullptr;
    RelaySetup *m_relayPage = nullptr;
    AnalogInSetup *m_analogInPage = nullptr;
    AnalogOutSetup *m_analogOutPage = nullptr;
    QPointer<WaitDialog> m_waitDialog;
    bool m_settingsLoaded = false;
};
