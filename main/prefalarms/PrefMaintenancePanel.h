#pragma once

#include <QFrame>

class Preferences;

namespace Ui {
class PrefMaintenancePanel;
}

// The Maintenance page: the idle-mode schedule of filament and CEM and what
// happens to them when the program disconnects from the RGA.
class PrefMaintenancePanel : public QFrame
{
    Q_OBJECT

public:
    PrefMaintenancePanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefMaintenancePanel() override;

    void loadPreferences();
    void savePreferences();
    void restoreDefaults();

public Q_SLOTS:
    void onRgaDisconnectGroupBoxToggled(bool on);
    void onFilamentOffCheckBoxToggled(bool checked);
    void onCemOffCheckBoxToggled(bool checked);

private:
    Ui::PrefMaintenancePanel *m_ui;
    Preferences *m_prefs;
};
