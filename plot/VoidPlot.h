#pragma once

#include "CustomScaleSettings.h"
#include "GraphoraGlobal.h"
#include "PlotAttributes.h"
#include "PlotDefaults.h"
#include "PlotSizeHints.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QVariant>

#include <qwt_plot.h>
#include <qwt_text.h>

class QAction;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QTimer;
class QwtLegend;
class QwtPlotGrid;
class QwtPlotMarker;
class QwtPlotPanner;
class QwtPlotPicker;
class QwtScaleDiv;
class PlotSettingsDialog;

// The base of every plot widget: panning, wheel and box zoom, a grid, an
// optional legend, coalesced redraws, the data marker with its series markers
// and label, peak-label settings, a context menu built from a bit set, and a
// signal for every setting the user can change.
//
// The order of the virtual operations below is an interface: the program's
// plots override them by position. Append, never reorder.
class GRAPHORA_EXPORT VoidPlot : public QwtPlot
{
    Q_OBJECT

public:
    enum ShiftDirection { ShiftLeft = 0, ShiftRight = 1, ShiftFirst = 2, ShiftLast = 3 };

    // Bits of contextMenuItems: one action and menu entry each.
    enum ContextMenuItem {
        LogScaleItem = 0x1,
        FullZoomItem = 0x2,
        EditCustomScaleItem = 0x4,
        DragZoomItem = 0x8,
        AutoScrollItem = 0x10,
        PlotImgToFileItem = 0x20,
        TextDataToFileItem = 0x40,
        CustomPlotItem = 0x80,
        PlotImgToClipboardItem = 0x100,
        TextDataToClipboardItem = 0x200,
        PeakLabelItem = 0x400,
    };

    // Flags of setMarkerAttrs; several may be combined.
    enum MarkerAttr {
        MarkerHide = 0x01,
        MarkerShow = 0x02,
        MarkerLineHide = 0x04,
        MarkerLineShow = 0x08,
        MarkerSymbolHide = 0x10,
        MarkerSymbolShow = 0x20,
        MarkerLabelClear = 0x40,
    };

    // Bits of customPlotOptions: the groups of the plot settings dialog that
    // apply to the plot.
    enum CustomPlotOption {
        PlotTitleOption = 0x1,
        CanvasOption = 0x2,
        ChartColorOption = 0x4,
        LineChartWidthOption = 0x8,
        ApplyLineWidthOption = 0x10,
        BarChartBaselineOption = 0x20,
        TimeFormatOption = 0x40,
        MarkerOption = 0x80,
        MarkerLabelOption = 0x100,
        MarkerLabelSortingOption = 0x200,
        PeakLabelOption = 0x400,
    };

    explicit VoidPlot(QWidget *parent = nullptr);
    ~VoidPlot() override;

