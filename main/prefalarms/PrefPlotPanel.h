/*
 * Divides the plot settings among tab panels that work on one shared Preferences object. A panel
 * fills its controls when constructed and again on loadPreferences, and savePreferences writes
 * them back; PrefPlotPanel holds the panels and passes saving on to them. Chosen fonts and colours
 * stay on their buttons until a save reads them.
 */
#pragma once

#include "PrefControls.h"

#include <QFrame>

class Preferences;
class QCheckBox;
class QGroupBox;

namespace Ui {
// Declared only, so that the generated form headers are needed by the source file alone.
class PrefPlotPanel;
class PrefPlotGeneralPanel;
class PrefPlotAxisPanel;
class PrefPlotDataLabelPanel;
class PrefPlotHyvPanel;
} // namespace Ui

// Plot title, canvas, chart, zoom, time format and tool bar.
class PrefPlotGeneralPanel : public QFrame
{
    Q_OBJECT

public:
    PrefPlotGeneralPanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefPlotGeneralPanel() override;

    // Overwrites what the controls show, including edits not yet saved.
    void loadPreferences();
    void savePreferences();

public Q_SLOTS:
    void onTitleFontButtonClicked();
    void onTitleColorButtonClicked();
    void onCanvasColorButtonClicked();
    void onMajorGridColorButtonClicked();
    void onMinorGridColorButtonClicked();
    void onChartColorButtonClicked();

private:
    Ui::PrefPlotGeneralPanel *m_ui;
    // Not owned; it must outlive the panel, and every load and save goes through it.
    Preferences *m_prefs;
    // Refers to the title's font and colour buttons; it is set up after the form exists.
    TextFormatControls m_title;
    NumberEdit m_baseline;
};

// Axis titles, tick labels and the left axis' scale and lower bounds.
class PrefPlotAxisPanel : public QFrame
{
    Q_OBJECT

public:
    PrefPlotAxisPanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefPlotAxisPanel() override;

    void loadPreferences();
    void savePreferences();

public Q_SLOTS:
    void onTitleFontButtonClicked();
    void onTitleColorButtonClicked();
    void onTickLabelFontButtonClicked();
    void onTickLabelColorButtonClicked();

private:
    Ui::PrefPlotAxisPanel *m_ui;
    Preferences *m_prefs;
    TextFormatControls m_title;
    TextFormatControls m_tickLabel;
    // Lower bounds of the left axis, each bound to its own line edit.
    NumberEdit m_lowerFc;
    NumberEdit m_lowerCem;
};

// Data marker, marker label and the common-gas peak labels.
class PrefPlotDataLabelPanel : public QFrame
{
    Q_OBJECT

public:
    PrefPlotDataLabelPanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefPlotDataLabelPanel() override;

    void loadPreferences();
    void savePreferences();

public Q_SLOTS:
    void onMarkerColorButtonClicked();
    void onMarkerLabelFontButtonClicked();
    void onMarkerLabelColorButtonClicked();
    void onMarkerLabelBgColorButtonClicked();
    void onCommonGasLabelFontButtonClicked();
    void onCommonGasLabelColorButtonClicked();

private:
    Ui::PrefPlotDataLabelPanel *m_ui;
    Preferences *m_prefs;
    TextFormatControls m_markerLabel;
    // Works on the buttons named commonGas in the form.
    TextFormatControls m_peakLabel;
};

// Which curves the HYV trend plots show.
class PrefPlotHyvPanel : public QFrame
{
    Q_OBJECT

public:
    PrefPlotHyvPanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefPlotHyvPanel() override;

    void loadPreferences();
    void savePreferences();

public Q_SLOTS:
    // Sets all boxes in the group to the group's new state.
    void onPressureChartsGroupToggled(bool on);
    void onTemperatureChartsGroupToggled(bool on);

private:
    // Check boxes by chart key, the link between the form and plot.hyvCharts.
    QMap<int, QCheckBox *> boxes() const;

    Ui::PrefPlotHyvPanel *m_ui;
    Preferences *m_prefs;
};

// The Plots page: General, Axes and Data Labels tabs, and HYV in HYV mode.
class PrefPlotPanel : public QFrame
{
    Q_OBJECT

public:
    PrefPlotPanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefPlotPanel() override;

    void savePreferences();
    void restoreDefaults();

private:
    Ui::PrefPlotPanel *m_ui;
    Preferences *m_prefs;
    PrefPlotGeneralPanel *m_general;
    PrefPlotAxisPanel *m_axes;
    PrefPlotDataLabelPanel *m_dataLabels;
    // Null unless the program runs in HYV mode.
    PrefPlotHyvPanel *m_hyv = nullptr;
};
