#include "editor/SqlFileLoader.h"

#include "editor/SqlFile.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/ThreadHandoff.h"

#include <QFile>
#include <QMetaObject>

namespace
{
std::mutex g_hookLock;
std::function<void()> g_readHook;

// Read in pieces of this size, so a stop is noticed soon.
constexpr qint64 kReadPiece = 4 * 1024 * 1024;

CSqlFileLoader::Result ReadFile(const QString& path, const std::stop_token& stop)
{
    CSqlFileLoader::Result result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        result.error = QStringLiteral("'%1'\n%2").arg(path, file.errorString());
        return result;
    }
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(std::min<qint64>(file.size(), kMaxSqlFileSize)));
    while (!stop.stop_requested())
    {
        const QByteArray piece = file.read(kReadPiece);
        if (piece.isEmpty())
            break;
        bytes += piece;
        if (bytes.size() >= kMaxSqlFileSize)
        {
            result.error = SqlFileTooLargeText(path);
            return result;
        }
    }
    if (file.error() != QFileDevice::NoError)
    {
        result.error = QStringLiteral("'%1'\n%2").arg(path, file.errorString());
        return result;
    }
    if (stop.stop_requested())
        return result;
    result.text =
        DecodeSqlText(bytes, result.bCrLf, &result.nMixedLine, &result.bUtf16, &result.encoding);
    if (stop.stop_requested())
        return result;
    // Counted here, so the window's thread does not go through the whole
    // text when it starts putting it in.
    result.nPositions = CountRichEditPositions(result.text, &result.nLineEnds);
    result.bRead = true;
    return result;
}
} // namespace

void CSqlFileLoader::SetReadHookForTesting(std::function<void()> hook)
{
    std::lock_guard guard(g_hookLock);
    g_readHook = std::move(hook);
}

CSqlFileLoader::~CSqlFileLoader()
{
    if (m_thread.joinable())
    {
        m_thread.request_stop();
        {
            // Once this is set the thread no longer reaches the loader.
            std::lock_guard<std::mutex> guard(m_shared->lock);
            m_shared->bAbandoned = true;
        }
        m_thread.detach();
    }
}

void CSqlFileLoader::Start(const QString& path, Handler handler)
{
    m_handler = std::move(handler);
    m_thread = std::jthread(
        [this, shared = m_shared, path](const std::stop_token& stop)
        {
            std::function<void()> hook;
            {
                std::lock_guard guard(g_hookLock);
                hook = g_readHook;
            }
            if (hook)
                hook();
            Result result;
            try
            {
                result = ReadFile(path, stop);
            }
            catch (...)
            {
                result = Result{};
                result.error = QStringLiteral("Memory exception occurred.");
            }
            std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->bAbandoned)
                return;
            shared->result = std::move(result);
            // Dropped by Qt when the loader is gone by then; the loader
            // cannot go while the lock is held here.
            ui::PostCall(this, [this] { Deliver(); });
        });
}

void CSqlFileLoader::StopAndWait()
{
    m_handler = nullptr;
    if (m_thread.joinable())
    {
        m_thread.request_stop();
        m_thread.join();
    }
}

void CSqlFileLoader::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
    Deliver();
}

void CSqlFileLoader::Deliver()
{
    std::optional<Result> result;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        result.swap(m_shared->result);
    }
    if (!result || !m_handler)
        return;
    const Handler handler = std::move(m_handler);
    m_handler = nullptr;
    handler(std::move(*result));
}
