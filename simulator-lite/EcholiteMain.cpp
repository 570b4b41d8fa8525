/*
 * Runs the simulator server in a Qt event loop and deletes it before the application object goes
 * out of scope.
 */
#include "simulator-lite/Msq100Simulator.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Echolite"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0"));

    auto *simulator = new sim::Msq100Simulator;
    const int result = QCoreApplication::exec();
    delete simulator;
    return result;
}
