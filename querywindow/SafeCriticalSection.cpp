#include "querywindow/SafeCriticalSection.h"

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/ErrorText.h"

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

CSafeCriticalSection::CSafeCriticalSection()
    : CSafeCriticalSection([] { return std::make_unique<CCriticalSection>(); })
{
}

CSafeCriticalSection::CSafeCriticalSection(
    const std::function<std::unique_ptr<CCriticalSection>()>& makeSection)
{
    try
    {
        m_pSection = makeSection();
    }
    catch (...)
    {
        const QString text = CurrentExceptionText();
        if (CMainApp* app = GetMainApp())
            if (CMainFrame* frame = app->GetMainFrame())
                frame->m_strFrameCreateError = text;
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
