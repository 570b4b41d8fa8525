#pragma once

#include <QtGlobal>

#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// A full disk without root: while this lives, no file of the process may
// grow past the given size. Only the soft limit is lowered, so it can be
// raised again; SIGXFSZ is ignored, so a write past the limit fails (EFBIG)
// instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
#ifdef Q_OS_UNIX
        std::signal(SIGXFSZ, SIG_IGN);
        m_active = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit tight = m_old;
        tight.rlim_cur = rlim_t(bytes);
        m_active = m_active && setrlimit(RLIMIT_FSIZE, &tight) == 0;
#else
        Q_UNUSED(bytes);
#endif
    }
    ~FileSizeLimit()
    {
#ifdef Q_OS_UNIX
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_old);
#endif
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False where the limit could not be set.
    bool isActive() const { return m_active; }

    // Whether this process can limit its file sizes: a test that needs the
    // limit asks before it begins and skips only then.
    static bool available()
    {
#ifdef Q_OS_UNIX
        rlimit now {};
        return getrlimit(RLIMIT_FSIZE, &now) == 0 && setrlimit(RLIMIT_FSIZE, &now) == 0;
#else
        return false;
#endif
    }

private:
    bool m_active = false;
#ifdef Q_OS_UNIX
    rlimit m_old {};
#endif
};
