/*
 * Shows one row of two radio buttons for each auxiliary signal and moves the choices between them
 * and the caller's option map. Rows and buttons are not kept in members; they are found again by
 * object names built from the signal name and the option text. loadSettings() and applySettings()
 * both walk m_signalNames, while onRgaConnected() only enables or disables rows to suit the
 * connected RGA.
 */
#include "SignalReadSetup.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/HelpMapper.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/DeviceProxy.h"
#include "scan/StatusState.h"
#include "scanplots/ScanPlotTables.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// Both numbers are signal ids, the keys shared by the name table and the option map.
constexpr int totalPressureId = 1000;
constexpr int flangeTemperatureId = 1200;
} // namespace

SignalReadSetup::SignalReadSetup(DeviceProxy *proxy, QMap<int, int> *queryOptions,
                                 QWidget *parent)
    : QWidget(parent)
    , m_proxy(proxy)
    , m_ssQueryOpts(queryOptions)
    , m_signalNames(auxSignalNames())
{
    setObjectName(QStringLiteral("SignalReadSetup"));
    // A configured auxiliary command is recorded in the flange temperature's place.
    if (!auxCmdText.isEmpty())
        m_signalNames[flangeTemperatureId] = auxCmdText;

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(9);
    auto *hint = new QLabel(
        tr("Specify if a signal is queried in a scan run. It's queried once per cycle if enabled."),
        this);
    hint->setEnabled(false);
    layout->addWidget(hint);
    for (auto it = m_signalNames.cbegin(); it != m_signalNames.cend(); ++it)
        makeSignalRow(it.key(), it.value());
    layout->addStretch();

    // With no options to edit the whole page is disabled.
    if (!m_ssQueryOpts || m_ssQueryOpts->isEmpty())
        setEnabled(false);
    // Called directly for an RGA that is connected already, since its signal will not come again.
    // The rows must exist by now, as they are looked up by name.
    onRgaConnected(m_proxy ? m_proxy->rgaId() : QString());
    if (m_proxy)
        connect(m_proxy, &DeviceProxy::rgaConnected, this, &SignalReadSetup::onRgaConnected);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::SSQuerySetup);
}

SignalReadSetup::~SignalReadSetup()
{
    HelpMapper::removeHelpId(this);
}

void SignalReadSetup::makeSignalRow(int ssId, const QString &name)
{
    Q_UNUSED(ssId)
    auto *row = new QFrame(this);
    // onRgaConnected() finds the row by this name, and checkedOption() and setOption() find the
    // buttons by name plus option text. A change to either pattern has to be made in all of these
    // places.
    row->setObjectName(name);
    row->setFrameShape(QFrame::StyledPanel);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setSpacing(20);
    rowLayout->addWidget(new QLabel(name, row));
    rowLayout->addSpacerItem(new QSpacerItem(150, 20, QSizePolicy::Maximum, QSizePolicy::Minimum));
    // Key 1 means queried and key 0 skipped. The frame is the parent of both buttons, so they
    // exclude each other within this row only.
    auto *enabled = new QRadioButton(queryOptionTexts().value(1), row);
    enabled->setObjectName(name + queryOptionTexts().value(1));
    enabled->setToolTip(tr("Measurement is queried once per cycle."));
    rowLayout->addWidget(enabled);
    auto *disabled = new QRadioButton(queryOptionTexts().value(0), row);
    disabled->setObjectName(name + queryOptionTexts().value(0));
    disabled->setToolTip(
        tr("Skip reading this signal. For fast scans, it would reduce the overhead."));
    rowLayout->addWidget(disabled);
    rowLayout->addSpacerItem(new QSpacerItem(100, 20, QSizePolicy::Maximum, QSizePolicy::Minimum));
    layout()->addWidget(row);
}

void SignalReadSetup::onRgaConnected(QString id)
{
    if (!m_ssQueryOpts)
        return;
    for (auto it = m_signalNames.cbegin(); it != m_signalNames.cend(); ++it) {
        if (!m_ssQueryOpts->contains(it.key()))
            continue;
        QFrame *row = findChild<QFrame *>(it.value());
        if (!row)
            continue;
        // Total pressure is missing only on a CIS id; the other signals need a Z20 id. A disabled
        // row keeps its choice, and applySettings() still stores it.
        const bool unavailable
            = it.key() == totalPressureId ? isCisId(id) : !isZ20Id(id);
        row->setEnabled(!unavailable);
    }
}

// Returns -1 for an unknown signal and for a row with neither button checked, so that the caller
// can tell "no choice" from option 0.
int SignalReadSetup::checkedOption(int ssId) const
{
    if (!m_signalNames.contains(ssId))
        return -1;
    const QString name = m_signalNames.value(ssId);
    const QMap<int, QString> &texts = queryOptionTexts();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QRadioButton *button = findChild<QRadioButton *>(name + it.value());
        if (button && button->isChecked())
            return it.key();
    }
    return -1;
}

void SignalReadSetup::setOption(int ssId, int option)
{
    if (!m_signalNames.contains(ssId))
        return;
    const QMap<int, QString> &texts = queryOptionTexts();
    // An option without a text of its own falls back to 0, so an unexpected stored value selects
    // skipping the signal.
    const QString text = texts.value(option, texts.value(0));
    if (QRadioButton *button = findChild<QRadioButton *>(m_signalNames.value(ssId) + text))
        button->setChecked(true);
}

// A signal missing from the map gets no button checked here. If the user leaves it so,
// checkedOption() gives -1 and no entry is added for it on apply.
void SignalReadSetup::loadSettings()
{
    for (auto it = m_signalNames.cbegin(); it != m_signalNames.cend(); ++it) {
        if (m_ssQueryOpts && m_ssQueryOpts->contains(it.key()))
            setOption(it.key(), m_ssQueryOpts->value(it.key()));
        else
            qDebug() << "m_ssQueryOpts does not contain ssId" << it.key();
    }
}

void SignalReadSetup::applySettings()
{
    if (!m_ssQueryOpts)
        return;
    for (auto it = m_signalNames.cbegin(); it != m_signalNames.cend(); ++it) {
        const int option = checkedOption(it.key());
        // Writes straight into the caller's map; a row without a choice leaves its entry as it
        // was.
        if (option >= 0)
            m_ssQueryOpts->insert(it.key(), option);
    }
}
