#pragma once

#include <QRunnable>

#include <atomic>
#include <functional>

// Sounds single tones for the leak-test alarm pane on a thread of the global
// pool: each pending tone once, followed by an equal silence. A tone set
// while another sounds is dropped. The owner ends the loop with stop(); the
// pool then deletes a started worker.
class WinBeep : public QRunnable
{
public:
    WinBeep();
    ~WinBeep() override;

    void run() override;

    // Frequency in Hz, duration in ms; either 0 means no tone.
    void setTone(int frequency, int duration);
    int frequency() const;
    int duration() const;
    void stop() { m_stop = true; }
    bool isStopped() const { return m_stop; }

    // The platform beep: sounds a tone and returns when it has sounded for
    // its duration. Replaceable for tests; an empty function restores the
    // default (a sine on the default audio output, or silence there is
    // none).
    using BeepFunction = std::function<void(int frequency, int duration)>;
    static void setBeepFunction(BeepFunction beep);

private:
    std::atomic<bool> m_stop {false};
    // Frequency in the high half, duration in the low half: both change at once.
    std::atomic<quint64> m_tone {0};
};

// A sine tone on the default audio output, returning after the duration;
// without an output it only waits the duration.
void playTone(int frequency, int duration);
