#pragma once

#include "BaseCfgUi.h"

#include <QPointer>
#include <QTableWidgetItem>

class MultiMassCfg;
class QAction;
class SingleMassCfg;

// A table cell ordered by the integer its text reads as (0 when it reads
// as none), so that mass 9 sorts before mass 10.
class TableItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem &other) const override;
};

// Editor of a Pressure vs Time step: its gases as a table kept in ascending
// mass order, edited one row at a time through SingleMassCfgDialog. Every
// change goes straight into the step. Each filled row keeps a link to the
// gas it shows, so rows act on their own gas also when two share a mass.
class PvstCfgUi : public BaseCfgUi
{
    Q_OBJECT

public:
    explicit PvstCfgUi(QWidget *parent = nullptr);
    // step may be null: then only the table changes.
    PvstCfgUi(MultiMassCfg *step, QWidget *parent);
    ~PvstCfgUi() override;

    // The gas a row shows; null for an empty row.
    SingleMassCfg *gasOfRow(int row) const;

public Q_SLOTS:
    void setDetector(int index);
    void updateEditButtonStatus();
    void addCommonGases();
    void setEnableBgMode(bool on);
    void setBgCalcMethod(bool dataMinusBgOn);
    void onRgaModelChanged(int model);
    void actionEditRow();
    void actionApplyAll();
    void actionDeleteRow();
    void on_table_cellDoubleClicked(int row, int column);
    void on_addButton_clicked();
    void on_editButton_clicked();
    void on_advOptionsButton_clicked();
    void on_enableBgMode_toggled(bool on);
    void on_selectBgFileButton_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Form;
    enum Column { NameColumn, MassColumn, ScanRateColumn };

    void build();
    void editRow(int row);
    int firstFreeRow();
    void writeRow(int row, SingleMassCfg *gas);
    void writeScanRateCell(int row, const QString &text, bool disabled);
    void fitColumns();
    void sortTable();
    void setBgDescription(bool on);
    void setOptionsOpen(bool open);
    void createActions();

    Form *m_ui = nullptr;
    QPointer<MultiMassCfg> m_step;
    QAction *m_addAct = nullptr;
    QAction *m_editAct = nullptr;
    QAction *m_applyToAllAct = nullptr;
    QAction *m_deleteAct = nullptr;
    QAction *m_addCommonGasesAct = nullptr;
};
