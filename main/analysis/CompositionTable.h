#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AnalysisManager;
class GasEditor;
class GasFragmentsDialog;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;

// The results table of an analysis: one row per analysed gas, by principal
// mass, with its colour, sensitivity factor, partial pressure and share.
// Edits the manager's gas copies and reports through signals; never fits.
class CompositionTable : public QWidget
{
    Q_OBJECT

public:
    // Item data roles of column 0.
    static constexpr int NameRole = Qt::UserRole + 1;
    static constexpr int ColorRole = Qt::UserRole + 3;

    explicit CompositionTable(AnalysisManager *manager, QWidget *parent = nullptr);
    ~CompositionTable() override;

    void updateRows();
    void setGasColor(const QString &name, const QColor &color);
    void disableApply();
    void closeFragmentsDialog();

    QTableWidget *table() const { return m_table; }
    QPushButton *applyButton() const { return m_applyButton; }
    GasFragmentsDialog *fragmentsDialog() const { return m_fragmentsDialog; }
    const QList<QPointer<GasEditor>> &gasEditors() const { return m_gasEditors; }
    // The context menu for a right click at a global position, or null where
    // none opens; the caller owns it.
    QMenu *contextMenuAt(const QPoint &globalPos);
    // Every column in view: the panel around the table keeps it this wide.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void calculationRequested();
    void selectGasesRequested();
    void sensitivityFactorsChanged();
    void colorChanged(const QString &title, const QColor &color);
    void reloadLibraryRequested();

public Q_SLOTS:
    void applyChanges();

private Q_SLOTS:
    void selectColor();
    void editGas();
    void onEditButtonClicked();
    void onReloadButtonClicked();
    void onShowFragmentsActionTriggered();
    void showFragmentsDialog(int row, int col);
    void updateFragmentsDialog(int row, int col);
    void onFragmentsDialogDestroyed();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QLabel *makeNameLabel(const QString &name, const QColor &color) const;
    QString rowGasName(int row) const;

    int m_labelMargin = 5;
    AnalysisManager *m_manager;
    QTableWidget *m_table = nullptr;
    QPushButton *m_applyButton = nullptr;
    GasFragmentsDialog *m_fragmentsDialog = nullptr;
    QList<QPointer<GasEditor>> m_gasEditors;
    QAction *m_selectGasesAction = nullptr;
    QAction *m_colorAction = nullptr;
    QAction *m_editAction = nullptr;
    QAction *m_fragmentsAction = nullptr;
};
