#pragma once

#include <QDockWidget>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

struct MassData;
class GasEditor;
class GasLibrary;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;

// "Gas Library Editor": a floating window over one library file held in
// memory. Gases are added, duplicated, edited, removed and imported there;
// nothing reaches the file before Save (or a copy before Save Copy As). The
// enabled Save button is the flag of unsaved changes.
class MassLibEditor : public QDockWidget
{
    Q_OBJECT

public:
    enum Column {
        IndexColumn = 0,
        NameColumn,
        MwColumn,
        FormulaColumn,
        CasColumn,
        SensFactorColumn,
        CommentsColumn,
        ColumnCount
    };

    MassLibEditor(const QString &gasLibraryPath, QWidget *parent = nullptr);
    ~MassLibEditor() override;

    GasLibrary *library() const { return m_library.get(); }
    QTableWidget *table() const { return m_mainTable; }
    bool hasUnsavedChanges() const;
    const QList<QPointer<GasEditor>> &openEditors() const { return m_editors; }

public Q_SLOTS:
    void duplicateGas();
    void addNewGas();
    void removeGas();
    void editGas();
    void onGasEdited();
    void onLibFileChanged(QString fname);
    void reload();
    void searchNameAndFormula();
    void resizeRowsToContents_mainTable();
    void importDataFromFiles();
    void save();
    void saveAs();
    void showMinMaxButton(bool floating);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void refreshTable(bool fitColumns);
    void writeRow(int row, int index);
    int indexAtRow(int row) const;
    void selectGasByName(const QString &name);
    void onHeaderClicked(int column);
    void openGasEditor(const MassData &species, bool newGas);
    void setSaveEnabled(bool on);
    void importJcampDx(const QStringList &paths);
    void importDataFile(const QString &path);
    void importLibraryFile(const QString &path, bool legacy);
    // Normalises and writes the library to the file; false, having said
    // why, when it could not be written.
    bool writeLibrary(const QString &path);

    std::unique_ptr<GasLibrary> m_library;
    QTimer *m_rowTimer = nullptr;
    QList<QPointer<GasEditor>> m_editors;

    QLineEdit *m_searchEdit = nullptr;
    QToolButton *m_searchButton = nullptr;
    QPushButton *m_reloadButton = nullptr;
    QTableWidget *m_mainTable = nullptr;
    QToolButton *m_addGasButton = nullptr;
    QToolButton *m_duplicateGasButton = nullptr;
    QToolButton *m_editGasButton = nullptr;
    QToolButton *m_removeGasButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_saveAsButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};
