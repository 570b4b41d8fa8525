#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QGroupBox;
class QPushButton;

// One check box of the data selection dialog.
struct ExportItem
{
    int id = 0;
    QString name;
    bool disabled = false;
    bool checked = false;
};

// "Select Data": the plot's mass signals and the auxiliary signals as check
// boxes in two groups; the choice is the enabled and checked boxes.
class ExportDataSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    // The lists stay the caller's.
    ExportDataSelectionDialog(QList<ExportItem *> *pressureItems, QList<ExportItem *> *auxItems,
                              QWidget *parent = nullptr);
    ~ExportDataSelectionDialog() override;

    void setAcceptButtonText(const QString &text);
    QList<int> selectedPressureIds() const;
    QList<int> selectedAuxIds() const;

    QGroupBox *pressureGroup() const { return m_pressureGroup; }
    QGroupBox *auxGroup() const { return m_auxGroup; }

private:
    static QList<int> selectedIds(const QGroupBox *group);

    QGroupBox *m_pressureGroup = nullptr;
    QGroupBox *m_auxGroup = nullptr;
    QPushButton *m_acceptButton = nullptr;
    QList<ExportItem *> *m_pressureItems = nullptr;
    QList<ExportItem *> *m_auxItems = nullptr;
};
