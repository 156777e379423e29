#include "querywindow/SafeCriticalSection.h"

#include "common/ErrorText.h"
#include "querywindow/ProgramHost.h"

#include <QString>

#include <exception>

namespace
{
// The text of the exception being handled, as the creator of the window
// shows it: its own message of up to 520 characters, else the system's
// text of the last error, else the unknown-error text.
QString CurrentExceptionText()
{
    QString text;
    try
    {
        throw;
    }
    catch (const std::exception& e)
    {
        text = QString::fromUtf8(e.what()).left(520);
    }
    catch (...)
    {
        text = GetLastErrorText();
    }
    if (text.trimmed().isEmpty())
        text = QString::fromLatin1(kUnknownErrorText);
    return text;
}
} // namespace

BOOL CCriticalSection::Lock()
{
    m_mutex.lock();
    m_owner.store(std::this_thread::get_id());
    ++m_nDepth;
    return TRUE;
}

BOOL CCriticalSection::Unlock()
{
    if (m_owner.load() != std::this_thread::get_id())
        return FALSE;
    if (--m_nDepth == 0)
        m_owner.store(std::thread::id());
    m_mutex.unlock();
    return TRUE;
}

CSafeCriticalSection::CSafeCriticalSection(CProgramHost* pProgramHost)
    : CSafeCriticalSection([] { return std::make_unique<CCriticalSection>(); }, pProgramHost)
{
}

CSafeCriticalSection::CSafeCriticalSection(
    const std::function<std::unique_ptr<CCriticalSection>()>& makeSection,
    CProgramHost* pProgramHost)
{
    try
    {
        m_pSection = makeSection();
    }
    catch (...)
    {
        const QString text = CurrentExceptionText();
        if (pProgramHost)
            pProgramHost->SetQueryWindowCreateError(text);
        throw;
    }
}

CSafeCriticalSection::~CSafeCriticalSection()
{
    try
    {
        m_pSection.reset();
    }
    catch (...)
    {
        // A destructor must not throw; the section goes with the window.
    }
}

BOOL CSafeCriticalSection::Lock()
{
    if (!m_pSection)
        return FALSE;
    try
    {
        return m_pSection->Lock();
    }
    catch (...)
    {
        return FALSE;
    }
}

BOOL CSafeCriticalSection::Unlock()
{
    if (!m_pSection)
        return FALSE;
    try
    {
        return m_pSection->Unlock();
    }
    catch (...)
    {
        return FALSE;
    }
}
