// The HYV status pane's control buttons: each asks for one new setting in
// the component control dialog, with the choices the analyzer's present
// state allows, and sends one request through the facade on OK.
#include "HyvOptInput.h"
#include "HyvStatusPane.h"
#include "HyvStatusPaneForm.h"
#include "foundation/Prompts.h"
#include "hyv/HyvParams.h"
#include "instrument/StatusEnums.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"

namespace {

using namespace FW::HYV;
using Opt = HyvOptInput;

// This model family is exempt from the roughing pump conditions on the sample and bypass valves.
constexpr int kFamilyPm = 80;
// The heater state read and sent for On. Off is sent as 0, and any other reading preselects Off.
constexpr int kHeatersOn = 2;

// The bits preselect clears, so that a word never carries two preselections.
constexpr int kSelectBits = Opt::SelectOn | Opt::SelectOff | Opt::SelectIdle | Opt::SelectOpen
                          | Opt::SelectClose | Opt::SelectDegas;

// The preselection replaces any other.
int preselect(int word, int select)
{
    // Show and Disable bits survive: 0x40010, Open/Close with Open selected, becomes 0x80010 for
    // SelectClose. A select of 0 leaves nothing chosen.
    return (word & ~kSelectBits) | select;
}

// Off 0, On 1, Idle 2, Degas 2; -1 when nothing was chosen.
int stateOf(int selection)
{
    // Idle and Degas can share 2 because no dialog opened here offers both.
    switch (selection) {
    case Opt::SelectOn:
        return 1;
    case Opt::SelectOff:
        return 0;
    case Opt::SelectIdle:
    case Opt::SelectDegas:
        return 2;
    default:
        return -1;
    }
}

} // namespace

// True only for OK, so cancelling sends nothing.
bool HyvStatusPane::runControl(HyvOptInput &dialog)
{
    return Prompts::execDialog(&dialog) == QDialog::Accepted;
}

// Like the other handlers, it does nothing without parameters, builds the request word from the
// present state and reads the parameters before the dialog runs, not after.
void HyvStatusPane::onSampleValveCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    int word = Opt::ShowOpenClose | (p->svState() == 1 ? Opt::SelectOpen : Opt::SelectClose);
    // Open is barred in system bake. Outside family 80 it is also barred while the roughing pump
    // is not off, the bypass valve is closed and the automatic sample valve setting is 0.
    if (p->systemMode() == SystemMode_SystemBake
        || (m_proxy->hyvModelType() != kFamilyPm && p->rpState() != 0 && p->bvState() == 0
            && p->autoSampleValve() == 0))
        word = preselect(word, Opt::SelectClose) | Opt::DisableOpen;
    HyvOptInput dialog(m_ui->sampleValve.label->text(), word, this);
    if (runControl(dialog))
        m_proxy->setSampleValveState(dialog.selection() == Opt::SelectOpen ? 1 : 0);
}

void HyvStatusPane::onBypassValveCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    int word = Opt::ShowOpenClose | (p->bvState() == 1 ? Opt::SelectOpen : Opt::SelectClose);
    // Close is chosen and Open barred in system bake, unless the roughing pump test below replaces
    // the choice.
    if (p->systemMode() == SystemMode_SystemBake)
        word = preselect(word, Opt::SelectClose) | Opt::DisableOpen;
    // Closing it against the running roughing pump with the sample valve open
    // is refused even in system bake.
    if (m_proxy->hyvModelType() != kFamilyPm && p->rpState() != 0 && p->svState() == 1)
        word = preselect(word, Opt::SelectOpen) | Opt::DisableClose;
    HyvOptInput dialog(m_ui->bypassValve.label->text().trimmed(), word, this);
    if (runControl(dialog))
        m_proxy->setBypassValveState(dialog.selection() == Opt::SelectOpen ? 1 : 0);
}

void HyvStatusPane::onBypassPumpCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    int word = Opt::ShowOnOff | (p->bpState() == 1 ? Opt::SelectOn : Opt::SelectOff);
    // System bake is tested first and wins: the pump can then only be off. Otherwise a roughing
    // pump that is not off, with the bypass valve open, keeps the bypass pump on.
    if (p->systemMode() == SystemMode_SystemBake)
        word = preselect(word, Opt::SelectOff) | Opt::DisableOn;
    else if (p->rpState() != 0 && p->bvState() == 1)
        word = preselect(word, Opt::SelectOn) | Opt::DisableOff;
    HyvOptInput dialog(m_ui->bypassPump.label->text(), word, this);
    if (runControl(dialog))
        m_proxy->setBypassPumpState(dialog.selection() == Opt::SelectOn ? 1 : 0);
}

