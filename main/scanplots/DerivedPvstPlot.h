#pragma once

#include "AbstractPvsTPlot.h"

class QRubberBand;
class SpectrumStepData;

// The trend of peaks derived from the spectra of an analog or histogram
// step, with the auxiliary signals on the right axis. A click picks one
// spectrum, Shift and a right-button drag mark a band of spectra, and
// "Analyze Selected Scan(s)" hands the choice to the composition analysis.
class DerivedPvstPlot : public AbstractPvsTPlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 500;
    enum DerivedMenuItem { AnalyzeScanItem = 0x2000000 };

    DerivedPvstPlot(SpectrumStepData *stepData, QWidget *parent = nullptr);
    ~DerivedPvstPlot() override;

    void reset(bool full) override;
    void updateData() override;
    int rtti() const override;
    QString plotName() const override;
    QwtText defaultPlotTitle() const override;
    void textDataHeader(const QList<int> &massIds, const QList<int> &auxIds,
                        QStringList &lines) override;

    // Canvas pixels of the marked band; empty when none is marked.
    QRect bandGeometry() const;
    bool hasBand() const;
    QAction *analyzeScanAction() const { return m_analyzeScanAct; }

Q_SIGNALS:
    void firstCurveAdded();
    void analysisScansSelected(int lowerIndex, int upperIndex);

public Q_SLOTS:
    void onDerivedPvstAppended(double scalingFactor, const KvbQtPlot::CurveAttributes &attributes);
    void onDerivedPvstRemoved(int mass, const QString &title);
    void onSsChartAddRequested(int id, const KvbQtPlot::CurveAttributes &attributes) override;
    void onSsChartRemoveRequested(int id) override;
    void onDisplaySelectionMarkerRequested(int sampleIndex);
    void displaySelectedBand(const QRectF &rect);
    void onScansPickerAppended(const QPointF &point);
    void exportScansToAnalysis();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void onMouseLeftClicked(QMouseEvent *event) override;
    void appendContextMenu(QMenu &menu) override;
    void createActions() override;

private:
    void clearBand();
    void refresh();
    void emitFirstCurveAddedLater();
    bool hasSelection() const;

    SpectrumStepData *m_spectrumData = nullptr;
    QwtPlotPicker *m_scansPicker = nullptr;
    QRubberBand *m_bandRubber = nullptr;
    QAction *m_analyzeScanAct = nullptr;
    int m_lastRowCount = 0;
    int m_lastCurveCount = 0;
};
