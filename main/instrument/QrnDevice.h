#pragma once

#include "instrument/CommandTable.h"
#include "instrument/Device.h"

#include <QByteArrayList>

class QTimer;
class QrnParams;

// Driver of the QRN Ethernet adapter: reads and sets the adapter's
// identification, device name and login, and asks for the identification of
// the RGA behind it. One query is answered at a time. The adapter's password
// leaves the driver in the clear only through passwordAvailable().
class QrnDevice : public Device
{
    Q_OBJECT

public:
    explicit QrnDevice(QIODevice **port, QObject *parent = nullptr);

    int rtti() const override { return 50; }

    QrnParams *params() const { return m_params; }
    const CommandTable &commandTable() const { return *m_table; }

    // The link owner's communication timer; not owned.
    void setCommTimer(QTimer *timer) { m_queryTimer = timer; }
    int linkState() const { return m_linkState; }
    void setLinkState(int state) { m_linkState = state; }

    void queueCommand(const QByteArray &line);
    // The adapter's identification, device name and login name.
    void queryParams();
    void queryQrnId();
    void queryRgaId();
    // Asked only by the network settings dialog.
    void queryPassword();
    void setDeviceName(const QString &name);
    void setUsername(const QString &name);
    void setPassword(const QString &password);

    // At disconnect.
    void reset();
    // The link owner's communication timer expired on a query of this driver.
    void onQueryTimeout();

    // Splits a line into mnemonic and arguments; a query keeps the case of
    // its mnemonic ("id?"), a set is upper-cased. An invalid line leaves the
    // mnemonic empty.
    static void splitCommand(const QByteArray &line, QByteArray &mnemonic, QByteArray &arguments,
                             bool &isQuery);

Q_SIGNALS:
    // Every line written, without terminator; the password is masked.
    void sent(QByteArray line);
    // Every reply, under its mnemonic; the password's value is masked.
    void replyAvailable(QByteArray cmd, QByteArray reply);
    // The adapter's password as read back, in the clear.
    void passwordAvailable(QString password);
    void error(MsgCode code, QString info);

private Q_SLOTS:
    void onPeriodicSendCmd();
    void processReply() override;

private:
    void sendCommand(const QByteArray &line);
    void write(const QByteArray &text);
    void refuse(const QByteArray &line);
    void startPump();
    bool awaitsReply() const { return !m_awaitedKey.isEmpty() || !m_sentQueries.isEmpty(); }

    const CommandTable *m_table;
    QrnParams *m_params;
    QByteArrayList m_sendQueue;
    QByteArrayList m_sentQueries;
    QByteArray m_awaitedKey;
    QByteArray m_rxBuffer;
    // The bytes of an overlong reply are dropped up to its line end.
    bool m_droppingReply = false;
    QTimer *m_pumpTimer;
    QByteArrayList m_paramCmds;
    int m_linkState = LinkIdle;
    // A password query was dropped unanswered: its late answer is logged
    // masked.
    bool m_passwordQueryLost = false;
    QTimer *m_queryTimer = nullptr;
};
