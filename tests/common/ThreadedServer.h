#pragma once

#include "simulator/SimulatorServer.h"

#include <QSemaphore>
#include <QThread>

#include <functional>
#include <memory>

// Runs a simulator in a thread of its own, so that a test client can talk to
// it while one of its handlers waits.
class ThreadedServer : public QThread
{
public:
    using Factory = std::function<sim::SimulatorServer *()>;

    explicit ThreadedServer(Factory factory)
        : m_factory(std::move(factory))
    {
        start();
        m_ready.acquire();
    }
    ~ThreadedServer() override
    {
        quit();
        wait();
    }

    quint16 port() const { return m_port; }

protected:
    void run() override
    {
        std::unique_ptr<sim::SimulatorServer> server(m_factory());
        m_port = server->port();
        m_ready.release();
        exec();
    }

private:
    Factory m_factory;
    QSemaphore m_ready;
    quint16 m_port = 0;
};
