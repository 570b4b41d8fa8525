#pragma once

#include "connections/SicpComm.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class DeviceProxy;
class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableWidget;

// Lists every device that answers a discovery search, with its addresses and
// status, and opens the IP setup of the selected one.
class NetworkSetupDialog : public QDialog
{
    Q_OBJECT

public:
    // Cell data roles.
    enum Role { DeviceTypeRole = Qt::UserRole + 1, SerialRole = Qt::UserRole + 2, StatusRole = Qt::UserRole + 3 };
    enum Column {
        NameColumn = 0,
        SerialColumn,
        MacColumn,
        IpColumn,
        SubnetColumn,
        GatewayColumn,
        StatusColumn,
        DeviceColumn,
        FirmwareColumn,
        ColumnCount
    };

    using AdapterTextsProvider = std::function<QStringList()>;

    explicit NetworkSetupDialog(DeviceProxy *proxy, QWidget *parent = nullptr);
    ~NetworkSetupDialog() override;

    // The local adapters' "address / mask / gateway" texts (default: the machine's).
    static void setAdapterTextsProvider(AdapterTextsProvider provider);

    SicpComm *sicpComm() const { return m_sicp; }
    QTableWidget *table() const { return m_table; }

public Q_SLOTS:
    void search();
    void onRgaClassFound(SICP::SicpParameters parameters);
    void onRowSelected();
    void onSetupClicked();
    void onModifyClicked();
    void onTestClicked();
    void onButtonBoxClicked(QAbstractButton *button);

Q_SIGNALS:
    // "Connect RGA...": the opener, connected queued, shows its connection dialog.
    void connectRgaRequested();

private:
    void setupForm();
    void fillLocalInfo();
    QString cellText(int row, int column) const;

    DeviceProxy *m_proxy = nullptr;
    SicpComm *m_sicp = nullptr;

    QPushButton *m_searchButton = nullptr;
    QPushButton *m_setupButton = nullptr;
    QPushButton *m_modifyButton = nullptr;
    QPushButton *m_testButton = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_localInfo = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QPushButton *m_connectRgaButton = nullptr;
};
