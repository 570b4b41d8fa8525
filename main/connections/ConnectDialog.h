#pragma once

#include "core/SwEnums.h"
#include "instrument/Device.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class ConnectionManager;
class ConnectionTable;
class DeviceProxy;
class ProgressDialog;
class QPushButton;
class QTabWidget;
class RegistryManager;

// The modal "Connections" dialog: one connection table (RGA, or HYV in HYV
// mode) from which the user connects, disconnects, adds, edits and deletes
// connections. It closes itself once an instrument has connected.
class ConnectDialog : public QDialog
{
    Q_OBJECT

public:
    ConnectDialog(DeviceProxy *proxy, ConnectionManager *manager, RegistryManager *registry,
                  QWidget *parent = nullptr);
    ~ConnectDialog() override;

    ConnectionTable *rgaTable() const { return m_rgaTable; }
    ConnectionTable *hyvTable() const { return m_hyvTable; }
    ProgressDialog *progressDialog() const { return m_progress; }

    void connectDevice();
    void disconnectDevice();
    void updateButtons(int deviceType, const QString &target);

Q_SIGNALS:
    void fileSaveRequested(bool &continued);
    void controlHwOnDisconnectRequested();
    void startEcholabRequested();
    void stopEcholabRequested();

public Q_SLOTS:
    void onDeviceConnected(QString id);
    void onRgaDisconnected();
    void onHyvDisconnected();
    void onDeviceError(MsgCode code, QString info);
    void doConnectionEdit();
    void onSetupNetworkButtonClicked();
    void onSetupHyvEthernetRequested();
    void onConnectClicked();
    void onItemSelectionChanged();
    void onTableCellClicked(int row, int column);
    void onTargetUpdated(SW::CommDevice deviceType, QString target);
    void onRefreshClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupForm();
    void createTables();
    void makeConnections();
    ConnectionTable *currentTable() const;
    // Wide enough for every column and tall enough for every row, whatever
    // size was stored; never smaller than the user made it.
    void fitToRows();
    void onTableDisconnected(ConnectionTable *table, int deviceType);
    // Runs a main-window command once this dialog has gone.
    void closeAndRun(const char *windowSlot);
    bool isRunInProgress() const;
    void stopRun();

    const QString m_connectText;
    const QString m_disconnectText;
    QPointer<DeviceProxy> m_proxy;
    ConnectionManager *m_manager = nullptr;
    RegistryManager *m_registry = nullptr;
    ProgressDialog *m_progress = nullptr;
    ConnectionTable *m_rgaTable = nullptr;
    ConnectionTable *m_hyvTable = nullptr;

    QPushButton *m_refreshBtn = nullptr;
    QPushButton *m_setupNetworkButton = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_connectButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};
