#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class PlotSettingsDialog;
class Preferences;
class QAction;
class QMenu;
class SpectrumPlotItems;
class SpectrumScanSeries;
class VoidPlot;

// What the analog and the histogram plot of a run step attach alike: the
// mass-table and SS-table options and the all-scans export of their menu,
// the text exports of the shown scan and the plot-settings defaults. The
// plot owns it; the table of the shown scan stays the plot's to write, as a
// derived plot may write another.
class SpectrumStepTools : public QObject
{
    Q_OBJECT

public:
    using Table = std::function<void(QStringList &)>;

    // items and scans are the plot's own parts.
    SpectrumStepTools(VoidPlot *plot, SpectrumPlotItems *items, const SpectrumScanSeries *scans,
                      Table table);

    // Creates or deletes the actions as the plot's menu items want them.
    void updateActions(bool massTable, bool ssTable, bool allTextData);
    void appendContextMenu(QMenu &menu) const;
    // Check without a toggled signal.
    void setMassTableOptionChecked(bool on);
    void setSsTableOptionChecked(bool on);

    // After the base loaded the dialog: the common-gas label texts and the
    // preference defaults.
    static void loadPlotSettings(PlotSettingsDialog &dialog, Preferences *preferences);

    // The header, the heading block and the rows of the shown scan; nothing
    // when the step holds no data of dataMode.
    void appendScanTable(QStringList &lines, int dataMode, int massDecimals) const;
    void copyTable() const;
    void exportTable() const;
    // The automatically saved scan file in folder; false, with the file and
    // the system's reason, when it could not be written.
    bool saveTable(const QString &folder, bool withStepNumber, QString *error, QString *file) const;
    // Every stored scan to a file of its own; a warning box when that fails.
    void exportAllScans() const;

Q_SIGNALS:
    void massTableOptionToggled(bool on);
    void ssTableOptionToggled(bool on);

private:
    QString tableTitle() const;

    VoidPlot *m_plot = nullptr;
    SpectrumPlotItems *m_items = nullptr;
    const SpectrumScanSeries *m_scans = nullptr;
    Table m_table;
    QAction *m_massTableAction = nullptr;
    QAction *m_ssTableAction = nullptr;
    QAction *m_allTextDataAction = nullptr;
};
