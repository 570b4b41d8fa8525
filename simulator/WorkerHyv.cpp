#include "Worker.h"

namespace sim {

// The HYV analyzer's own handling comes with its command set; until then its
// queries get no answer and its settings change nothing.
void Worker::handleHyvQuery(const QString &name, const QString &argument, QIODevice *socket)
{
    Q_UNUSED(name)
    Q_UNUSED(argument)
    Q_UNUSED(socket)
}

void Worker::handleHyvSet(const QString &name, const QString &argument)
{
    Q_UNUSED(name)
    Q_UNUSED(argument)
}

} // namespace sim