void HyvStatusPane::onRoughingPumpCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    const int rp = p->rpState();
    int word = Opt::ShowOnOff | Opt::ShowIdle
             | (rp == 2 ? Opt::SelectIdle : rp == 1 ? Opt::SelectOn : Opt::SelectOff);
    // While the turbo pump is not off, Off is barred and On preselected: an idling pump, state 2,
    // opens with On chosen and Idle still offered. Failing that, an open bypass valve without the
    // bypass pump on leaves only Off.
    if (p->tpState() != 0)
        word = preselect(word, Opt::SelectOn) | Opt::DisableOff;
    else if (p->bpState() != 1 && p->bvState() == 1)
        word = preselect(word, Opt::SelectOff) | Opt::DisableOn | Opt::DisableIdle;
    HyvOptInput dialog(m_ui->roughingPump.label->text(), word, this);
    if (runControl(dialog))
        m_proxy->setRoughingPumpState(stateOf(dialog.selection()));
}

void HyvStatusPane::onTurboPumpCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    const int tp = p->tpState();
    const int rp = p->rpState();
    int word = Opt::ShowOnOff | Opt::ShowIdle
             | (tp == 2 ? Opt::SelectIdle : tp == 1 ? Opt::SelectOn : Opt::SelectOff);
    // The cases are tried in order and the first match counts; system bake leaves On as the only
    // choice.
    if (p->systemMode() == SystemMode_SystemBake) {
        word = preselect(word, Opt::SelectOn) | Opt::DisableOff | Opt::DisableIdle;
    } else if (p->igState() == 1 || p->rgaState() == 1) {
        // A running ion gauge or RGA bars only Off. The present On or Idle stays preselected, and
        // just a preselected Off is moved to Idle.
        word |= Opt::DisableOff;
        if (word & Opt::SelectOff)
            word = preselect(word, Opt::SelectIdle);
    } else if (rp != 1 && rp != 2) {
        // With the roughing pump neither on nor idle, only Off remains.
        word = preselect(word, Opt::SelectOff) | Opt::DisableOn | Opt::DisableIdle;
    }
    HyvOptInput dialog(m_ui->turboPump.label->text(), word, this);
    if (runControl(dialog))
        m_proxy->setTurboPumpState(stateOf(dialog.selection()));
}

void HyvStatusPane::onRgaCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    const int mode = p->systemMode();
    const int tp = p->tpState();
    int word = Opt::ShowOnOff | (p->rgaState() == 1 ? Opt::SelectOn : Opt::SelectOff);
    // On needs the turbo pump on or idle. This test comes before the leak test one, so a stopped
    // turbo pump bars On even in leak test mode, which otherwise bars Off.
    if (mode == SystemMode_SystemBake || (tp != 1 && tp != 2))
        word = preselect(word, Opt::SelectOff) | Opt::DisableOn;
    else if (mode == SystemMode_LeakTest)
        word = preselect(word, Opt::SelectOn) | Opt::DisableOff;
    HyvOptInput dialog(m_ui->rga.label->text(), word, this);
    if (!runControl(dialog))
        return;
    // Switching on needs no look at the scan, so it is sent and done here.
    if (dialog.selection() == Opt::SelectOn) {
        m_proxy->setRgaState(1);
        return;
    }
    // Checked after the dialog closes, so a scan started while it was open counts too. Switching
    // off is then refused.
    if (m_configurations && m_configurations->isRunning()) {
        Prompts::Confirmation refusal;
        refusal.title = tr("Confirm RGA Shutdown");
        refusal.text = tr("RGA scan is in progress. Please stop the scan and try again.");
        // The answer is not used; the box only informs, and the request is dropped either way.
        Prompts::confirm(this, refusal);
        return;
    }
    m_proxy->setRgaState(0);
}

