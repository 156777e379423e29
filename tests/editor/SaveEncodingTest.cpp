// File > Save writes a script in the encoding it was read in, byte for
// byte: UTF-16 in its byte order with its mark, UTF-8 with or without its
// mark, and a file read as Latin-1 in Latin-1 while every character fits.
// When a character no longer fits Latin-1, the window says so before the
// file is written: OK saves it as UTF-8 (and later saves stay UTF-8),
// Cancel writes nothing and the window stays modified.
#include "common/CommandIds.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "editor/SqlFile.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/MenuText.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QStringEncoder>

#include <optional>

namespace
{
using testsupport::ReadBytes;
using testsupport::Settle;

QByteArray Utf16(const QString& text, bool bBigEndian)
{
    QStringEncoder encoder(bBigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    return (bBigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) +
           QByteArray(encoder.encode(text));
}

class SaveEncodingTest : public testsupport::EditorWindowTest
{
protected:
    SaveEncodingTest() : testsupport::EditorWindowTest(QStringLiteral("saveencoding")) {}

    // Chooses File > Save as the user does, each question answered with
    // answer; what was asked.
    QStringList SaveFromMenu(int answer)
    {
        QStringList asked;
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                asked << request.text;
                return answer;
            });
        QMenu* file = frame->GetFrameMenu(QStringLiteral("&File"));
        QAction* item = file ? testsupport::FindCommandItem(file, ID_FILE_SAVE) : nullptr;
        if (!item)
            return {QStringLiteral("no File > Save")};
        frame->Commands().UpdateMenu(file);
        if (!item->isEnabled())
            return {QStringLiteral("File > Save is greyed")};
        item->trigger();
        Settle();
        return asked;
    }
};

TEST_F(SaveEncodingTest, SaveWritesTheEncodingTheFileWasReadIn)
{
    const QString euro = QStringLiteral("\u20AC");
    struct Case
    {
        const char* name;
        QByteArray before;               // the file as it was read
        QString typed;                   // typed at the end of the text
        int answer;                      // to the question, when one is asked
        bool bAsked;                     // whether the window says the encoding changes
        std::optional<QByteArray> after; // the file after the save; none: unchanged
    };
    const Case cases[] = {
        {"UTF-16 LE with its mark", Utf16("SELECT 'caf\u00E9';\r\n", false), "x", IDOK, false,
         Utf16("SELECT 'caf\u00E9';\r\nx", false)},
        {"UTF-16 BE with its mark", Utf16("SELECT 'caf\u00E9';\n", true), euro, IDOK, false,
         Utf16("SELECT 'caf\u00E9';\n" + euro, true)},
        {"UTF-8 with its mark", "\xEF\xBB\xBFSELECT 'caf\xC3\xA9';\n", "x", IDOK, false,
         QByteArray("\xEF\xBB\xBFSELECT 'caf\xC3\xA9';\nx")},
        {"UTF-8 without a mark", "SELECT 'caf\xC3\xA9';\r\n", "x", IDOK, false,
         QByteArray("SELECT 'caf\xC3\xA9';\r\nx")},
        {"Latin-1, every character fits", "SELECT 'caf\xE9';\n", "\u00E8", IDOK, false,
         QByteArray("SELECT 'caf\xE9';\n\xE8")},
        {"Latin-1, a character that does not fit, OK", "SELECT 'caf\xE9';\n", euro, IDOK, true,
         QByteArray("SELECT 'caf\xC3\xA9';\n\xE2\x82\xAC")},
        {"Latin-1, a character that does not fit, Cancel", "SELECT 'caf\xE9';\n", euro, IDCANCEL,
         true, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("script.sql"), c.before);
        CChildFrame* window = OpenWindow(path);
        ASSERT_NE(window, nullptr);
        COrvaneDoc* doc = Doc(window);
        CQryView* view = WindowStateOf(*window).m_pQryView;
        view->setFocus();
        view->moveCursor(QTextCursor::End);
        testsupport::Type(view, c.typed);
        Settle();
        ASSERT_TRUE(doc->IsModified());

        const QStringList asked = SaveFromMenu(c.answer);
        if (c.bAsked)
            EXPECT_EQ(asked, QStringList{SqlFileLatin1ToUtf8Text(path)});
        else
            EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
        EXPECT_EQ(ReadBytes(path), c.after.value_or(c.before));
        EXPECT_EQ(doc->IsModified() != FALSE, !c.after.has_value());

        // A second save keeps what the first one wrote, without a question.
        if (c.after)
        {
            testsupport::Type(view, QStringLiteral("y"));
            Settle();
            EXPECT_TRUE(SaveFromMenu(IDCANCEL).isEmpty());
            const QByteArray again = ReadBytes(path);
            EXPECT_TRUE(again.startsWith(*c.after)) << again.toHex().toStdString();
            EXPECT_EQ(again.size() - c.after->size(),
                      c.before.startsWith("\xFF\xFE") || c.before.startsWith("\xFE\xFF") ? 2 : 1);
        }
        doc->SetModifiedFlag(FALSE);
        window->close();
        Settle();
    }
}

} // namespace
