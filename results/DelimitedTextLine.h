// CDelimitedTextLine: the UTF-8 bytes of delimited text lines, made value
// by value by the rules of AppendDelimitedValue (DelimitedTextWriter.h).
// The bytes are exactly those of building the lines as one QString with
// AppendDelimitedValue and encoding it as UTF-8, but the common value, one
// without the qualifier, is copied straight in: ASCII text unit by unit,
// and the UTF-8 bytes of a fetched row (Field::ValueUtf8) without decoding
// them into a QString and encoding them again. Any other value, and a
// qualifier or delimiter holding surrogate code units, goes the general
// way: it is kept as text and encoded when bytes follow it, so the UTF-8
// encoder sees every pair of code units it would see in one line.
//
// One line builder per file, used by one thread; nothing throws beyond
// memory exhaustion.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class CDelimitedTextLine
{
public:
    CDelimitedTextLine(const QString& qualifier, const QString& delimiter);

    // A value given as text.
    void AppendValue(QStringView text);
    // A value given as valid UTF-8 that does not begin with a byte-order
    // mark (as Field::ValueUtf8 hands out): the text QString::fromUtf8
    // makes of it.
    void AppendUtf8Value(QByteArrayView utf8);
    // The delimiter between two values.
    void AppendDelimiter()
    {
        if (m_delimiter.size() == 1 && m_bDelimiterBytes)
            *Extend(1) = m_delimiter.front();
        else
            AppendDelimiterSlowly();
    }
    // CR LF.
    void AppendLineEnd()
    {
        char* const out = Extend(2);
        out[0] = '\r';
        out[1] = '\n';
    }

    // The bytes written so far, about: text not yet encoded counts a byte a
    // code unit.
    qsizetype Size() const { return m_size + m_text.size(); }
    // Every byte appended since the last Clear; valid until the next change.
    QByteArrayView Bytes();
    void Clear();
    void Reserve(qsizetype bytes);

private:
    // Room for n more bytes after the text held is encoded; answers where
    // they go.
    char* Extend(qsizetype n)
    {
        if (!m_text.isEmpty() || m_size + n > m_bytes.size())
            return ExtendSlowly(n);
        char* const at = m_bytes.data() + m_size;
        m_size += n;
        return at;
    }
    char* ExtendSlowly(qsizetype n);
    void AppendDelimiterSlowly();
    void EncodeText();
    void AppendTextValue(const QString& text);

    const QString m_strQualifier;
    const QString m_strDelimiter;
    const QByteArray m_qualifier; // UTF-8 of the qualifier and the delimiter
    const QByteArray m_delimiter;
    // Whether the qualifier and the delimiter hold no surrogate code unit, so
    // that their bytes never join a code unit next to them into one character.
    const bool m_bQualifierBytes;
    const bool m_bDelimiterBytes;
    // The unit that sends an ASCII value the general way: the qualifier's
    // first; without a qualifier one beyond ASCII, which never comes to be
    // compared, since any such unit goes the general way anyway.
    const char16_t m_special;
    QByteArray m_bytes; // its size is the room; the first m_size bytes are written
    qsizetype m_size = 0;
    QString m_text; // values made the general way, not yet encoded
};