void HyvStatusPane::onIgCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    const int ig = p->igState();
    const int filament = p->igFilament();
    // No choice is barred for the ion gauge; its state only sets the preselection.
    const int word = Opt::ShowOnOff | Opt::ShowDegas | Opt::ShowFilament
                   | (ig == 2 ? Opt::SelectDegas : ig == 1 ? Opt::SelectOn : Opt::SelectOff);
    HyvOptInput dialog(tr("Ion Gauge"), word, this);
    // The parameters count filaments from 0 and the dialog from 1: index 0 is shown as 1, and a
    // chosen 2 is sent as 1.
    dialog.setFilament(filament + 1);
    if (!runControl(dialog))
        return;
    // The filament goes first, so that the state applies to the chosen one.
    if (dialog.filament() - 1 != filament)
        m_proxy->setIgFilament(dialog.filament() - 1);
    // Sent on every OK, even for an unchanged state, whereas the filament goes out only when it
    // differs.
    m_proxy->setIgState(stateOf(dialog.selection()));
}

void HyvStatusPane::onMultiInletCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    // Kept from before the dialog, so that OK on the same channel sends nothing.
    const int channel = p->inletChannel();
    HyvOptInput dialog(m_ui->multiInlet.label->text(), Opt::ShowInletChannel, this);
    dialog.setInletChannel(channel);
    if (runControl(dialog) && dialog.inletChannel() != channel)
        m_proxy->setInletChannel(dialog.inletChannel());
}

void HyvStatusPane::onVentValveCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    const int rp = p->rpState();
    int word = Opt::ShowOpenClose
             | (p->vvState() == 1 && rp != 1 ? Opt::SelectOpen : Opt::SelectClose);
    // Only state 1 of the roughing pump bars Open; an idling pump, state 2, does not.
    if (rp == 1)
        word = preselect(word, Opt::SelectClose) | Opt::DisableOpen;
    HyvOptInput dialog(m_ui->ventValve.label->text(), word, this);
    if (runControl(dialog))
        m_proxy->setVentValveState(dialog.selection() == Opt::SelectOpen ? 1 : 0);
}

void HyvStatusPane::onSampleHeaterCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    int word = Opt::ShowOnOff | (p->heaterState() == kHeatersOn ? Opt::SelectOn : Opt::SelectOff);
    // In system bake both choices are barred and none is preselected, so neither test after the
    // dialog matches and OK sends nothing.
    if (p->systemMode() == SystemMode_SystemBake)
        word = preselect(word, 0) | Opt::DisableOn | Opt::DisableOff;
    HyvOptInput dialog(m_ui->sampleHeater.label->text(), word, this);
    if (!runControl(dialog))
        return;
    // Off is tested for by name rather than taken as the remainder, because no choice at all must
    // not switch the heater off.
    if (dialog.selection() == Opt::SelectOn)
        m_proxy->setHeaterState(kHeatersOn);
    else if (dialog.selection() == Opt::SelectOff)
        m_proxy->setHeaterState(0);
}

void HyvStatusPane::onMsvSafetyCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    int word = Opt::ShowOnOff | (p->msvSafetyInterlockState() == 1 ? Opt::SelectOn : Opt::SelectOff);
    // The interlock cannot be switched off during system bake; On is preselected whatever its
    // present state.
    if (p->systemMode() == SystemMode_SystemBake)
        word = preselect(word, Opt::SelectOn) | Opt::DisableOff;
    HyvOptInput dialog(m_ui->msvSafety.label->text().trimmed(), word, this);
    // The component name is given separately, as the title comes from the pane's label.
    dialog.setComponentName(tr("MSV Safety Interlock"));
    if (runControl(dialog))
        m_proxy->setMsvSafetyInterlock(dialog.selection() == Opt::SelectOn ? 1 : 0);
}

void HyvStatusPane::onExternalCMCtrlClicked()
{
    const HyvParams *p = params();
    if (!p)
        return;
    // Serves as both start value and comparison, so an unchanged limit is not sent again.
    const int range = p->extCMPressureRange();
    HyvOptInput dialog(m_ui->externalCM.label->text(), Opt::ShowExtCM, this);
    dialog.setExtCMPressureLimit(range);
    if (runControl(dialog) && dialog.extCMPressureLimit() != range)
        m_proxy->setExtCMPressureRange(dialog.extCMPressureLimit());
}
