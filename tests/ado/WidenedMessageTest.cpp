// The undo of the driver manager's byte-by-byte widening of a diagnostic:
// only for the SQLite driver's messages, only where the text could not have
// been said as it reads (the manager widens only a message holding a
// character beyond the BMP), and a character cut at the end is dropped
// rather than the whole message left widened.
#include "platform/ado/detail/OdbcHandles.h"

#include <gtest/gtest.h>

#include <QString>

namespace
{
using ADODB::detail::FromCutUtf8Buffer;
using ADODB::detail::FromWidenedUtf8;

// The text as the driver manager widens it: each byte of the UTF-8 one
// character.
QString Widened(const QString& said)
{
    return QString::fromLatin1(said.toUtf8());
}

TEST(WidenedMessageTest, OnlyTheSqliteDriversWidenedMessagesAreUndone)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString e = QString::fromUtf8("\xC3\xA9");
    const QString lookalike = QString::fromUtf8("\xC3\x83\xC2\xA9"); // "Ã©", as said
    const struct
    {
        const char* name;
        QString given;
        QString expected;
    } cases[] = {
        {"widened with a character beyond the BMP", Widened("[SQLite]no such table: t" + e + face),
         "[SQLite]no such table: t" + e + face},
        {"Latin-1 letters that look like UTF-8", "[SQLite]" + lookalike, "[SQLite]" + lookalike},
        {"another driver's message", Widened("ERROR: " + e + face), Widened("ERROR: " + e + face)},
        {"PostgreSQL's lookalike", "ERROR: " + lookalike, "ERROR: " + lookalike},
        {"plain ASCII", "[SQLite]no such table: t", "[SQLite]no such table: t"},
        {"cut inside the last character", Widened("[SQLite]start" + face + e).chopped(1),
         "[SQLite]start" + face},
        {"not UTF-8 once narrowed", "[SQLite]\u00FF\u00FE" + Widened(face),
         "[SQLite]\u00FF\u00FE" + Widened(face)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromWidenedUtf8(c.given), c.expected) << c.name;
}

TEST(WidenedMessageTest, ACharacterCutAtTheEndOfADiagnosticIsDropped)
{
    const QByteArray whole = QByteArray("start") + "\xF0\x9F\x98\x80";
    for (qsizetype cut = 1; cut <= 3; ++cut)
    {
        const QByteArray bytes = whole.chopped(cut);
        EXPECT_EQ(FromCutUtf8Buffer(reinterpret_cast<const SQLCHAR*>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size())),
                  QStringLiteral("start"))
            << cut;
    }
    EXPECT_EQ(FromCutUtf8Buffer(reinterpret_cast<const SQLCHAR*>(whole.constData()),
                                static_cast<std::size_t>(whole.size())),
              QString::fromUtf8(whole));
}

} // namespace
