#pragma once

// What an end-to-end test of the whole main window needs to reach the
// simulator program: answers for the connect dialog that opens by itself,
// and a watch on message boxes the test does not expect. The connections
// library's headers come from the test program's own link.

#include "common/DialogAnswerer.h"
#include "common/EndToEndFixture.h"
#include "common/MainWindowMaker.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "connections/ConnectionTable.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

inline QPushButton *namedButton(QWidget *parent, const char *name)
{
    return parent->findChild<QPushButton *>(QLatin1String(name));
}

// Any message box the test does not expect: its text is kept and the box
// closed, so that the test fails with it instead of hanging.
class UnexpectedBoxes : public QObject
{
public:
    UnexpectedBoxes()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible()) {
                    texts << box->windowTitle() + QStringLiteral(": ") + box->text();
                    box->reject();
                }
            }
        });
        m_timer.start(100);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// The connect dialog that opens by itself: the simulator's own row on
// 127.0.0.1, with the demo account, then Connect.
class EcholabConnectAnswers
{
public:
    EcholabConnectAnswers()
        : m_connect(QStringLiteral("ConnectDialog"), [this](QWidget *shown) {
            auto *dialog = static_cast<ConnectDialog *>(shown);
            ConnectionTable *table = dialog->rgaTable();
            table->selectRow(table->rowOf(QStringLiteral("127.0.0.1")));
            namedButton(dialog, "connectButton")->click();
            connectClicked = true;
        })
    {
    }

    bool connectClicked = false;

private:
    DialogAnswerer m_connect;
};

// The fixture's main window, built as the program builds it, shown at
// 1280 x 900 and connected to the fixture's simulator through the connect
// dialog that opens by itself. Callers check QTest::currentTestFailed()
// afterwards.
inline void openWindowOnEcholab(EndToEndFixture &endToEnd)
{
    EcholabConnectAnswers answers;
    QApplication::setStyle(QStringLiteral("fusion"));
    QVERIFY(endToEnd.openWindow(QSize(1280, 900), {},
                                EndToEndFixture::FiltersAppEvents
                                    | EndToEndFixture::LeavesConnectDialog));
    QTRY_VERIFY_WITH_TIMEOUT(answers.connectClicked, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(endToEnd.window()->connectionManager()->isRgaConnected(), 30000);
}
