/*
 * Runs one read and one write of the I/O settings through five tab pages. The constructor queues
 * refresh(), which sends the request and returns; the answer comes back as ioSettingStatusReady,
 * and only then are the four instrument pages filled and m_settingsLoaded raised. OK leads through
 * saveAndAccept() to applyPages(), which makes its checks before the first page writes, so a
 * refusal leaves nothing half applied. The series is asked for anew at each step, because the link
 * can change while the dialog is open.
 */
#include "IOSetup.h"

#include "AnalogInSetup.h"
#include "AnalogOutSetup.h"
#include "GPIOSetup.h"
#include "RelaySetup.h"
#include "SignalReadSetup.h"
#include "core/AnalogInMap.h"
#include "core/LinkCodes.h"
#include "foundation/Alert.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/WaitDialog.h"
#include "scan/DeviceProxy.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int z20Series = 120;

// The wait cursor for the life of the object.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy of this
    // object would restore twice, which is why copying is deleted.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

IOSetup::IOSetup(DeviceProxy *proxy, QMap<int, int> *queryOptions, AnalogInMap *voltageMap,
                 AnalogInMap *currentMap, QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_ssQueryOpts(queryOptions)
    , m_vinMap(voltageMap)
    , m_iinMap(currentMap)
{
    setObjectName(QStringLiteral("IOSetup"));
    setWindowTitle(tr("I/O Setup"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_signalPage = new SignalReadSetup(m_proxy, m_ssQueryOpts, m_tabs);
    m_gpioPage = new GPIOSetup(m_proxy, m_tabs);
    m_relayPage = new RelaySetup(m_proxy, m_tabs);
    m_analogInPage = new AnalogInSetup(m_proxy, m_vinMap.data(), m_iinMap.data(), m_tabs);
    m_analogOutPage = new AnalogOutSetup(m_proxy, m_tabs);
    // The tabs must be added in the order of the Tab enum, since setCurrentTab(), the loop below
    // and applyPages() use its values as tab indexes.
    m_tabs->addTab(m_signalPage, tr("Auxiliary &Signals"));
    m_tabs->addTab(m_gpioPage, tr("&GPIO"));
    m_tabs->addTab(m_relayPage, tr("&Relay"));
    m_tabs->addTab(m_analogInPage, tr("&Analog Input"));
    m_tabs->addTab(m_analogOutPage, tr("&Analog Output"));
    layout->addWidget(m_tabs);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    // Enter cancels: nothing reaches the instrument by accident.
    QPushButton *ok = m_buttons->button(QDialogButtonBox::Ok);
    ok->setAutoDefault(false);
    ok->setDefault(false);
    m_buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    layout->addWidget(m_buttons);
    setTabOrder(m_tabs, ok);
    setTabOrder(ok, m_buttons->button(QDialogButtonBox::Cancel));

    if (!isZ20()) {
        // Turns off tabs 1 to 4 and leaves tab 0, the auxiliary signals, usable with any RGA or
        // none.
        for (int tab = GpioTab; tab <= AnalogOutTab; ++tab)
            m_tabs->setTabEnabled(tab, false);
    }

    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &IOSetup::saveAndAccept);
    if (m_proxy) {
        connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &IOSetup::onRgaDisconnected);
        connect(m_proxy, &DeviceManager::ioSettingStatusReady, this,
                &IOSetup::onIOSettingStatusReady);
        connect(m_proxy, &DeviceManager::error, this, &IOSetup::onRgaError);
    }
    // After the caller has chosen the tab and entered the dialog's loop.
    QTimer::singleShot(0, this, &IOSetup::refresh);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::IOSetup);
}

IOSetup::~IOSetup()
{
    HelpMapper::removeHelpId(this);
}

void IOSetup::setCurrentTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

// False without a proxy too, so code behind this test may use m_proxy unchecked.
bool IOSetup::isZ20() const
{
    return m_proxy && m_proxy->rgaSeries() == z20Series;
}

void IOSetup::onRgaDisconnected()
{
    reject();
}

// The button box is connected to QDialog::reject, but that is virtual, so Cancel arrives here as
// well. Open cell edits are dropped before the dialog closes.
void IOSetup::reject()
{
    cellEditsDiscarded(this);
    QDialog::reject();
}

void IOSetup::onIOSettingStatusReady()
{
    m_gpioPage->loadSettings();
    m_relayPage->loadSettings();
    m_analogInPage->loadSettings();
    m_analogOutPage->loadSettings();
    // Set after the pages are filled, because from here on applyPages() writes what they show.
    m_settingsLoaded = isZ20();
    dismissWaitDialog();
}

void IOSetup::refresh()
{
    m_signalPage->loadSettings();
    if (!isZ20())
        return;
    // The flag is lowered and the wait window shown before the request goes out, so an answer
    // finds both in place. show() does not block; the window stays until the answer or an idle
    // timeout.
    m_settingsLoaded = false;
    dismissWaitDialog();
    m_waitDialog = new WaitDialog(this, tr("Querying current settings from RGA..."));
    m_waitDialog->setObjectName(QStringLiteral("waitDialog"));
    m_waitDialog->show();
    m_proxy->reqIoSettings();
}

// Applies like OK, but leaves the dialog open.
void IOSetup::save()
{
    applyPages();
}

void IOSetup::saveAndAccept()
{
    if (applyPages())
        accept();
}

// After an idle timeout the dialog stays usable, but m_settingsLoaded is still false, so the
// instrument pages are not written. Other errors leave the wait window up.
void IOSetup::onRgaError(MsgCode err)
{
    if (err == LinkError::IdleTimeout)
        dismissWaitDialog();
}

void IOSetup::dismissWaitDialog()
{
    // The QPointer turns null once the window is deleted, and deleting null does nothing, so this
    // may be called at any time and repeatedly.
    delete m_waitDialog;
}

bool IOSetup::applyPages()
{
    // A field or cell holding a text it takes for no number writes nothing.
    if (!cellEditsAccepted(this) || !numberFieldsAccepted(this))
        return false;
    const bool instrumentPages = m_settingsLoaded && isZ20();
    if (instrumentPages) {
        QString refusal;
        // An index of 0 or more names the input whose mapping is refused; its tab and input are
        // brought forward before the message explains why.
        const int input = m_analogInPage->invalidMappingInput(&refusal);
        if (input >= 0) {
            m_tabs->setCurrentIndex(AnalogInTab);
            m_analogInPage->showInput(input);
            Alert::warning(this, windowTitle(), refusal, QStringLiteral("mappingRefused"));
            return false;
        }
    }
    {
        // The inner block ends the wait cursor before the warning below can open.
        WaitCursor cursor;
        m_signalPage->applySettings();
        if (instrumentPages) {
            m_gpioPage->applySettings();
            m_relayPage->applySettings();
            m_analogInPage->applySettings();
            m_analogOutPage->applySettings();
        }
    }
    // Reached on a Z20 whose settings never arrived. The signal options are already stored, so the
    // result is still true and the dialog closes; the box therefore hangs on the parent widget.
    if (!instrumentPages && isZ20()) {
        Alert::warning(parentWidget(), windowTitle(),
                       tr("The I/O settings were not read from the RGA, so none were written to "
                          "it. Only the auxiliary signal options were stored."),
                       QStringLiteral("settingsNotRead"));
    }
    return true;
}
