// Shared by the fuzz targets: one input cut into several texts. A NUL byte
// ends each field but the last, so a fuzzer that learns the separator can
// reach every field; missing fields are empty.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz
{

inline std::vector<QByteArray> ByteFields(const std::uint8_t* data, std::size_t size,
                                          std::size_t count)
{
    std::vector<QByteArray> fields;
    const QByteArray all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    qsizetype from = 0;
    while (fields.size() + 1 < count)
    {
        const qsizetype at = all.indexOf('\0', from);
        if (at < 0)
            break;
        fields.push_back(all.mid(from, at - from));
        from = at + 1;
    }
    fields.push_back(all.mid(from));
    fields.resize(count);
    return fields;
}

inline std::vector<QString> TextFields(const std::uint8_t* data, std::size_t size,
                                       std::size_t count)
{
    std::vector<QString> texts;
    for (const QByteArray& field : ByteFields(data, size, count))
        texts.push_back(QString::fromUtf8(field));
    return texts;
}

} // namespace fuzz
