#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QRadioButton;
class QSpinBox;

// Asks for one new setting of one HYV component: On/Off (with Idle, Degas
// and a filament), Open/Close, an inlet channel or the external CM gauge's
// pressure limit. The caller's request word chooses the group, the disabled
// and the preselected choices; the dialog sends nothing itself.
class HyvOptInput : public QDialog
{
    Q_OBJECT

public:
    enum Option : int {
        ShowOnOff = 0x1,
        ShowIdle = 0x4,
        ShowOpenClose = 0x10,
        ShowDegas = 0x40,
        ShowFilament = 0x80,
        ShowInletChannel = 0x100,
        DisableOn = 0x200,
        DisableOff = 0x400,
        DisableIdle = 0x800,
        DisableOpen = 0x1000,
        DisableClose = 0x2000,
        SelectOn = 0x8000,
        SelectOff = 0x10000,
        SelectIdle = 0x20000,
        SelectOpen = 0x40000,
        SelectClose = 0x80000,
        SelectDegas = 0x100000,
        ShowExtCM = 0x200000,
        SelectNone = 0x40000000,
    };

    explicit HyvOptInput(QWidget *parent = nullptr);

    // Closes the dialog unless a number field holds a text it took for no
    // number; the box that refuses it names the field.
    void accept() override;
    HyvOptInput(const QString &title, int requestWord, QWidget *parent = nullptr);
    ~HyvOptInput() override;

    int requestWord() const { return m_request; }
    // The Select bit of the chosen state, SelectNone when none offered is.
    int selection() const;
    // The numbers shown for the request word, -1 when not asked for.
    int filament() const;
    int inletChannel() const;
    int extCMPressureLimit() const;
    void setFilament(int filament);
    void setInletChannel(int channel);
    void setExtCMPressureLimit(int torr);
    void setComponentName(const QString &name);

private:
    struct Form;

    void applyPreset();
    bool has(int option) const { return (m_request & option) != 0; }

    std::unique_ptr<Form> m_ui;
    int m_request = 0;
};
