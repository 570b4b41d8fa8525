#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

class BaseStepData;
class MassLibTableExt;
class QLabel;
class QPushButton;
class QSpinBox;
struct MassData;

// Ticks, in the gas library's table, the gases to analyse.
class GasSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    GasSelectionDialog(const QString &title, QWidget *parent = nullptr);

    // Ticks the first row of each given gas's name; never unticks.
    void setCheckedGases(const QList<MassData> &gases);
    // The ticked species in row order; they belong to the table's library.
    // Empty when the rows no longer match the library.
    QList<MassData *> checkedSpecies() const;

    MassLibTableExt *libraryTable() const { return m_table; }

public Q_SLOTS:
    void reset();

private:
    MassLibTableExt *m_table = nullptr;
};

// Chooses a range of a step's stored scans, counted from 1.
class ScanSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ScanSelectionDialog(BaseStepData *stepData, QWidget *parent = nullptr);

    // Closes the dialog unless a number field holds a text it took for no
    // number; the box that refuses it names the field.
    void accept() override;

    // From and to with from <= to; both 0 when the step holds no scans.
    QPair<int, int> selectedRange() const;

    QLabel *countLabel() const { return m_countLabel; }
    QSpinBox *fromBox() const { return m_from; }
    QSpinBox *toBox() const { return m_to; }
    QPushButton *okButton() const { return m_okButton; }

private:
    int m_scanCount = 0;
    QWidget *m_body = nullptr;
    QLabel *m_countLabel = nullptr;
    QSpinBox *m_from = nullptr;
    QSpinBox *m_to = nullptr;
    QPushButton *m_okButton = nullptr;
};
