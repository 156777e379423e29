// Any Exec line of a desktop entry: building the command never splits or
// drops the file it opens, and its program is a full path. Any
// arguments quoted as the desktop-entry rules say (double quotes, '"', '`',
// '$' and '\' escaped, '%' doubled) come back from the Exec line one for
// one.
#include "FuzzInput.h"

#include "platform/shell/detail/DesktopEntries.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace
{
QString Quoted(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument)
    {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    return u'"' + quoted + u'"';
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> fields = fuzz::TextFields(data, size, 2);
    // Files whose names hold blanks, quotes and field codes of their own.
    const QStringList targets{QStringLiteral("/tmp/a b\"c%f.sql"),
                              QStringLiteral("/tmp/$(x) `y`;'z'.sql")};
    shell::detail::DesktopEntry entry;
    entry.name = QStringLiteral("Viewer");
    entry.exec = fields[0];
    QStringList command;
    if (shell::detail::BuildCommand(entry, targets, command))
    {
        if (command.isEmpty() || !QDir::isAbsolutePath(command.first()))
            std::abort();
        // The first file (the only one a single-file code passes) whole in
        // an argument of its own, or with the others in the argument of a
        // code inside a word; never cut up.
        if (!command.mid(1).join(QChar(u'\n')).contains(targets.first()))
            std::abort();
    }

    // Arguments (between the NUL bytes of the second field) put into an Exec
    // line and read out again; an argument that is empty says nothing and
    // is not expected back.
    QStringList arguments = fields[1].split(QChar(u'\0'));
    arguments.removeAll(QString());
    entry.exec = QStringLiteral("/bin/sh");
    for (const QString& argument : arguments)
        entry.exec += u' ' + Quoted(argument);
    if (!shell::detail::BuildCommand(entry, {}, command) ||
        command != QStringList{QStringLiteral("/bin/sh")} + arguments)
        std::abort();
    return 0;
}
