// File > Open of a script that is not what its bytes claim: a UTF-16 file
// (by its byte-order mark) holding a surrogate without its partner or
// ending in an odd byte, and a UTF-8 file with a byte-order mark followed by
// a byte that is not UTF-8, warn as a file mixing UTF-8 with other bytes
// does, naming the file and the line; the text around the fault opens as
// itself. Valid UTF-16 opens without a word.
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>

#include <string>
#include <vector>

namespace
{
using testsupport::Settle;

// units as UTF-16 of the byte order with its mark, then extra bytes.
QByteArray Utf16File(const std::u16string& units, bool bBigEndian, const QByteArray& extra = {})
{
    QByteArray bytes = bBigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const char16_t unit : units)
    {
        const char high = char(unit >> 8);
        const char low = char(unit & 0xFF);
        bytes += bBigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                            : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes + extra;
}

class FileOpenEncodingTest : public testsupport::EditorWindowTest
{
protected:
    FileOpenEncodingTest() : EditorWindowTest(QStringLiteral("openencoding")) {}
};
} // namespace

TEST_F(FileOpenEncodingTest, AFileNotInTheEncodingItsBytesClaimWarnsWithTheLineAsAMixedFileDoes)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString firstLine; // as the editor shows it
        const char* told;  // after the quoted path; empty: nothing is told
    } cases[] = {
        {"mixed utf-8, as before", QByteArray("SELECT 'caf\xC3\xA9';\n-- \xE9\n"),
         QStringLiteral("SELECT 'caf\u00E9';"), "\nLine 2 holds bytes that are not UTF-8"},
        {"utf-16le, a lone surrogate on line 2",
         Utf16File(u"SELECT 1;\r\nINSERT INTO t VALUES ('a\xD800"
                   u"b');\r\n",
                   false),
         QStringLiteral("SELECT 1;"), "\nLine 2 holds bytes that are not UTF-16"},
        {"utf-16be, an odd last byte on line 3", Utf16File(u"SELECT 1;\nSELECT 2;\n", true, "x"),
         QStringLiteral("SELECT 1;"), "\nLine 3 holds bytes that are not UTF-16"},
        {"utf-8 mark, then a lone Latin-1 byte on line 2",
         QByteArray("\xEF\xBB\xBFSELECT 1;\r\n-- caf\xE9\r\n"), QStringLiteral("SELECT 1;"),
         "\nLine 2 holds bytes that are not UTF-8"},
        {"valid utf-16le beyond the BMP", Utf16File(u"SELECT 'a\U0001F600b';\r\n", false),
         QStringLiteral("SELECT 'a") + face + QStringLiteral("b';"), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = OpenWindow();
        ASSERT_NE(window, nullptr);
        const QString path = Write(QStringLiteral("script.sql"), c.bytes);
        std::vector<ui::ModalRequest> told;
        {
            testsupport::ModalAnswererScope answers(
                [&](const ui::ModalRequest& request)
                {
                    if (auto* dialog = qobject_cast<QFileDialog*>(request.dialog))
                    {
                        dialog->selectFile(path);
                        return IDOK;
                    }
                    told.push_back(request);
                    return IDOK;
                });
            frame->Commands().UpdateIdleActions();
            QAction* open = frame->Commands().GetAction(res::ID_FILE_OPEN);
            ASSERT_NE(open, nullptr);
            open->trigger();
            Settle();
        }
        COrvaneDoc* doc = Doc(window);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetPathName(), path);
        const QString shown = WindowStateOf(*window).m_pQryView->toPlainText();
        EXPECT_EQ(shown.section(QLatin1Char('\n'), 0, 0), c.firstLine) << shown.toStdString();
        if (*c.told == '\0')
        {
            EXPECT_TRUE(told.empty()) << told.front().text.toStdString();
        }
        else
        {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].type & MB_ICONMASK, MB_ICONWARNING);
            EXPECT_TRUE(told[0].text.startsWith(QLatin1Char('\'') + path + QLatin1Char('\'') +
                                                QString::fromUtf8(c.told)))
                << told[0].text.toStdString();
        }
        doc->SetModifiedFlag(FALSE);
    }
}
