#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Follows an instrument state on a timer instead of spinning the event
// loop: the check runs at once and again after every slice until it
// answers Finish. The check itself decides the outcome and reports it; it
// may start the wait anew, which drops the pass in progress.
class PollingWait : public QObject
{
    Q_OBJECT

public:
    enum Verdict { Continue, Finish };
    // Gets the number of slices already waited.
    using Check = std::function<Verdict(int pass)>;

    explicit PollingWait(QObject *parent = nullptr)
        : QObject(parent)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &PollingWait::step);
    }

    void start(int sliceMs, Check check)
    {
        ++m_generation;
        m_timer.stop();
        m_timer.setInterval(sliceMs);
        m_check = std::move(check);
        m_pass = 0;
        step();
    }
    // The check is not called again.
    void cancel()
    {
        ++m_generation;
        m_timer.stop();
        m_check = {};
    }
    bool isActive() const { return bool(m_check); }

private:
    void step()
    {
        if (!m_check)
            return;
        const int generation = m_generation;
        // A copy: the check may replace or drop the one held.
        const Check check = m_check;
        const Verdict verdict = check(m_pass);
        if (generation != m_generation)
            return;
        if (verdict == Finish) {
            m_check = {};
            return;
        }
        ++m_pass;
        m_timer.start();
    }

    QTimer m_timer;
    Check m_check;
    int m_pass = 0;
    int m_generation = 0;
};
