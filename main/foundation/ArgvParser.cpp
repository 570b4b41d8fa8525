/*
 * Declares the command-line options and answers questions about them from one shared parser.
 * instance() creates it on first use with no arguments, parse() feeds it the real command line,
 * and the static queries read the latest result. Creation and destruction take no lock, so they
 * belong on one thread.
 */
#include "ArgvParser.h"

#include <QCommandLineParser>
#include <QStringList>

namespace {
ArgvParser *s_instance = nullptr;
}

ArgvParser::ArgvParser(int argc, char **argv, QObject *parent)
    : QObject(parent), m_parser(new QCommandLineParser)
{
    m_parser->setApplicationDescription(QStringLiteral("Vapomon Application"));
    m_parser->addHelpOption();
    m_parser->addVersionOption();
    m_parser->addOption(QCommandLineOption({QStringLiteral("y"), QStringLiteral("hyv")},
                                           tr("Shows HYV interface")));
    m_parser->addOption(QCommandLineOption(QStringList{QStringLiteral("cis")}, QString()));
    m_parser->addOption(QCommandLineOption(
        {QStringLiteral("g"), QStringLiteral("geometry")},
        tr("Specifies window's geometry as '@Rect(x, y, width, height)'"), tr("rect")));
    m_parser->addOption(QCommandLineOption({QStringLiteral("f"), QStringLiteral("file")},
                                           tr("Opens data file <filename>.rgadata"),
                                           tr("filename")));
    // Until a real command line arrives, queries answer as for an empty one.
    m_parser->parse(QStringList{QString()});
    // Returns at once for the 0 and nullptr that instance() passes, leaving the empty parse in
    // force.
    parse(argc, argv);
}

ArgvParser::~ArgvParser()
{
    delete m_parser;
}

ArgvParser *ArgvParser::instance()
{
    if (!s_instance)
        s_instance = new ArgvParser(0, nullptr);
    return s_instance;
}

// A later query builds a new instance that knows nothing of the command line parsed before.
void ArgvParser::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void ArgvParser::parse(int argc, char **argv)
{
    if (argc <= 0 || !argv)
        return;
    QStringList arguments;
    arguments.reserve(argc);
    // The program name at index 0 stays in, as the parser expects it first.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    m_parser->process(arguments);
}

bool ArgvParser::isHyv()
{
    return instance()->m_parser->isSet(QStringLiteral("hyv"));
}

bool ArgvParser::isCis()
{
    return instance()->m_parser->isSet(QStringLiteral("cis"));
}

// Empty when the option is absent; if it is repeated, the last value counts.
QString ArgvParser::file()
{
    return instance()->m_parser->value(QStringLiteral("file"));
}

QString ArgvParser::geometry()
{
    return instance()->m_parser->value(QStringLiteral("geometry"));
}
