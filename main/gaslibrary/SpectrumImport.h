#pragma once

#include <QDialog>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <memory>

struct MassData;
struct SpectrumScan;
class BaseCfg;
class MassRangeCfg;
class OfflinePlotToolBar;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

// "Import RGA Mass Spectrum": builds one library gas from one analog or
// histogram scan of a data file. The user picks the scan, a mass range and a
// peak threshold; the peaks per integer mass become an editable fragment
// table; Import completes the gas and accepts. The dialog writes no file;
// the caller copies species() after acceptance.
class SpectrumImport : public QDialog
{
    Q_OBJECT

public:
    SpectrumImport(const QString &path, QWidget *parent = nullptr);
    ~SpectrumImport() override;

    // Never null after acceptance.
    MassData *species() const { return m_species.get(); }

    int scanCount() const { return m_scanCount; }
    int currentScanIndex() const { return m_currentIndex; }
    // Whether the deferred first read has run.
    bool isLoaded() const { return m_loaded; }
    QWidget *previewPlot() const { return m_plot; }
    OfflinePlotToolBar *navigationBar() const { return m_navBar; }

    // Peaks of the shown scan: integer mass to intensity rounded to 7
    // significant digits, at or above the threshold.
    QMap<int, double> collectPeaks() const;

    // Cancel and the window's close drop an intensity still being typed.
    void reject() override;

public Q_SLOTS:
    void onNavJumpedTo(int index);
    void onNavForward(int n);
    void onNavBackward(int n);
    void showScanSettings();
    void onPlotSampleSelected(QPointF point);
    void onThresholdEditingFinished();
    void extractFragments();
    void removeMass();
    void addNewMass();
    void onFragmentIntensityChanged(QTableWidgetItem *item);
    void normalizeIntensities();
    void clearFragmentTable();
    void import();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Gives the dialog the height wanted, within its screen, once laid out.
    void fitHeightLater(int wanted);
    void buildForm();
    void connectControls();
    void adjustLayout();
    void loadFile();
    void showScan(int index);
    void showReadFailure(int code);
    QString summaryText(const MassRangeCfg &cfg) const;
    void createPreviewPlots();
    void setPlotScan();
    void setPlotTitle();
    MassData *buildSpecies() const;
    void copyAttributes(MassData &species) const;
    void fillFragmentTable();
    QString validateInput() const;
    double thresholdValue() const;
    void showUpdateTip(QWidget *widget, const QString &text);
    void rememberText(QTableWidgetItem *item);

    QString m_path;
    std::unique_ptr<BaseCfg> m_cfg;
    std::unique_ptr<SpectrumScan> m_scan;
    int m_dataUnit = 0;
    int m_scanCount = 0;
    int m_currentIndex = -1;
    bool m_loaded = false;
    std::unique_ptr<MassData> m_species;
    QString m_rememberedText;
    QPointer<QWidget> m_plot;
    OfflinePlotToolBar *m_navBar = nullptr;

    QFrame *m_plotContainer = nullptr;
    QToolButton *m_scanSettingsButton = nullptr;
    QFrame *m_summaryContainer = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QSpinBox *m_selectedScanSpinBox = nullptr;
    QSpinBox *m_fromMassSpinBox = nullptr;
    QSpinBox *m_toMassSpinBox = nullptr;
    QLineEdit *m_thresholdLineEdit = nullptr;
    QLabel *m_thresholdUnitLabel = nullptr;
    QPushButton *m_thresholdInfo = nullptr;
    QToolButton *m_extractButton = nullptr;
    QToolButton *m_addMassButton = nullptr;
    QToolButton *m_removeMassButton = nullptr;
    QTableWidget *m_fragmentTable = nullptr;
    QPushButton *m_normalizeButton = nullptr;
    QPushButton *m_clearFragmentsButton = nullptr;
    QLineEdit *m_chemNameLineEdit = nullptr;
    QLineEdit *m_commentsLineEdit = nullptr;
    QLineEdit *m_mwEdit = nullptr;
    QLineEdit *m_molFormulaLineEdit = nullptr;
    QLineEdit *m_casLineEdit = nullptr;
    QDoubleSpinBox *m_sensFactorSpinBox = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
