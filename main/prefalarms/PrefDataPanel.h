#pragma once

#include <QFrame>

class Preferences;
class QAbstractButton;
class QCheckBox;
class QLineEdit;

namespace Ui {
class PrefDataPanel;
class PrefRgaDataPanel;
class PrefHyvDataPanel;
} // namespace Ui

// Where and how RGA data are stored: data folder, automatic saving, gas
// library file and pressure unit.
class PrefRgaDataPanel : public QFrame
{
    Q_OBJECT

public:
    PrefRgaDataPanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefRgaDataPanel() override;

    void loadPreferences();
    void savePreferences();

public Q_SLOTS:
    void onSelectDataFileLocation();
    void onAutoSaveTextDataToggled(bool checked);
    void onSelectGasLibFile();

private:
    QList<QCheckBox *> textDataBoxes() const;

    Ui::PrefRgaDataPanel *m_ui;
    Preferences *m_prefs;
};

// The HYV measurement logging: folder, reading, interval, auto save and unit.
class PrefHyvDataPanel : public QFrame
{
    Q_OBJECT

public:
    PrefHyvDataPanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefHyvDataPanel() override;

    void loadPreferences();
    void savePreferences();

public Q_SLOTS:
    void onSelectDataFileLocation();

private:
    Ui::PrefHyvDataPanel *m_ui;
    Preferences *m_prefs;
};

// The Data page: the RGA panel alone, or in HYV mode the RGA and HYV panels
// on two tabs.
class PrefDataPanel : public QFrame
{
    Q_OBJECT

public:
    PrefDataPanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefDataPanel() override;

    void savePreferences();
    void restoreDefaults();

    PrefRgaDataPanel *rgaPanel() const { return m_rgaPanel; }
    PrefHyvDataPanel *hyvPanel() const { return m_hyvPanel; }

private:
    Ui::PrefDataPanel *m_ui;
    PrefRgaDataPanel *m_rgaPanel = nullptr;
    PrefHyvDataPanel *m_hyvPanel = nullptr;
    Preferences *m_prefs;
};
