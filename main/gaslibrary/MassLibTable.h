#pragma once

// The signals carry species: the record type is complete for their meta-types.
#include "MassData.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <memory>

class GasEditor;
class GasLibrary;
class QAction;
class QCompleter;
class QLineEdit;
class QToolButton;

// The molecular-weight cell: sorts by number, gases without one last.
class TableWidgetMWItem : public QTableWidgetItem
{
public:
    explicit TableWidgetMWItem(const QString &text = QString());
    void setData(int role, const QVariant &value) override;
    bool operator<(const QTableWidgetItem &other) const override;

private:
    // The text read as a number, kept so that a sort reads each text once.
    double m_sortValue = 0.0;
};

// The gases of one library file, one row per species. In single mode
// selecting a row reports its gas; in check mode a click on the Name cell
// (or Space) ticks and unticks it. The species reported belong to the
// table's library: a receiver that keeps one copies it, since the next load
// replaces them.
class MassLibTable : public QTableWidget
{
    Q_OBJECT

public:
    enum SelectionMode { SingleSelection = 0, CheckSelection = 1 };
    enum Column { IndexColumn = 0, NameColumn, MwColumn, FormulaColumn, SensFactorColumn };

    MassLibTable(const QString &libFilePath, int selectionMode, QWidget *parent = nullptr);
    ~MassLibTable() override;

    int selectionMode() const { return m_selectionMode; }
    bool isEditable() const { return m_editable; }
    void setEditable(bool on) { m_editable = on; }
    GasLibrary *library() const { return m_library.get(); }
    // The species of a row through its index cell, or null.
    MassData *speciesAt(int row) const;
    const QList<QPointer<GasEditor>> &openEditors() const { return m_editors; }

    void loadLibrary();
    // Takes effect at the next load.
    void setLibraryFile(const QString &path);
    void filterByName(const QString &text);
    void filterByMasses(const QList<int> &masses, bool principalOnly);
    void uncheckAll();
    void clearSelectionKeepCurrent();
    void restoreSelection(QStringList names);
    // Every column in view beside the vertical scroll bar: what holds the
    // table keeps it this wide.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void massDataSelected(MassData *species);
    void massDataDeselected(MassData *species);
    // After every load, when the rows show the library's species.
    void libraryLoaded();

public Q_SLOTS:
    void editGas();
    void onHeaderClicked(int column);
    void onCellClicked(int row, int column);
    void onItemSelectionChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void fillRow(int row, int index, const MassData &species);
    void fitRows();

    std::unique_ptr<GasLibrary> m_library;
    int m_selectionMode = SingleSelection;
    bool m_editable = true;
    bool m_loading = false;
    QAction *m_editAction = nullptr;
    QList<QPointer<GasEditor>> m_editors;
};

// The library table in a frame with a search box and Reload and Edit buttons.
class MassLibTableExt : public QFrame
{
    Q_OBJECT

public:
    MassLibTableExt(const QString &libFilePath, int selectionMode, QWidget *parent = nullptr);

    MassLibTable *table() const { return m_table; }
    void setEditable(bool on);
    QStringList completerWords() const;

Q_SIGNALS:
    // Just before the table reloads.
    void reset();

public Q_SLOTS:
    void reloadLibrary();
    void onEdit();

private:
    void rebuildCompleter();
    void search();

    MassLibTable *m_table = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QToolButton *m_searchButton = nullptr;
    QToolButton *m_reloadButton = nullptr;
    QToolButton *m_editButton = nullptr;
    QCompleter *m_completer = nullptr;
};
