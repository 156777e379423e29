// The locale the ODBC driver manager and its drivers need. Inline, so that
// the program's application object can set it first thing without the UI
// library linking the ADO layer. Main thread only, before other threads run.
#pragma once

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

// The program's text is UTF-8 everywhere, and the ODBC driver manager
// converts text in the locale's character set, so a non-UTF-8 character set
// (plain "C") would corrupt every non-ASCII value. This switches LC_CTYPE to
// UTF-8 and LC_NUMERIC to "C" (numbers with a decimal point, as the
// databases' clients write them), in the process and in its environment
// (for libraries that read the locale from the environment again), keeping
// the other categories. It also names the client character set for
// PostgreSQL's driver, so that connecting never changes the locale (below).
// Call it before other threads run.
inline void EnsureDriverLocale()
{
    const char* utf8 = nullptr;
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0)
    {
        utf8 = std::setlocale(LC_CTYPE, "C.UTF-8");
        if (!utf8)
            utf8 = std::setlocale(LC_CTYPE, "en_US.UTF-8");
    }
    // Values are shown as the database's own client writes them, with a
    // decimal point whatever the user's locale: the driver converts numbers
    // with the C library, which would otherwise write and read a comma.
    std::setlocale(LC_NUMERIC, "C");
    // Drivers that take the locale from the environment again (psqlODBC
    // does when it loads) must find the same settings there: LC_ALL would
    // override the categories set here, so its value moves to LANG, which
    // keeps the other categories as they were.
    if (const char* all = std::getenv("LC_ALL"); all && *all)
    {
        ::setenv("LANG", all, 1);
        ::unsetenv("LC_ALL");
    }
    if (utf8)
        ::setenv("LC_CTYPE", utf8, 1);
    ::setenv("LC_NUMERIC", "C", 1);
    // psqlODBC finds the client's character set by calling
    // setlocale(LC_CTYPE, "") during every connect, which runs on a thread
    // of its own while the window's thread draws text (the text shaper reads
    // the locale's name). The C library's setlocale is not thread-safe and,
    // even when the name it resolves is the one already set, frees the
    // category's and LC_ALL's name strings and makes new ones, so a reader
    // on another thread can be left holding freed memory. The driver skips
    // that call when PGCLIENTENCODING names the character set; UTF8 is what
    // it would have derived from the UTF-8 LC_CTYPE set above (and a value
    // the user set for it would make it misread the program's UTF-8 text).
    ::setenv("PGCLIENTENCODING", "UTF8", 1);
}
