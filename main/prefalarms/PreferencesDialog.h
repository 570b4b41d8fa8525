#pragma once

#include <QDialog>
#include <QMap>

class PrefAlarmPanel;
class PrefDataPanel;
class PrefGeneralPanel;
class PrefMaintenancePanel;
class PrefPlotPanel;
class PreferenceChoices;
class Preferences;
class QAbstractButton;
class QModelIndex;
class RegistryManager;

namespace Ui {
class PreferencesDialog;
}

// Every user preference, page by page, on a working copy of the live
// preferences. OK and Apply copy each group into the live object, emit its
// signals and write it to the settings store; Cancel drops the copy. While a
// number field holds a text that is no number, OK and Apply take nothing.
class PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    PreferencesDialog(RegistryManager *registry, QWidget *parent = nullptr);
    ~PreferencesDialog() override;

    // Closes the dialog unless a number field holds a text it took for no
    // number: OK then took nothing, and its box told why.
    void accept() override;

public Q_SLOTS:
    void onPageChanged(const QModelIndex &current, const QModelIndex &previous);
    void onButtonBoxClicked(QAbstractButton *button);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupPages();
    void readPages();
    void applyChanges();

    Ui::PreferencesDialog *m_ui;
    RegistryManager *m_registry;
    Preferences *m_prefs;
    Preferences *m_workingPrefs = nullptr;
    QMap<int, QString> m_pageTitles;
    PrefGeneralPanel *m_generalPanel = nullptr;
    PrefPlotPanel *m_plotPanel = nullptr;
    PrefAlarmPanel *m_alarmPanel = nullptr;
    PrefDataPanel *m_dataPanel = nullptr;
    PrefMaintenancePanel *m_maintenancePanel = nullptr;
    PreferenceChoices *m_choices = nullptr;
};
