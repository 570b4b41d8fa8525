#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QTextBrowser>
#include <QUrl>

class QHelpEngine;
class QSocketNotifier;

// Shows pages of a compiled help collection; qthelp:// addresses are read
// from the collection, everything else as QTextBrowser does.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    HelpBrowser(QHelpEngine *engine, QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;

private:
    QHelpEngine *m_engine;
};

// The help viewer's window: contents and full-text search beside the page.
// With remote control on, it obeys the commands
// "activateIdentifier <id>" and "SetSource <url>", one per line on its
// standard input, writes the address of every page it shows to its
// standard output, and ends when its standard input ends (the program that
// started it has ended).
class HelpViewer : public QMainWindow
{
    Q_OBJECT

public:
    explicit HelpViewer(QHelpEngine *engine, QWidget *parent = nullptr);

    void enableRemoteControl();
    // Builds the full-text index in the background (anew when the
    // documentation changed); the Search tab waits for it.
    void indexDocumentation(bool rebuild);
    QUrl homePage() const;
    void showHome();

    // One remote-control line, without its line feed.
    void handleCommand(const QByteArray &line);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeSearchPane();
    void readStandardInput();
    void showUrl(const QUrl &url);

    QHelpEngine *m_engine;
    HelpBrowser *m_browser;
    QSocketNotifier *m_stdinNotifier = nullptr;
    QByteArray m_pending;
};
