#pragma once

#include "common/DialogAnswerer.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "connections/ConnectionTable.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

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

// A main window built as the program builds it, shown at 1280 x 900 and
// connected to the simulator through the connect dialog that opens by
// itself. Callers check QTest::currentTestFailed() afterwards.
inline void openWindowOnEcholab(std::unique_ptr<MainWindow> &window)
{
    EcholabConnectAnswers answers;
    QByteArray program("vapomon");
    char *argv[] = {program.data()};
    int argc = 1;
    QApplication::setStyle(QStringLiteral("fusion"));
    window = std::make_unique<MainWindow>(argc, argv);
    qApp->installEventFilter(window.get());
    window->resize(1280, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(answers.connectClicked, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window->connectionManager()->isRgaConnected(), 30000);
}
