/*
 * Starts the Echolab server and runs the event loop; options are parsed first, because the
 * server's default variant is read from them on construction.
 */
#include "simulator/RgaSimulator.h"

#include "foundation/ArgvParser.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Echolab"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3.1"));
    ArgvParser::instance()->parse(argc, argv);

    auto *simulator = new sim::RgaSimulator;
    const int result = QCoreApplication::exec();
    delete simulator;
    return result;
}
