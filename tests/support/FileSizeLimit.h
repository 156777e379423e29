// A file-size limit on the test process (RLIMIT_FSIZE) while the object
// lives: every write past the limit fails part-way, with EFBIG, as a full
// or size-capped file system would fail it. It binds the superuser too,
// so it serves where permissions cannot. SIGXFSZ is ignored meanwhile, so
// the write fails instead of the signal ending the process. Both are put
// back at the end. Process-wide: a test keeps every other file it writes
// meanwhile (the settings file among them) below the limit.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testsupport
{
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        m_bHadLimit = ::getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_bHadLimit ? m_previous.rlim_max : bytes};
        m_bActive = m_bHadLimit && m_previousHandler != SIG_ERR &&
                    (m_previous.rlim_max == RLIM_INFINITY || bytes <= m_previous.rlim_max) &&
                    ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        if (m_bHadLimit)
            ::setrlimit(RLIMIT_FSIZE, &m_previous);
        if (m_previousHandler != SIG_ERR)
            std::signal(SIGXFSZ, m_previousHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool Active() const { return m_bActive; }

private:
    rlimit m_previous{};
    bool m_bHadLimit = false;
    bool m_bActive = false;
    void (*m_previousHandler)(int) = SIG_ERR;
};
} // namespace testsupport
