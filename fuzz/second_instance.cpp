// Any command line and any request another start may send: a lone file
// name is the only command line handed over, as an absolute path; every
// name an open command can carry comes out of it as sent, through the
// request's own framing (one line of UTF-8); and a received request yields
// a name only when it is an open command, the name then being what the
// request holds between its quotes.
#include "FuzzInput.h"

#include "app/SingleInstance.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace
{
// The request as the listening instance reads it off the socket.
QString Received(const QString& command)
{
    QByteArray line = command.toUtf8();
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    return QString::fromUtf8(line);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The command line: arguments between NUL bytes, as the kernel hands
    // them over.
    const QStringList arguments =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .split(QChar(u'\0'));
    const QString file = CSingleInstance::LoneFileArgument(arguments);
    if (!file.isEmpty() &&
        (arguments.size() != 2 || arguments[1].startsWith(u'-') || !QDir::isAbsolutePath(file)))
        std::abort();
    if (arguments.size() == 2 && !arguments[1].isEmpty() && !arguments[1].startsWith(u'-') &&
        file.isEmpty())
        std::abort();

    const std::vector<QString> fields = fuzz::TextFields(data, size, 2);
    // A name without '"' or a line end travels whole.
    const QString& name = fields[0];
    if (!name.contains(u'"') && !name.contains(u'\n'))
    {
        QString path;
        if (!CSingleInstance::ParseOpenCommand(Received(CSingleInstance::MakeOpenCommand(name)),
                                               path) ||
            path != name)
            std::abort();
    }
    // Whatever arrives.
    const QString& request = fields[1];
    QString path;
    const bool parsed = CSingleInstance::ParseOpenCommand(request, path);
    if (parsed != (CSingleInstance::IsOpenCommand(request) && request.indexOf(u'"', 7) >= 0))
        std::abort();
    if (parsed &&
        (path.contains(u'"') || !request.startsWith(QStringLiteral("[open(\"") + path + u'"')))
        std::abort();
    if (!parsed && !path.isEmpty())
        std::abort();
    return 0;
}
