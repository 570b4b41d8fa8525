/*
 * Declares the table that shows one device type's saved connections beside what the serial, UDP
 * and TCP searches find, and the item class for its cells. Device and search results come in
 * through slots, while commands such as connecting or starting Echolab go out as signals that
 * carry no arguments. The row methods work on plain row and column indexes, so the Column order is
 * part of the contract. The device type is fixed at construction, and the proxy is held so that
 * its deletion can be noticed.
 */
#pragma once

#include "connections/SicpComm.h"
#include "connections/TcpSearch.h"
#include "core/ConnectionTarget.h"
#include "core/SwEnums.h"
#include "instrument/Device.h"

#include <QPointer>
#include <QTableWidget>
#include <QTableWidgetItem>

class ConnectionManager;
class DeviceProxy;
class QAction;
class RegistryManager;
class SerialSearch;

// One cell of the connection table; a status cell shows the status's text
// and icon.
class ConnectionTableItem : public QTableWidgetItem
{
public:
    // A text cell (text cells carry the status 3).
    ConnectionTableItem(const QString &text, int status);
    // A status cell.
    explicit ConnectionTableItem(int status);
    ~ConnectionTableItem() override;

    // There is no setter, so showing another status in a cell takes a new item built with that
    // status.
    int status() const { return m_status; }
    static QString statusText(int status);

private:
    int m_status;
};

// The saved connections of one device type together with what the searches
// find, with the per-row commands.
class ConnectionTable : public QTableWidget
{
    Q_OBJECT

public:
    // The values serve as column indexes, 0 for the target up to 4 for the status, so reordering
    // them moves the cells and must match the headers.
    enum Column { TargetColumn = 0, NameColumn, SerialColumn, ModelColumn, StatusColumn };

    ConnectionTable(int deviceType, DeviceProxy *proxy, ConnectionManager *manager,
                    RegistryManager *registry, QWidget *parent = nullptr);
    ~ConnectionTable() override;

    int deviceType() const { return m_deviceType; }
    bool modified() const { return m_modified; }
    bool showUnsavedFinds() const { return m_showUnsavedFinds; }
    SerialSearch *serialSearch() const { return m_serialSearch; }
    SicpComm *sicpComm() const { return m_sicpComm; }
    TcpSearch *tcpSearch() const { return m_tcpSearch; }

    // The Target text of a row; empty for an empty row or none.
    QString targetAt(int row) const;

    void editConnection();
    void editConnectionAt(int row);
    void deleteConnection();
    int connectedRow() const;
    int rowOf(const QString &text) const;
    int firstEmptyRow();
    void setCellText(int row, int column, const QString &text, bool italic);
    void setStatus(int row, int column, int status);
    void setRow(int row, const ConnectionTarget *record, bool italic);

    void populate();
    void refresh();
    void probe(int row, const ConnectionTarget *record);

Q_SIGNALS:
    // These signals name no row or target. A receiver has to find out for itself which connection
    // is meant, for example through targetAt() with the current row.
    void connectRequested();
    void disconnectRequested();
    void startEcholabRequested();
    void stopEcholabRequested();
    void setupHyvEthernetRequested();
    void targetUpdated(SW::CommDevice deviceType, QString target);

public Q_SLOTS:
    void modifyRgaLogin();
    void modifyRgaName();
    void onCellDoubleClicked(int row, int column);
    void onIdAvailable(QString id);
    void onDeviceNameAvailable(QString devName);
    void onDeviceError(MsgCode code, QString info);
    void onSerialDeviceFound(QString portName, int baud, QString id, QString deviceName);
    void onUdpRgaFound(SICP::SicpParameters parameters);
    void onTcpSearchResponse(QString ipAddr, ConnectionStatus status, QString info);
    void startEcholab();
    void stopEcholab();
    void setupHyvEthernet();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupTable();
    void createActions();
    void fitToContents();
    void topUpRows();
    // The model and serial number come back through the references, so look at the returned bool
    // before using them.
    bool parseId(const QString &id, QString &model, QString &serial) const;
    TcpProbe probeFor(const ConnectionTarget *record) const;
    void startSearches(const QList<TcpProbe> &probes);
    // The pointer is not const although the method is, so a caller can change the record through
    // it.
    ConnectionTarget *savedRecord(const QString &target) const;

    const int m_deviceType;
    // Turns null by itself when the proxy is destroyed, so test it before each use. The manager
    // and registry below are raw pointers without that protection.
    QPointer<DeviceProxy> m_proxy;
    ConnectionManager *m_manager = nullptr;
    RegistryManager *m_registry = nullptr;
    SerialSearch *m_serialSearch = nullptr;
    SicpComm *m_sicpComm = nullptr;
    TcpSearch *m_tcpSearch = nullptr;
    bool m_showUnsavedFinds = false;
    bool m_modified = false;

    QAction *m_connectAct = nullptr;
    QAction *m_disconnectAct = nullptr;
    QAction *m_editAct = nullptr;
    QAction *m_addAct = nullptr;
    QAction *m_deleteAct = nullptr;
    QAction *m_modLoginAct = nullptr;
    QAction *m_modDevNameAct = nullptr;
    QAction *m_startVirtualAct = nullptr;
    QAction *m_stopVirtualAct = nullptr;
    QAction *m_setupHyvEthAct = nullptr;
};
