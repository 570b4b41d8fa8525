#pragma once

#include <QFrame>

class Preferences;

namespace Ui {
class PrefGeneralPanel;
}

// The General page: which tables and panels the main window shows and the
// filament warning at scan start.
class PrefGeneralPanel : public QFrame
{
    Q_OBJECT

public:
    PrefGeneralPanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefGeneralPanel() override;

    void loadPreferences();
    void savePreferences();
    void restoreDefaults();

private:
    Ui::PrefGeneralPanel *m_ui;
    Preferences *m_prefs;
};
