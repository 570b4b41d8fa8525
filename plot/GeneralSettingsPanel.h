/*
 * Declares a settings page whose widgets carry the current values, while its fields carry the
 * defaults and what the widgets cannot express. The getters read the widgets, the plain setters
 * write them, and the setDefault methods prepare the next restoreDefaults. Whoever owns the page
 * moves values between it and the plot.
 */
#pragma once

#include <QColor>
#include <QFrame>

#include <qwt_text.h>

#include <memory>

class VoidPlot;

namespace Ui {
// Declared only, so that users of this header do not depend on the generated form.
class GeneralSettingsPanel;
}

// The page "General" of the plot settings dialog: plot title, canvas and
// grid colours, chart colour, line width, bar baseline and time format, each
// with a default that restoreDefaults brings back. Library-internal.
class GeneralSettingsPanel : public QFrame
{
    Q_OBJECT

public:
    // The plot may be null; it is consulted during construction only, so a later change of its
    // mode does not alter the defaults.
    GeneralSettingsPanel(VoidPlot *plot, QWidget *parent);
    ~GeneralSettingsPanel() override;

    QwtText plotTitle() const;
    void setPlotTitle(const QwtText &title);
    void setDefaultPlotTitle(const QwtText &title);
    void setPlotTitleOptionsVisible(bool visible);

    QColor canvasColor() const;
    void setCanvasColor(const QColor &color);
    void setDefaultCanvasColor(const QColor &color);
    QColor majorGridColor() const;
    void setMajorGridColor(const QColor &color);
    void setDefaultMajorGridColor(const QColor &color);
    QColor minorGridColor() const;
    void setMinorGridColor(const QColor &color);
    void setDefaultMinorGridColor(const QColor &color);
    void setCanvasOptionsVisible(bool visible);

    QColor chartColor() const;
    void setChartColor(const QColor &color);
    void setDefaultChartColor(const QColor &color);
    void setChartColorVisible(bool visible);
    int lineChartWidth() const;
    void setLineChartWidth(int width);
    void setDefaultLineChartWidth(int width);
    void setLineChartWidthVisible(bool visible);
    bool isApplyLineWidthChecked() const;
    void setApplyLineWidthToAll(bool on);
    void setApplyLineWidthVisible(bool visible);
    // Returns the last baseline set in code when the edit holds no number.
    double barChartBaseline() const;
    void setBarChartBaseline(double baseline);
    void setBarChartBaselineRange(double bottom, double top);
    void setDefaultBarChartBaseline(double baseline);
    void setBarChartBaselineVisible(bool visible);
    void setChartOptionsVisible(bool visible);

    // A TimeUtility value, passed as int: LocalDateTime or ElapsedTime.
    int timeFormat() const;
    void setTimeFormat(int format);
    void setDefaultTimeFormat(int format);
    void setTimeFormatVisible(bool visible);

    void restoreDefaults();

private Q_SLOTS:
    void onTitleFontButtonClicked();
    void onTitleColorButtonClicked();
    void onCanvasColorButtonClicked();
    void onMajorGridColorButtonClicked();
    void onMinorGridColorButtonClicked();
    void onChartColorButtonClicked();

private:
    // Has to run again whenever the limits below change.
    void installBaselineValidator();

    std::unique_ptr<Ui::GeneralSettingsPanel> m_ui;
    VoidPlot *m_plot;
    QwtText m_defaultTitle;
    QColor m_defaultCanvasColor;
    QColor m_defaultMajorGridColor;
    QColor m_defaultMinorGridColor;
    QColor m_defaultChartColor;
    int m_defaultLineWidth;
    double m_defaultBaseline;
    int m_defaultTimeFormat;
    // The title last set, not the one being edited; plotTitle merges it with the controls.
    QwtText m_currentTitle;
    // Stands in for text that does not parse.
    double m_fallbackBaseline;
    // Limits given to the validator; barChartBaseline itself does not enforce them.
    double m_baselineBottom;
    double m_baselineTop;
};
