#pragma once

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QTableWidget;
class QWidget;
struct MassData;

// The fragment pattern of one analysed gas: each fragment's intensity by the
// last fit and its size relative to the principal peak. A frameless window
// moved by dragging its body; reads the analysis's copy of the gas only.
class GasFragmentsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GasFragmentsDialog(const MassData *species, QWidget *parent = nullptr);

    bool setSpecies(const MassData *species);
    void fillRows();

    QTableWidget *table() const { return m_table; }
    QCheckBox *autoUpdateBox() const { return m_autoUpdate; }

public Q_SLOTS:
    void refresh();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeHeader() const;

    QTableWidget *m_table = nullptr;
    QWidget *m_header = nullptr;
    QCheckBox *m_autoUpdate = nullptr;
    const MassData *m_species = nullptr;
    QPoint m_pressPos;
    bool m_resizing = false;
};
