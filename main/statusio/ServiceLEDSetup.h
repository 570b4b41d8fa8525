#pragma once

#include <QDialog>

class DeviceProxy;
class QDialogButtonBox;
class QTableWidget;
class QTableWidgetItem;

// Chooses which global status bits of a series Z20 RGA light the service
// LED on its back panel. OK stays disabled until the instrument's mask has
// arrived, so that boxes never loaded cannot clear the mask.
class ServiceLEDSetup : public QDialog
{
    Q_OBJECT

public:
    enum Column { Col_Bit, Col_Name };
    Q_ENUM(Column)

    explicit ServiceLEDSetup(DeviceProxy *proxy, QWidget *parent = nullptr);
    ~ServiceLEDSetup() override;

    int enableMask() const { return m_mask; }

public Q_SLOTS:
    void onEnableMaskAvailable(int mask);
    void toggleEnableBit(QTableWidgetItem *item);
    void applyAndClose();

private:
    void setupForm();

    DeviceProxy *m_proxy;
    int m_mask = 0;
    QTableWidget *m_table = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
