#include "Worker.h"

#include <QTimer>

namespace sim {

void Worker::startScan(const QString &name, QIODevice *socket)
{
    Q_UNUSED(name)
    Q_UNUSED(socket)
    m_stopRequested = false;
}

void Worker::routeScan(const QString &name)
{
    Q_UNUSED(name)
}

void Worker::handleReading(const QString &name, int mass, QIODevice *socket)
{
    Q_UNUSED(name)
    Q_UNUSED(mass)
    Q_UNUSED(socket)
}

void Worker::readSingleZ20(int mass, QIODevice *socket)
{
    Q_UNUSED(mass)
    Q_UNUSED(socket)
}

void Worker::readSingleV00(int mass, QIODevice *socket)
{
    Q_UNUSED(mass)
    Q_UNUSED(socket)
}

void Worker::softwareTrigger(const QString &name, int argument)
{
    Q_UNUSED(name)
    Q_UNUSED(argument)
}

void Worker::onArmingTimeout()
{
}

QByteArray Worker::tuneResults() const
{
    return QByteArray();
}

void Worker::stopScans()
{
}

} // namespace sim
