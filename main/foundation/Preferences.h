#pragma once

#include "ChangedKeys.h"
#include "PrefRecords.h"

#include <QObject>
#include <QVariantMap>

class PlotSettingsDialog;
class PreferenceKeys;
class QSettings;

// The live user preferences: one record per preference page, read from and
// written to the settings store under "Preferences". The settings registry
// owns the one live object; the preferences dialog edits a copy and applies
// it group by group, emitting the group's signals on the live object.
class Preferences : public QObject
{
    Q_OBJECT

public:
    Preferences(QSettings *settings, QObject *parent = nullptr);
    // A working copy: no store, unset legacy values, never loaded or saved.
    Preferences(const Preferences &other, QObject *parent = nullptr);

    void loadAll();
    // Puts every group into store, a save's settings object.
    void saveAll(QSettings &store);
    void saveGeneral();
    void savePlots();
    void saveAlarms();
    void saveData();
    void saveMaintenance();
    // What the records hold now counts as what the store holds of them
    // (after a load or a save of every group).
    void markSaved();
    // Every preference key, under "Preferences", with the value a save writes.
    QVariantMap storedForm() const;
    // Keys the user chose: the next save of their group writes them even
    // where they hold what this window loaded or last saved.
    void choose(const QStringList &keys);

    // The live plot preferences become the dialog's Restore Defaults values.
    void setPlotDialogDefaults(PlotSettingsDialog &dialog) const;

    int version = -1; // the store's layout at the last load
    Pref::Layout layout;
    Pref::Alert alert;
    Pref::Plot plot;
    Pref::Alarms alarms;
    Pref::RgaData rgaData;
    Pref::HyvData hyvData;
    Pref::IdleModeSchedule idleModeSchedule;
    Pref::DisconnectHwControl disconnectHwControl;
    QSettings *settings = nullptr; // not owned
    Pref::Legacy legacy;

Q_SIGNALS:
    void layoutChanged(Pref::Layout layout);
    void plotChanged(Pref::Plot plot);
    void alarmsChanged(Pref::Alarms alarms);
    void alarmAudioFileChanged(QString waveFile);
    void audibleAlarmChanged(bool enabled);
    void rgaDataChanged(Pref::RgaData data);
    void hyvDataChanged(Pref::HyvData data);
    void rgaPressureUnitChanged(PressureUnit oldUnit, PressureUnit newUnit);
    void libFileChanged(QString newLibFile);
    void alertsChanged(Pref::Alert alert);
    void idleModeScheduleChanged(Pref::IdleModeSchedule schedule);

private:
    void migrate();
    void loadGeneral();
    void loadPlots();
    void loadAlarms();
    void loadData();
    void loadHyvData();
    void loadMaintenance();

    void writeGeneral(PreferenceKeys &s) const;
    void writePlots(PreferenceKeys &s) const;
    void writeAlarms(PreferenceKeys &s) const;
    void writeData(PreferenceKeys &s) const;
    void writeMaintenance(PreferenceKeys &s) const;
    QVariantMap keysOf(void (Preferences::*write)(PreferenceKeys &) const) const;
    void writeChanged(void (Preferences::*write)(PreferenceKeys &) const, QSettings &store) const;
    void saveGroup(void (Preferences::*write)(PreferenceKeys &) const);

    // What this window changed of every preference key since it last loaded
    // or saved it.
    ChangedKeys m_changes;
};
