// What the export dialog proposes when Ctrl+S on a grid opens it, read as
// the user reads it: the file name made from the query keeps its
// underscores in sight while it stands selected, and the delimiter field shows the
// delimiter the export writes; an empty delimiter reads "<None>", so a
// field holding "|" cannot pass for an empty one.
#include "platform/registry/Profile.h"
#include "results/ExportDialogEx.h"
#include "tests/results/ExportTestSupport.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPalette>

namespace
{
using resultstest::ExportScript;
using resultstest::ReadFile;
using resultstest::ResultSet;
using testsupport::SettleEvents;

// The profile calls take a QString, so the Latin-1 section constant is converted once here.
const QString kSection = QString::fromLatin1(kExportOptionsSection);

class ExportDefaultsTest : public resultstest::ResultWindowTest
{
protected:
    // The base fixture runs first because it supplies the window used below. A fatal failure there
    // only returns from the function it happened in, so the wrapper stops this method as well.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        folder = testsupport::MakeTempFolder(QStringLiteral("exportDefaults"));
        // With neither key nor value the whole section goes, so choices kept by an earlier export
        // cannot stand in for the defaults.
        WriteProfileString(kSection, std::nullopt, std::nullopt);
        ASSERT_NO_FATAL_FAILURE(
            ShowGrid(ResultSet{{"a", "b"}, {{"1", "x"}}}, QString(), QString()));
        // The proposed file name is made from this text. It has no place in the exported rows,
        // which come from the grid above.
        WindowStateOf(*window).m_strQueryText = QStringLiteral("SELECT * FROM t");
    }

    QString folder;
};

TEST_F(ExportDefaultsTest, ProposedNameShowsItsUnderscoresAndTheFieldShowsTheDelimiter)
{
    const QString path = QDir(folder).filePath(QStringLiteral("out.csv"));
    QString proposed;
    // Starts false, so a script that leaves early fails the test instead of passing it.
    bool bUnderscoresDrawn = false;
    QString delimiterShown;
    QString placeholder;
    ExportScript script({[&](const ui::ModalRequest& request)
                         {
                             auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog);
                             if (!dialog)
                                 return IDCANCEL;
                             // The step runs in place of the modal loop, so the dialog has to be
                             // shown, and its events handled, by hand before its widgets are read.
                             dialog->show();
                             SettleEvents();
                             auto* name =
                                 dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                             if (!name)
                                 return IDCANCEL;
                             // Read before selectFile below puts another name in its place.
                             proposed = name->text();
                             // Selected text that the highlight does not cover
                             // (the underscores below it) is drawn in the
                             // highlight's text colour on the field's own.
                             const QPalette palette = name->palette();
                             bUnderscoresDrawn =
                                 palette.color(QPalette::Active, QPalette::HighlightedText) !=
                                 palette.color(QPalette::Active, QPalette::Base);
                             delimiterShown = dialog->DelimiterBox()->lineEdit()->text();
                             placeholder = dialog->DelimiterBox()->lineEdit()->placeholderText();
                             dialog->hide();
                             // Sends the export into the temporary folder; the proposed name was
                             // only to be looked at.
                             dialog->selectFile(path);
                             return IDOK;
                         }});
    PressCtrlOnGrid(Qt::Key_S, QStringLiteral("s"));
    ASSERT_EQ(script.requests.size(), 1u);
    // The blank, the star and the blank between SELECT and FROM give one underscore each, hence
    // three in a row; the blank before t gives the last one.
    EXPECT_EQ(proposed, QStringLiteral("SELECT___FROM_t"));
    EXPECT_TRUE(bUnderscoresDrawn) << "the selected name hides its underscores";
    EXPECT_EQ(delimiterShown, QStringLiteral("|"));
    EXPECT_EQ(placeholder, QStringLiteral("<None>"));
    // Names and values are both quoted. CR LF stands between the lines and none follows the last.
    EXPECT_EQ(ReadFile(path), QByteArray("\"a\"|\"b\"\r\n\"1\"|\"x\""));
}

TEST_F(ExportDefaultsTest, AnEmptyDelimiterReadsNoneAndWritesNone)
{
    // The empty delimiter is stored under this word. A section without the value gives "|"
    // instead, as the test above shows.
    WriteProfileString(kSection, QStringLiteral("Format"), QStringLiteral("<None>"));
    const QString path = QDir(folder).filePath(QStringLiteral("bare.csv"));
    // A value the field would not hold, so a step that never ran cannot pass for an empty field.
    QString shown = QStringLiteral("unset");
    bool bPlaceholderShown = false;
    ExportScript script({[&](const ui::ModalRequest& request)
                         {
                             auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog);
                             if (!dialog)
                                 return IDCANCEL;
                             QLineEdit* field = dialog->DelimiterBox()->lineEdit();
                             shown = field->text();
                             bPlaceholderShown =
                                 field->text().isEmpty() && field->placeholderText() == "<None>";
                             dialog->selectFile(path);
                             return IDOK;
                         }});
    PressCtrlOnGrid(Qt::Key_S, QStringLiteral("s"));
    ASSERT_EQ(script.requests.size(), 1u);
    EXPECT_EQ(shown, QString());
    EXPECT_TRUE(bPlaceholderShown);
    // With nothing between the fields the closing quote of one meets the opening quote of the
    // next.
    EXPECT_EQ(ReadFile(path), QByteArray("\"a\"\"b\"\r\n\"1\"\"x\""));
}
} // namespace
