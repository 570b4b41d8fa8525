#pragma once

#include "PlotAttributes.h"

#include <QFrame>
#include <QMap>

#include <qwt_text.h>

#include <memory>

class VoidPlot;

namespace Ui {
class AxisSettingsPanel;
class AxisSettingsTab;
} // namespace Ui

// One axis on the page "Axes": its title, tick labels and scale (0 linear,
// 1 logarithmic), each with a default. Library-internal.
class AxisSettingsTab : public QFrame
{
    Q_OBJECT

public:
    AxisSettingsTab(int axis, VoidPlot *plot, QWidget *parent);
    ~AxisSettingsTab() override;

    int axis() const { return m_axis; }
    QwtText title() const;
    void setTitle(const QwtText &title);
    void setDefaultTitle(const QwtText &title);
    TickLabelFormat tickLabel() const;
    void setTickLabel(const TickLabelFormat &format);
    void setDefaultTickLabel(const TickLabelFormat &format);
    int scale() const;
    void setScale(int scale);
    void setDefaultScale(int scale);
    void setScaleEnabled(bool enabled);
    void setScaleVisible(bool visible);
    void restoreDefaults();

private Q_SLOTS:
    void onTitleFontButtonClicked();
    void onTitleColorButtonClicked();
    void onTickLabelFontButtonClicked();
    void onTickLabelColorButtonClicked();

private:
    std::unique_ptr<Ui::AxisSettingsTab> m_ui;
    int m_axis;
    VoidPlot *m_plot;
    QwtText m_defaultTitle;
    TickLabelFormat m_defaultTickFormat;
    int m_defaultScale = 1;
    QwtText m_currentTitle;
    TickLabelFormat m_currentTickFormat;
};

// The page "Axes" of the plot settings dialog: a tab per axis the plot shows
// (bottom and left always, top and right while visible). Calls for an axis
// without a tab do nothing. Library-internal.
class AxisSettingsPanel : public QFrame
{
    Q_OBJECT

public:
    AxisSettingsPanel(VoidPlot *plot, QWidget *parent);
    ~AxisSettingsPanel() override;

    QwtText axisTitle(int axis) const;
    void setAxisTitle(int axis, const QwtText &title);
    void setDefaultAxisTitle(int axis, const QwtText &title);
    TickLabelFormat tickLabel(int axis) const;
    void setTickLabel(int axis, const TickLabelFormat &format);
    void setDefaultTickLabel(int axis, const TickLabelFormat &format);
    int axisScale(int axis) const;
    bool isLogScale(int axis) const;
    void setAxisScale(int axis, int scale);
    void setDefaultAxisScale(int axis, int scale);
    void setAxisScaleEnabled(int axis, bool enabled);
    void setAxisScaleVisible(int axis, bool visible);
    void restoreDefaults();

private:
    AxisSettingsTab *tab(int axis) const { return m_tabs.value(axis); }

    std::unique_ptr<Ui::AxisSettingsPanel> m_ui;
    VoidPlot *m_plot;
    AxisSettingsTab *m_yLeftTab = nullptr;
    AxisSettingsTab *m_yRightTab = nullptr;
    AxisSettingsTab *m_xBottomTab = nullptr;
    AxisSettingsTab *m_xTopTab = nullptr;
    QMap<int, AxisSettingsTab *> m_tabs;
};
