#pragma once

#include <QDialog>
#include <QList>

class DeviceProxy;
class QComboBox;
class QDialogButtonBox;
class QTableWidget;
class QTableWidgetItem;

// Chooses, register by register, which events of a series Z20 RGA are
// asserted in its status summary. Edits a copy of the ten enable masks
// (index = key index of the global status); the required events show
// checked and locked, and the masks returned always hold them.
class EventEnableSetup : public QDialog
{
    Q_OBJECT

public:
    enum Column { Col_Bit, Col_Name };
    Q_ENUM(Column)

    EventEnableSetup(DeviceProxy *proxy, const QList<int> &enableMasks, QWidget *parent = nullptr);
    ~EventEnableSetup() override;

    QList<int> enableMasks() const { return m_masks; }

public Q_SLOTS:
    void loadTable(int regIndex);
    void toggleEnableBit(QTableWidgetItem *item);

private:
    void setupForm();

    DeviceProxy *m_proxy;
    QList<int> m_masks;
    bool m_loading = false;
    QComboBox *m_comboBox = nullptr;
    QTableWidget *m_table = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
