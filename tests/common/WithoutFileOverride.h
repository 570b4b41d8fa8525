#pragma once

#include <QtGlobal>

#include <cstring>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

// The calling thread opens files as an ordinary user does while this lives:
// without the capabilities that let the superuser read any file, so that a
// file whose permissions were taken away cannot be opened. For a test run as
// root; for anyone else it changes nothing. The capabilities come back when
// it goes.
class WithoutFileOverride
{
public:
    WithoutFileOverride()
    {
#ifdef Q_OS_LINUX
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
#endif
    }
    ~WithoutFileOverride()
    {
#ifdef Q_OS_LINUX
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
#endif
    }
    WithoutFileOverride(const WithoutFileOverride &) = delete;
    WithoutFileOverride &operator=(const WithoutFileOverride &) = delete;

private:
#ifdef Q_OS_LINUX
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
#endif
    bool m_lowered = false;
};
