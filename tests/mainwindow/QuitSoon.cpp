// Preloaded into the real program by the start-up test: ends its event loop
// shortly after the application object exists, so that the program runs its
// whole start-up and tear-down without a user to close it.
#include <QCoreApplication>
#include <QTimer>

namespace {
void quitSoon()
{
    const int delay = qEnvironmentVariableIntValue("VAPOMON_TEST_QUIT_AFTER_MS");
    // A quit that comes while a loaded machine is still starting the program
    // (events served before the main event loop runs) is lost: ask again
    // until the main event loop ends.
    auto *asker = new QTimer(QCoreApplication::instance());
    QObject::connect(asker, &QTimer::timeout, &QCoreApplication::quit);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, asker,
                     &QTimer::stop);
    asker->start(delay > 0 ? delay : 300);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(quitSoon)
