#pragma once

#include "common/DialogAnswerer.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionTable.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Answers the connect dialog that a new main window opens by itself: a new
// Ethernet record for the simulator on 127.0.0.1 with the demo account, then
// Connect. For tests that link the main window.
class EcholabConnectAnswers
{
public:
    EcholabConnectAnswers()
        : m_ethernet(QStringLiteral("EthernetDialog"),
                     [](QWidget *box) {
                         QTest::keyClicks(box->findChild<QLineEdit *>(QStringLiteral("ipEdit")),
                                          QStringLiteral("127.0.0.1"));
                         box->findChild<QLineEdit *>(QStringLiteral("userEdit"))
                             ->setText(QStringLiteral("vumpt"));
                         box->findChild<QLineEdit *>(QStringLiteral("pwdEdit"))
                             ->setText(QStringLiteral("vumpt"));
                         box->findChild<QPushButton *>(QStringLiteral("okBtn"))->click();
                     })
        , m_connect(QStringLiteral("ConnectDialog"), [this](QWidget *shown) {
            auto *dialog = static_cast<ConnectDialog *>(shown);
            dialog->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
            ConnectionTable *table = dialog->rgaTable();
            table->selectRow(table->rowOf(QStringLiteral("127.0.0.1")));
            dialog->findChild<QPushButton *>(QStringLiteral("connectButton"))->click();
            connectClicked = true;
        })
    {
    }

    bool connectClicked = false;

private:
    DialogAnswerer m_ethernet;
    DialogAnswerer m_connect;
};
