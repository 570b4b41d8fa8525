#pragma once

#include <QDialog>
#include <QString>

class DeviceProxy;
class QDialogButtonBox;
class QLabel;
class QPushButton;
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

    // Finds OK and Restore Defaults in the form's button box and holds them
    // back; closes the dialog on a disconnection or any device error.
    void attachButtons(QDialogButtonBox *buttonBox);
    // Puts the warning picture, scaled to height, on the mark and hides it.
    static void setWarningPicture(QLabel *mark, int height);
    // Reads the present values, or asks for them once and looks again later.
    void loadPresentValues();
    // Shows the known present values in the form.
    virtual void showPresentValues(int electronEnergy, int focusVoltage, int ionEnergy,
                                   double emissionCurrent)
        = 0;
    // Sends a changed filament-on emission current above the table minimum
    // and keeps it where this series keeps it.
    void applyEmissionCurrent(double milliAmps);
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
    // "SN<serial>/EmissionCurrent" of the connected RGA; empty without a valid ID.
    QString emissionCurrentKey() const;
    double filamentOnEmissionCurrent() const;

    double m_timeScale = 1.0;
};
