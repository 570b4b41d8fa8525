#pragma once

#include <QObject>
#include <QString>

class QCommandLineParser;

// The one reader of the command line, shared by the main program and the
// simulator. A process-wide singleton; the main window parses the real
// command line once, everyone else only asks.
class ArgvParser : public QObject
{
    Q_OBJECT

public:
    ArgvParser(int argc, char **argv, QObject *parent = nullptr);
    ~ArgvParser() override;

    static ArgvParser *instance();
    static void destroyInstance();

    // Help, version, an unknown option or an option without its value end
    // the process the way the command-line parser does.
    void parse(int argc, char **argv);

    static bool isHyv();
    static bool isCis();
    static QString file();
    static QString geometry();

private:
    QCommandLineParser *m_parser;
};
