// The MariaDB local-file guard's readers of outside text, given any
// statement (the file it names), any error text (a file name of the
// server's choosing) and any buffer size: the format handed to the client
// library holds no directive, fits the buffer, prints a beginning of the
// text itself cut no shorter than the buffer forces, and a text that is
// UTF-8 prints as UTF-8.
#include "FuzzInput.h"
#include "platform/ado/detail/MariaDbLocalFiles.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdlib>

namespace
{
bool IsUtf8(const std::string& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder(QByteArrayView(text.data(), text.size()));
    return !decoder.hasError();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QByteArray> fields = fuzz::ByteFields(data, size, 3);
    [[maybe_unused]] const std::string named =
        ADODB::detail::NamedLocalFile(fields[0].toStdString());
    const std::string text = fields[1].toStdString();
    const std::size_t capacity =
        fields[2].isEmpty() ? 512 : std::size_t(static_cast<unsigned char>(fields[2][0])) * 4;
    const std::string format = ADODB::detail::ClientErrorFormat(text, capacity);
    if (format.size() >= std::max<std::size_t>(capacity, 1))
        std::abort();
    std::string printed;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != '%')
            printed += format[i];
        else if (i + 1 < format.size() && format[i + 1] == '%')
            printed += format[++i];
        else
            std::abort(); // a directive would read or write an argument
    }
    if (text.compare(0, printed.size(), printed) != 0)
        std::abort();
    // At most a half pair and a cut character are left out.
    const std::size_t whole = text.size() + std::size_t(std::count(text.begin(), text.end(), '%'));
    if (capacity > 0 && format.size() + 4 < std::min(whole, capacity - 1))
        std::abort();
    if (IsUtf8(text) && !IsUtf8(printed))
        std::abort();
    return 0;
}
