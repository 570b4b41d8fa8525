#pragma once

#include <QDialog>
#include <QString>

class DeviceProxy;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class RegistryManager;

// What the two ionizer settings dialogs share: the present values read from
// the instrument (asked for once, looked at again every 250 ms until known),
// the filament-on emission current with its stored copy, and OK and Restore
// Defaults held back until the present values are shown, so that the
// form's table defaults never replace the instrument's settings unseen.
class IonizerDialogBase : public QDialog
{
    Q_OBJECT

public:
    ~IonizerDialogBase() override;

    // Scales the 250 ms retry of the present values (tests shorten it).
    void setTimeScale(double scale) { m_timeScale = scale; }

protected:
    IonizerDialogBase(DeviceProxy *proxy, RegistryManager *registry, QWidget *parent);

    // The editors of the four values, the emission current's warning mark
    // and the ion energy the form starts from.
    struct Editors
    {
        QSpinBox *electronEnergy = nullptr;
        QSpinBox *focusVoltage = nullptr;
        QDoubleSpinBox *emissionCurrent = nullptr;
        QSpinBox *ionEnergy = nullptr;
        QLabel *warning = nullptr;
        int defaultIonEnergy = 12;
    };

    // Finds OK and Restore Defaults in the form's button box and holds them
    // back; closes the dialog on a disconnection or any device error.
    void attachButtons(QDialogButtonBox *buttonBox);
    // Takes the editors' ranges and defaults from the instrument's command
    // table and puts the warning picture, scaled to warningHeight, on the mark.
    void attachEditors(const Editors &editors, int warningHeight);
    // Reads the present values, or asks for them once and looks again later.
    void loadPresentValues();
    // The command table's defaults into the editors; nothing is sent.
    void fillTableDefaults();
    // Sends what differs from the instrument's values, the ion energy as given.
    void sendChangedValues(int ionEnergy);
    bool isZ20() const;

    DeviceProxy *m_proxy;
    RegistryManager *m_registry;
    const QString m_reminderText;
    QPushButton *m_restoreDefaultsButton = nullptr;
    QPushButton *m_okButton = nullptr;
    int m_electronEnergy = -1;
    int m_focusVoltage = -1;
    int m_ionEnergy = -1;
    double m_emissionCurrent = -1.0;
    bool m_settingsRequested = false;

private:
    // Sends a changed filament-on emission current above the table minimum
    // and keeps it where this series keeps it.
    void applyEmissionCurrent(double milliAmps);
    // "SN<serial>/EmissionCurrent" of the connected RGA; empty without a valid ID.
    QString emissionCurrentKey() const;
    double filamentOnEmissionCurrent() const;

    Editors m_editors;

    double m_timeScale = 1.0;
};
