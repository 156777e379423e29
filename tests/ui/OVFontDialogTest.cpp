/*
 * Runs the font dialog without a user, by answering it through the modal seam. Two tests script a
 * cancel and look at the caption and at the caller's LOGFONT, which must stay as it was. The third
 * installs an answerer of its own, which gets the live QFontDialog, picks another font in it and
 * returns IDOK; the choice must then stand in the caller's record.
 */
#include "platform/ui/OVFontDialog.h"

#include "platform/ui/MessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontDialog>

namespace
{
// The record the tests start from. A negative lfHeight gives the height of the characters in
// pixels, here 13; the cancel test compares against this height and face name.
LOGFONT EditorFont()
{
    LOGFONT font;
    font.lfHeight = -13;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    SetLogFontFaceName(font, QStringLiteral("Courier New"));
    return font;
}
} // namespace

TEST(OVFontDialog, CaptionIsTheCallersAndEmptyWhenNeverSet)
{
    const struct
    {
        const char* caption;
    } cases[] = {{"Editor Font"}, {"Grid Font"}, {""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.caption);
        // A fresh script for each caption, so one request is expected every time round.
        testsupport::ScopedModalScript script({IDCANCEL});
        LOGFONT font = EditorFont();
        COVFontDialog dialog(&font);
        dialog.m_strCaption = QString::fromUtf8(c.caption);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_EQ(script.Requests().size(), 1u);
        EXPECT_EQ(script.Requests()[0].kind, QStringLiteral("FontDialog"));
        EXPECT_EQ(script.Requests()[0].caption, QString::fromUtf8(c.caption));
    }
}

TEST(OVFontDialog, OkWritesTheChosenFontIntoTheCallersRecord)
{
    // The dialog offers installed fonts only: start from one family and pick
    // a bold italic style of another.
    const QStringList families = QFontDatabase::families();
    QString chosenFamily;
    QString chosenStyle;
    for (const QString& family : families)
    {
        for (const QString& style : QFontDatabase::styles(family))
        {
            // The test for an empty chosenFamily keeps the first match, as the loops run on to the
            // end. Leaving out the first family makes sure that the face name has to change.
            if (family != families.first() && chosenFamily.isEmpty() &&
                QFontDatabase::bold(family, style) && QFontDatabase::italic(family, style))
            {
                chosenFamily = family;
                chosenStyle = style;
            }
        }
    }
    if (chosenFamily.isEmpty())
        GTEST_SKIP() << "needs a bold italic style in a second installed family";
    LOGFONT font = EditorFont();
    SetLogFontFaceName(font, families.first());
    const QFont chosen = QFontDatabase::font(chosenFamily, chosenStyle, 12);
    // Runs inside DoModal, while the dialog is still open. It holds references to locals of this
    // test, so it must not stay installed after the test returns.
    ui::ModalAnswerer previous = ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<QFontDialog*>(request.dialog);
            // The dialog starts from the caller's font.
            EXPECT_EQ(dialog->currentFont().family(), families.first());
            dialog->setCurrentFont(chosen);
            return IDOK;
        });
    COVFontDialog dialog(&font);
    dialog.m_strCaption = QStringLiteral("Results in Text Font");
    const int result = dialog.DoModal();
    // Put back before the assertion, which leaves the test when it fails and would otherwise leave
    // the answerer behind with dead references.
    ui::SetModalAnswerer(std::move(previous));
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(GetLogFontFaceName(font), chosenFamily);
    EXPECT_EQ(font.lfWeight, QFontDatabase::weight(chosenFamily, chosenStyle));
    EXPECT_GE(font.lfWeight, FW_SEMIBOLD);
    EXPECT_EQ(font.lfItalic, 1);
    // Points become pixels: at 96 pixels per inch, 12 * 96 / 72 = 16, so lfHeight is -16. GetSize
    // counts in tenths of a point, hence 120.
    EXPECT_EQ(font.lfHeight, -qRound(12 * LogFontPixelsPerInch() / 72.0));
    EXPECT_EQ(dialog.GetSize(), 120);
}

TEST(OVFontDialog, CancelLeavesTheRecordAlone)
{
    testsupport::ScopedModalScript script({IDCANCEL});
    LOGFONT font = EditorFont();
    COVFontDialog dialog(&font);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(GetLogFontFaceName(font), QStringLiteral("Courier New"));
}
