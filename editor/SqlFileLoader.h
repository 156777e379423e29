// CSqlFileLoader: reads and decodes a SQL file on a thread of its own, so a
// large file does not hold up the window while it is read, and hands the
// text to the user-interface thread.
//
// Made, started, waited for and destroyed on the user-interface thread. The
// thread reads the file in pieces and stops early once the loader is
// destroyed; the destructor does not wait for it: the thread ends on its
// own, dropping what it read, so a stopped load never holds the window
// while the last piece is read or the text decoded. The result comes to the handler
// given to Start, on the user-interface thread, through the event loop, or
// at once from Wait, and only ever once. Nothing here throws.
#pragma once

#include "editor/SqlFile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

class CSqlFileLoader : public QObject
{
public:
    struct Result
    {
        bool bRead = false;
        QString text; // lines end with '\n' (see ReadSqlFile)
        bool bCrLf = false;
        // The line of the first byte that is not UTF-8 in a file that mixes
        // it with UTF-8 text, or not UTF-16 in a UTF-16 file, else 0 (see
        // ReadSqlFile); whether the file was read as UTF-16.
        int nMixedLine = 0;
        bool bUtf16 = false;
        SqlFileEncoding encoding = SqlFileEncoding::Utf8; // the encoding it was read in
        QString error; // the text for the user when bRead is false
        // The text's positions and line ends as the editor counts them
        // (CountRichEditPositions), counted on the thread.
        long nPositions = -1;
        long nLineEnds = -1;
    };
    using Handler = std::function<void(Result)>;

    CSqlFileLoader() = default;
    ~CSqlFileLoader() override;
    CSqlFileLoader(const CSqlFileLoader&) = delete;
    CSqlFileLoader& operator=(const CSqlFileLoader&) = delete;

    // Starts reading path; handler gets the result.
    void Start(const QString& path, Handler handler);
    // Waits for the thread and hands its result over now, unless it was
    // handed over already.
    void Wait();
    // Stops the thread and waits for its end; nothing is handed over.
    void StopAndWait();
    // True until the result has been handed over.
    bool IsBusy() const { return static_cast<bool>(m_handler); }

    // Called on the thread before it reads: a test holds the thread there.
    static void SetReadHookForTesting(std::function<void()> hook);

private:
    // What the thread and the loader share; the thread keeps it after the
    // loader is gone.
    struct Shared
    {
        std::mutex lock;
        std::optional<Result> result;
        bool bAbandoned = false; // the loader is gone: the result is dropped
    };

    // Hands the result over once it has come (UI thread).
    void Deliver();

    Handler m_handler;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::jthread m_thread;
};