    // 1-23
    virtual void reset(bool);
    virtual void initializeData();
    virtual void updateData();
    virtual int rtti() const;
    virtual QString plotName() const;
    virtual void zoomFullScale();
    virtual void editCustomScale();
    virtual void loadCustomScaleMenu(QMenu &menu);
    virtual void copyImageToClipboard();
    virtual void exportImageToFile();
    virtual void copyTextDataToClipboard();
    virtual void exportTextDataToFile();
    virtual void setPlotTitle(const QwtText &title);
    virtual void setChartColor(const QColor &color);
    virtual void setMarkersWidth(int width);
    virtual void setMarkersColor(const QColor &color);
    virtual void setAxisLogScaleEngine(int axis);
    virtual void setAxisLinearScaleEngine(int axis);
    virtual QwtText defaultPlotTitle() const;
    virtual QwtText defaultAxisTitle(int axis) const;
    virtual TickLabelFormat defaultTickLabel(int axis) const;
    virtual QwtText defaultMarkerLabel() const;
    virtual PeakLabelFormat defaultPeakLabelFormat() const;

protected:
    // 24-42
    virtual bool isMouseLeftClicked(QMouseEvent *event);
    virtual void onMouseLeftClicked(QMouseEvent *event);
    virtual void customScalePostProcess();
    virtual void rescale(int axis, double factor, double center);
    virtual void prepareDataForLogScale(bool on);
    virtual void shiftMarkers(VoidPlot::ShiftDirection direction);
    virtual bool displayMarkersPrecheck();
    virtual void createCustomScaleSettings();
    virtual void setCustomScaleDialogHelper(QWidget *dialog);
    virtual QString axisValueText(int axis, double value) const;
    virtual void loadToPlotSettingDialog(PlotSettingsDialog &dialog);
    virtual void saveFromPlotSettingDialog(const PlotSettingsDialog &dialog);
    virtual void setPlotSettingDialogHelper(QWidget *dialog);
    virtual void updatePeakLabels(const PeakLabelFormat &format);
    virtual void appendContextMenu(QMenu &menu);
    virtual void createActions();
    virtual void setMarkerAttrs(QwtPlotMarker *marker, int attrs);
    virtual void setAllMarkersAttrs(int attrs);
    virtual void hideAllMarkers();

protected Q_SLOTS:
    // 43-48
    virtual void toggleLogScale(bool on);
    virtual void toggleDragZoom(bool on);
    virtual void togglePeakLabels(bool on);
    virtual void toggleAutoScroll(bool on);
    virtual void editPlotSetting();
    virtual void togglePlotItem(const QVariant &itemInfo, bool on, int index);

Q_SIGNALS:
    void darkModeEnabled(bool on);
    void logScaleToggled(bool on);
    void dragZoomToggled(bool on);
    void peakLabelVisibilityToggled(bool on);
    void autoScrollToggled(bool on);
    void plotTitleChanged(const QwtText &title);
    void canvasBgColorChanged(const QColor &color);
    void majorGridColorChanged(const QColor &color);
    void minorGridColorChanged(const QColor &color);
    void chartColorChanged(const QColor &color);
    void markerVisibleToggled(bool on);
    void markerWidthChanged(int width);
    void markerColorChanged(const QColor &color);
    void markerLabelVisibleToggled(bool on);
    void markerLabelFontColorChanged(const QwtText &format);
    void markerLabelBgColorChanged(const QColor &color);
    void markerLabelAlignmentChanged(int alignment);
    void markerLabelSortOptionChanged(int option);
    void peakLabelFormatChanged(const PeakLabelFormat &format);
    void axisTitleChanged(int axis, const QwtText &title);
    void tickLabelChanged(int axis, const TickLabelFormat &format);

public:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void updateLayout() override;

    bool isDarkMode() const { return m_darkMode; }
    void enableDarkMode(bool on);
    bool isLogScale() const;
    void setLogScale(bool on);
    bool isDragZoom() const;
    void setDragZoom(bool on);
    bool isPeakLabelVisible() const;
    void setPeakLabelVisible(bool on);
    bool isAutoScroll() const;
    void setAutoScroll(bool on);

    void setCanvasBgColor(const QColor &color);
    void setMajorGridColor(const QColor &color);
    void setMinorGridColor(const QColor &color);
    const QColor &chartColor() const { return m_chartColor; }

    void setAxisCustomTitle(int axis, const QwtText &title);
    // The axis title as set by setAxisCustomTitle, whole where the axis
    // shows it cut short (Graphora::shownTitleText); else as it shows.
    QwtText customAxisTitle(int axis) const;

    // A plot that adds to its title (a count, say) keeps the title proper as
    // its sub-title; once set, the sub-title stands for the title even when
    // the user empties it.
    QString subTitle() const { return m_subTitle; }
    void setSubTitle(const QString &text);
    // What the title shows of the sub-title.
    QString shownSubTitle() const;
    // The title shows the new sub-title in place of the old one; what the
    // plot added after it (a count) stays.
    void replaceSubTitle(const QString &text);
    // The title as set: the sub-title, or the title set by setPlotTitle whole
    // where it shows cut short; the look is the title's.
    QwtText plotTitle() const;

    TickLabelFormat tickLabel(int axis) const;
    void setTickLabel(int axis, const TickLabelFormat &format);

    bool isMarkerVisible() const { return m_markerVisible; }
    void setMarkerVisible(bool on);
    bool isMarkerLabelVisible() const { return m_markerLabelVisible; }
    void setMarkerLabelVisible(bool on);
    // The font and colour of the marker labels' text.
    QwtText markerLabelFontColor() const;
    void setMarkerLabelFontColor(const QwtText &format);
    void setMarkerLabelBgColor(const QColor &color);
    Qt::AlignmentFlag markerLabelAlignment() const;
    void setMarkerLabelAlignment(int alignment);
    Graphora::MarkerLabelSortOption markerLabelSortOption() const;
    void setMarkerLabelSortOption(int option);
    int moveMarkerKeyModifier() const { return m_moveMarkerKeyModifier; }
    void setMoveMarkerKeyModifier(int modifier);

