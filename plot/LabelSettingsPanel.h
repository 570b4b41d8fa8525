/*
 * Declares a settings page whose controls hold the current values, while the m_default fields hold
 * what restoreDefaults() writes back. The getters read the controls, the plain setters write them,
 * and the setDefault setters change only the fields, so a new default shows after the next
 * restoreDefaults(). The page does not write to the plot; a caller has to read the getters and
 * apply the values.
 */
#pragma once

#include "PlotDefaults.h"

#include <QColor>
#include <QFrame>

#include <qwt_text.h>

#include <memory>

class VoidPlot;

namespace Ui {
class LabelSettingsPanel;
}

// The page "Data Labels" of the plot settings dialog: data marker, marker
// label and peak labels, each section a checkable group whose check state is
// its visibility (0 shown, any other value hidden). Library-internal.
class LabelSettingsPanel : public QFrame
{
    Q_OBJECT

public:
    LabelSettingsPanel(VoidPlot *plot, QWidget *parent);
    // Out of line because unique_ptr needs the complete Ui class to delete it, and that is known
    // only in the .cpp.
    ~LabelSettingsPanel() override;

    bool isMarkerVisible() const;
    // Answers 0 or 1 only, so a hidden value such as 2 passed to setMarkerVisibility() reads back
    // as 1.
    int markerVisibility() const;
    void setMarkerVisible(bool visible);
    void setMarkerVisibility(int visibility);
    void setDefaultMarkerVisibility(int visibility);
    int markerWidth() const;
    void setMarkerWidth(int width);
    void setDefaultMarkerWidth(int width);
    QColor markerColor() const;
    void setMarkerColor(const QColor &color);
    void setDefaultMarkerColor(const QColor &color);
    void setMarkerOptionsVisible(bool visible);

    bool isMarkerLabelVisible() const;
    int markerLabelVisibility() const;
    void setMarkerLabelVisible(bool visible);
    void setMarkerLabelVisibility(int visibility);
    void setDefaultMarkerLabelVisibility(int visibility);
    QwtText markerLabel() const;
    void setMarkerLabel(const QwtText &label);
    void setDefaultMarkerLabel(const QwtText &label);
    QColor markerLabelBgColor() const;
    void setMarkerLabelBgColor(const QColor &color);
    void setDefaultMarkerLabelBgColor(const QColor &color);
    Qt::AlignmentFlag markerLabelAlignment() const;
    void setMarkerLabelAlignment(Qt::AlignmentFlag alignment);
    void setDefaultMarkerLabelAlignment(int alignment);
    Graphora::MarkerLabelSortOption markerLabelSortOption() const;
    void setMarkerLabelSortOption(Graphora::MarkerLabelSortOption option);
    void setDefaultMarkerLabelSortOption(int option);
    void setMarkerLabelOptionsVisible(bool visible);
    void setMarkerLabelSortOptionVisible(bool visible);

    bool isPeakLabelVisible() const;
    int peakLabelVisibility() const;
    void setPeakLabelVisible(bool visible);
    void setPeakLabelVisibility(int visibility);
    void setDefaultPeakLabelVisibility(int visibility);
    QwtText peakLabel() const;
    void setPeakLabel(const QwtText &label);
    void setDefaultPeakLabel(const QwtText &label);
    int peakLabelRotation() const;
    void setPeakLabelRotation(int rotation);
    void setDefaultPeakLabelRotation(int rotation);
    void setPeakLabelOptionsVisible(bool visible);
    void setPeakLabelGroupName(const QString &name);
    void setPeakLabelDescription(const QString &description);

    void restoreDefaults();

private Q_SLOTS:
    void onMarkerColorButtonClicked();
    void onMarkerLabelFontButtonClicked();
    void onMarkerLabelColorButtonClicked();
    void onMarkerLabelBgColorButtonClicked();
    void onPeakLabelFontButtonClicked();
    void onPeakLabelColorButtonClicked();

private:
    std::unique_ptr<Ui::LabelSettingsPanel> m_ui;
    // Not owned; read in the constructor only, and may be null.
    VoidPlot *m_plot;
    int m_defaultMarkerVisibility = 0;
    int m_defaultMarkerWidth = PlotDefault::MarkerWidth;
    // Filled by the constructor from the constants of the dark or light mode.
    QColor m_defaultMarkerColor;
    int m_defaultMarkerLabelVisibility = 0;
    // restoreDefaults() uses only its font and colour, not its text.
    QwtText m_defaultMarkerLabelText;
    QColor m_defaultMarkerLabelBgColor;
    // The setter admits only keys of MarkerLabelAlignments, because restoreDefaults() looks up the
    // text there.
    int m_defaultMarkerLabelAlignment = Qt::AlignTop;
    int m_defaultMarkerLabelSortOption = Graphora::SortDefault;
    int m_defaultPeakLabelVisibility = 0;
    QwtText m_defaultPeakLabelText;
    // Replaced by the plot's own rotation when the constructor gets a plot.
    int m_defaultPeakLabelRotation = PlotDefault::PeakLabelRotation;
};
