#pragma once

#include <QDialog>

#include <memory>

struct MassData;
class MassLibDataManager;
class MassLibPlot;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

// Edits one gas of the library: its attributes and its fragment pattern,
// shown as a table and as bars. In library mode (the default) it reads the
// gas from the library file and Save writes it back; in embedded mode the
// library editor hands it a species and takes the edited copy on OK. The
// window deletes itself when it closes. The enabled Save button is the
// unsaved-changes flag.
class GasEditor : public QDialog
{
    Q_OBJECT

public:
    GasEditor(const MassData &species, QWidget *parent = nullptr);
    GasEditor(const QString &name, QWidget *parent = nullptr);
    ~GasEditor() override;

    void setSaveMode(bool on);
    bool isSaveMode() const { return m_saveMode; }
    // Null only when the library file could not be read at construction.
    MassData *species() const { return m_species.get(); }
    QString initialName() const { return m_initialName; }
    QString libraryFilePath() const { return m_libFilePath; }

public Q_SLOTS:
    void onAttributeModified();
    void onIntensityChanged(QTableWidgetItem *item);
    void addNewMass();
    void removeMass();
    void normalizeIntensities();
    void save();
    void onCloseClicked();
    void onOkClicked();
    // In library mode unsaved changes are asked about before closing.
    void reject() override;

private:
    explicit GasEditor(QWidget *parent);
    void buildForm();
    void setupViews();
    void showTitle();
    void showSpecies();
    void connectControls();
    void fillFragmentTable();
    void refreshPercentageRow();
    void updatePlot();
    bool checkBeforeAccepting();
    void followMovedLibrary();
    void setLibraryFile(const QString &path);
    void setModified();

    QString m_initialName;
    bool m_saveMode = true;
    QString m_libFilePath;
    std::unique_ptr<MassData> m_species;
    MassLibDataManager *m_barData = nullptr;
    MassLibPlot *m_plot = nullptr;
    // Read back when an edited intensity is refused.
    QTableWidgetItem *m_rememberedItem = nullptr;
    QString m_rememberedText;

    QFrame *m_plotContainer = nullptr;
    QLabel *m_fragmentLabel = nullptr;
    QToolButton *m_addMassButton = nullptr;
    QToolButton *m_removeMassButton = nullptr;
    QTableWidget *m_fragmentTable = nullptr;
    QPushButton *m_normalizeButton = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QLineEdit *m_commentsEdit = nullptr;
    QLineEdit *m_mwEdit = nullptr;
    QLineEdit *m_formulaEdit = nullptr;
    QLineEdit *m_casEdit = nullptr;
    QDoubleSpinBox *m_sensFactorSpinBox = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};