    const PeakLabelFormat &getPeakLabelFormat() const { return m_peakLabelFormat; }
    void setPeakLabelFormat(const PeakLabelFormat &format);

    void enableLegend(QwtPlot::LegendPosition position);
    void disableLegend();
    QwtLegend *plotLegend() const { return m_plotLegend; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    void replotLater();
    int contextMenuItems() const { return m_contextMenuItems; }
    void setContextMenuItems(int items);
    int customPlotOptions() const { return m_customPlotOptions; }
    void setCustomPlotOptions(int options) { m_customPlotOptions = options; }

    QwtPlotMarker *createMarker(const QColor &color, int width, bool withSymbol, int lineStyle);
    void deleteSeriesMarker(int index);
    void deleteSeriesMarkers();
    void setMarkerColor(QwtPlotMarker *marker, const QColor &color);
    void setMarkerWidth(QwtPlotMarker *marker, int width);

    void removeAction(QAction *&action);
    const QPoint &mousePressPosition() const { return m_mousePressPosition; }
    double logScaleMinY() const { return m_logScaleMinY; }
    void setLogScaleMinY(double value);

    bool m_darkMode = false;
    QwtPlotPanner *m_panner = nullptr;
    QwtPlotGrid *m_grid = nullptr;
    QwtPlotPicker *m_zoomPicker = nullptr;
    QList<QwtPlotMarker *> m_seriesMarkers;
    QwtText m_markerLabel;
    QwtPlotMarker *m_dataMarker = nullptr;
    QwtPlotMarker *m_selectionMarker = nullptr;
    QwtText m_selectionMarkerLabel;
    PeakLabelFormat m_peakLabelFormat;
    CustomScale::XScaleType m_customScaleXType = CustomScale::MassScale;
    CustomScaleSettings *m_customScaleSettings = nullptr;
    QString m_subTitle;
    bool m_subTitleSet = false;
    int m_contextMenuItems = 0;
    int m_customPlotOptions = 0;
    QAction *m_logScaleAct = nullptr;
    QAction *m_fullZoomAct = nullptr;
    QAction *m_editCustomScaleAct = nullptr;
    QAction *m_dragZoomAct = nullptr;
    QAction *m_peakLabelAct = nullptr;
    QAction *m_plotImgToClipboardAct = nullptr;
    QAction *m_plotImgToFileAct = nullptr;
    QAction *m_textDataToClipboardAct = nullptr;
    QAction *m_textDataToFileAct = nullptr;
    QAction *m_autoScrollAct = nullptr;
    QAction *m_customPlotAct = nullptr;
    bool m_logScale = false;
    bool m_dragZoom = false;
    bool m_peakLabelVisible = false;
    bool m_autoScroll = true;
    QColor m_chartColor;
    bool m_markerVisible = true;
    bool m_markerLabelVisible = true;
    int m_markerLabelAlignment = Qt::AlignTop;
    int m_markerLabelSortOption = Graphora::SortDefault;
    int m_moveMarkerKeyModifier = 0;
    QwtText m_defaultPlotTitle;
    QwtText m_defaultAxisTitle;
    TickLabelFormat m_defaultTickLabel;
    QwtText m_defaultMarkerLabel;
    PeakLabelFormat m_defaultPeakLabelFormat;
    double m_logScaleMinY = PlotDefault::YLower;
    QwtScaleDiv *m_pressScaleDivs[3] = {nullptr, nullptr, nullptr}; // x-bottom, y-left, y-right
    QPoint m_mousePressPosition;
    QTimer *m_replotTimer = nullptr;
    QwtLegend *m_plotLegend = nullptr;

private Q_SLOTS:
    void zoomInBox(const QRectF &rect);

private:
    void initializeOptions();
    void applyCustomScale(const CustomScaleEntry &entry);
    void createContextMenu(QContextMenuEvent *event);
    void removeActions();
    void dragZoomTo(const QPoint &position, Qt::KeyboardModifiers modifiers);

    void showTitleToolTips();

    // Titles set whole that show cut short, and the tool tips given for them.
    QString m_wholeTitle;
    QString m_wholeAxisTitles[QwtAxis::AxisPositions];
    QString m_titleToolTip;
    QString m_axisToolTips[QwtAxis::AxisPositions];
    bool m_rightButtonHeld = false;
    bool m_contextMenuPending = false; // asked for while the right button was down
    mutable PlotSizeHints m_sizeHints;
    bool m_resizing = false;
};
