// The export dialog driven through its widgets offscreen: the extension
// each format completes, the choices each format enables, the delimiter
// checks, the question before a file is replaced, and the choices kept in
// the profile for the next export.
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "results/ExportDialogEx.h"
#include "tests/results/ExportTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace
{
using resultstest::Choose;
using resultstest::ExportScript;

const QString kSection = QString::fromLatin1(kExportOptionsSection);
// Pairs of a label and its patterns, parted by "|". The place of a pair, counted from 1, is the
// format number used in these tests: 1 delimited text, 2 HTML, 3 XML, 4 ADTG.
const QString kFilter =
    QStringLiteral("Export Files (*.csv;*.txt)|*.csv;*.txt|HTML Files (*.htm;*.html)|*.htm;*.html"
                   "|XML Files (*.xml)|*.xml|ADTG Files (*.adtg)|*.adtg|");

// Null when the request comes from something else, such as a message box. The steps below use the
// result unchecked, so they may only stand where the export dialog itself is asked.
CExportDialogEx* DialogOf(const ui::ModalRequest& request)
{
    return dynamic_cast<CExportDialogEx*>(request.dialog);
}

class ExportDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Key and profile name come before the first profile call, so that the clearing below and
        // the values read later belong to this fixture's own profile.
        SetRegistryKey(QStringLiteral("Velkora"));
        SetProfileName(QStringLiteral("ExportDialogTest"));
        WriteProfileString(kSection, std::nullopt, std::nullopt);
        folder = testsupport::MakeTempFolder(QStringLiteral("exportDialog"));
    }

    QString Path(const QString& name) const { return QDir(folder).filePath(name); }

    // A step that gives the same button whatever is asked. It serves for message boxes, and for
    // closing a dialog that opens again.
    static ExportScript::Step Answer(int id)
    {
        return [id](const ui::ModalRequest&) { return id; };
    }

    QString folder;
};

TEST_F(ExportDialogTest, ChosenNameGetsTheExtensionOfItsFormat)
{
    struct Case
    {
        const char* typed;
        int format;
        BOOL withXml;
        const char* expected;
    };
    // A name keeps its extension when that is one of its format's patterns, whatever the case:
    // "report.TXT" stays. Otherwise the format's first pattern is added to the whole name, so
    // "report.dat" becomes "report.dat.csv" and "page" becomes "page.htm".
    const Case cases[] = {
        {"report.dat", 1, TRUE, "report.dat.csv"},
        {"report.TXT", 1, TRUE, "report.TXT"},
        {"report.csv", 1, FALSE, "report.csv"},
        {"page.html", 2, TRUE, "page.html"},
        {"page", 2, FALSE, "page.htm"},
        {"data", 3, TRUE, "data.xml"},
        {"data", 4, TRUE, "data.adtg"},
        {"data.ADTG", 4, TRUE, "data.ADTG"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Built anew for each case. Its destructor puts the previous answerer back before the next
        // case starts.
        ExportScript answers({Choose(Path(QString::fromUtf8(c.typed)), c.format)});
        // Opened at format 1 in each case, so for the others GetFilterIndex below has to follow
        // the switch the script makes.
        CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 1, c.withXml);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetFilterIndex(), c.format);
        EXPECT_EQ(dialog.m_strPath, Path(QString::fromUtf8(c.expected)));
        // The folder is kept with a slash at its end.
        EXPECT_EQ(GetProfileString(kSection, QStringLiteral("InitialDir")), folder + u'/');
    }
}

TEST_F(ExportDialogTest, EachFormatEnablesOnlyItsOwnChoices)
{
    struct Case
    {
        int format;
        bool delimited;
        bool excel;
        bool html;
        bool xml;
    };
    // Delimited text has both the qualifier, delimiter and names group and the spreadsheet box;
    // HTML and XML have one box each; ADTG has none.
    const Case cases[] = {
        {1, true, true, false, false},
        {2, false, false, true, false},
        {3, false, false, false, true},
        {4, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // Kept to compare with the dialog below: the request must carry that very object, or the
        // states were read from another one.
        CExportDialogEx* seen = nullptr;
        bool delimited = false, excel = false, html = false, xml = false;
        ExportScript answers({[&](const ui::ModalRequest& request)
                              {
                                  seen = DialogOf(request);
                                  // The three boxes count as one group: a single disabled box
                                  // makes it false. The rows expecting false therefore show that
                                  // at least one of them is off.
                                  delimited = seen->QualifierBox()->isEnabled() &&
                                              seen->DelimiterBox()->isEnabled() &&
                                              seen->ColumnNamesBox()->isEnabled();
                                  excel = seen->ExcelBox()->isEnabled();
                                  html = seen->OpenHtmlBox()->isEnabled();
                                  xml = seen->XmlBox()->isEnabled();
                                  return IDCANCEL;
                              }});
        // The format is given to the constructor and no filter is picked by the script, so these
        // are the states the dialog opens with.
        CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, c.format, TRUE);
        // Set by hand before the dialog runs, so that the spreadsheet box does not hang on what
        // the machine has installed.
        dialog.m_bExcelAvailable = 1;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_EQ(seen, &dialog);
        EXPECT_EQ(delimited, c.delimited);
        EXPECT_EQ(excel, c.excel);
        EXPECT_EQ(html, c.html);
        EXPECT_EQ(xml, c.xml);
    }
}

TEST_F(ExportDialogTest, DelimiterMustBeOneCharacterRepeatedWithoutMarkupCharacters)
{
    const QString mixed = QStringLiteral("Delimiter field cannot contain mixed characters.");
    const QString forbidden =
        QStringLiteral("Delimiter field cannot contain any of the following characters:\n\n<>/");
    struct Case
    {
        const char* delimiter;
        QString refusal;
        const char* stored;
    };
    // The check for mixed characters comes first: "a<" fails both and gets the mixed message,
    // while "<<" passes it and is refused for its character. Repeating one character is allowed,
    // so "||" is stored as typed. Nothing at all is accepted too, and is stored as "<None>".
    const Case cases[] = {
        {"||", QString(), "||"},    {"|;", mixed, nullptr}, {"/", forbidden, nullptr},
        {"<<", forbidden, nullptr}, {"a<", mixed, nullptr}, {"", QString(), "<None>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delimiter);
        // Cleared for each case, because an accepted delimiter stays in the profile and a refused
        // one is expected to leave Format empty.
        WriteProfileString(kSection, std::nullopt, std::nullopt);
        const QString delimiter = QString::fromUtf8(c.delimiter);
        auto type = [delimiter](CExportDialogEx& dialog)
        { dialog.DelimiterBox()->setEditText(delimiter); };
        std::deque<ExportScript::Step> steps{Choose(Path("d.csv"), 1, type)};
        // A refusal takes one more step, to close its message. The dialog that then opens again
        // finds no step left, and ExportScript cancels it.
        if (!c.refusal.isEmpty())
            steps.push_back(Answer(IDOK)); // the refusal's message box
        ExportScript answers(steps);
        CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 1, TRUE);
        if (c.refusal.isEmpty())
        {
            ASSERT_EQ(dialog.DoModal(), IDOK);
            EXPECT_EQ(dialog.m_strDelimiter, delimiter);
            EXPECT_EQ(GetProfileString(kSection, QStringLiteral("Format")),
                      QString::fromUtf8(c.stored));
            ASSERT_EQ(answers.requests.size(), 1U);
        }
        else
        {
            // Refused: the message, then the dialog again (cancelled here).
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
            // Three requests in this order: the dialog, the refusal, the dialog again. The size is
            // asserted because the lines below index into the list.
            ASSERT_EQ(answers.requests.size(), 3U);
            EXPECT_EQ(answers.requests[1].kind, QStringLiteral("MessageBox"));
            EXPECT_EQ(answers.requests[1].text, c.refusal);
            // The type also holds the button bits, so only the icon part is compared.
            EXPECT_EQ(answers.requests[1].type & MB_ICONMASK, MB_ICONINFORMATION);
            EXPECT_EQ(answers.requests[2].kind, QStringLiteral("CExportDialogEx"));
            // Format is still missing after the refusal and the cancel, so a refused text does not
            // become the next proposal.
            EXPECT_TRUE(GetProfileString(kSection, QStringLiteral("Format")).isEmpty());
        }
    }

    // The empty delimiter stored as "<None>" comes back as an empty field,
    // a stored one as the field's text, and new ones head the history.
    WriteProfileString(kSection, QStringLiteral("Format"), QStringLiteral("<None>"));
    // Holds a word at first, so that the empty text expected below has to come from the field.
    QString shown = QStringLiteral("unset");
    ExportScript answers({[&](const ui::ModalRequest& request)
                          {
                              shown = DialogOf(request)->DelimiterBox()->currentText();
                              return IDCANCEL;
                          }});
    CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 1, TRUE);
    dialog.DoModal();
    EXPECT_EQ(shown, QString());
}

// The tab of the delimiter list shows by name, in the list and in the field
// once chosen; the export and the kept choices take the tab itself.
TEST_F(ExportDialogTest, TheTabDelimiterShowsByNameAndExportsAsATab)
{
    // The list and the field are checked apart, since each could show the raw character while the
    // other shows the name.
    QStringList listed;
    QString field;
    {
        // The block ends this script before the second one is set, so the two never overlap.
        ExportScript answers({Choose(Path("t.csv"), 1,
                                     [&](CExportDialogEx& dialog)
                                     {
                                         QComboBox* box = dialog.DelimiterBox();
                                         for (int i = 0; i < box->count(); ++i)
                                             listed << box->itemText(i);
                                         // Entry 1 is the tab, after the comma at 0.
                                         box->setCurrentIndex(1);
                                         field = box->currentText();
                                     })});
        CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 1, TRUE);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // The field reads "<Tab>", yet the member has the one character the export writes. The
        // name is only for show.
        EXPECT_EQ(dialog.m_strDelimiter, QStringLiteral("\t"));
    }
    // With the section cleared in SetUp these are the entries a first export offers.
    EXPECT_EQ(listed, (QStringList{",", "<Tab>", "|", ";", "~", "aaa", "bbbb", "ZZZZZ"}));
    EXPECT_EQ(field, QStringLiteral("<Tab>"));
    EXPECT_EQ(GetProfileString(kSection, QStringLiteral("Format")), QStringLiteral("\t"));
    // Each entry stands between "<" and "/>". These are the very characters refused in a
    // delimiter, so an entry cannot contain its own marks. The tab was in the list already, so
    // choosing it neither moves nor repeats it.
    EXPECT_EQ(GetProfileString(kSection, QStringLiteral("DelimiterList")),
              QStringLiteral("<,/><\t/><|/><;/><~/><aaa/><bbbb/><ZZZZZ/>"));
    // The next export proposes the tab, by its name.
    QString proposed;
    ExportScript answers({[&](const ui::ModalRequest& request)
                          {
                              proposed = DialogOf(request)->DelimiterBox()->currentText();
                              return IDCANCEL;
                          }});
    CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 1, TRUE);
    dialog.DoModal();
    EXPECT_EQ(proposed, QStringLiteral("<Tab>"));
}

TEST_F(ExportDialogTest, ChoicesAreKeptForTheNextExport)
{
    {
        // Each of the three choices differs from its default, so finding them again later cannot
        // be luck.
        ExportScript answers({Choose(Path("k.csv"), 1,
                                     [](CExportDialogEx& dialog)
                                     {
                                         dialog.QualifierBox()->setCurrentIndex(1);
                                         dialog.DelimiterBox()->setEditText(QStringLiteral("##"));
                                         dialog.ColumnNamesBox()->setChecked(false);
                                     })});
        CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 1, TRUE);
        // No export runs in this test: accepting the dialog is enough to have the choices stored.
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_strQualifier, QStringLiteral("'"));
        EXPECT_EQ(dialog.m_strDelimiter, QStringLiteral("##"));
        EXPECT_EQ(dialog.m_bColumnNames, 0);
    }
    // "##" was not in the list, so it goes to the front and the older entries move back one place
    // in their old order.
    EXPECT_EQ(GetProfileString(kSection, QStringLiteral("DelimiterList")),
              QStringLiteral("<##/><,/><\t/><|/><;/><~/><aaa/><bbbb/><ZZZZZ/>"));
    // The starting values differ from those expected, so a step that never ran would fail the
    // checks.
    int qualifier = -1;
    QString delimiter;
    bool names = true;
    ExportScript answers({[&](const ui::ModalRequest& request)
                          {
                              CExportDialogEx* dialog = DialogOf(request);
                              qualifier = dialog->QualifierBox()->currentIndex();
                              delimiter = dialog->DelimiterBox()->currentText();
                              names = dialog->ColumnNamesBox()->isChecked();
                              return IDCANCEL;
                          }});
    // A second object, so the members of the first cannot supply the values; they come back by way
    // of the profile.
    CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 1, TRUE);
    dialog.DoModal();
    EXPECT_EQ(qualifier, 1);
    EXPECT_EQ(delimiter, QStringLiteral("##"));
    EXPECT_FALSE(names);
}

TEST_F(ExportDialogTest, HtmlExportKeepsTheDelimitedDefaultsAndNoFieldNames)
{
    // The script leaves the delimited choices alone; they are disabled for this format.
    ExportScript answers({Choose(Path("p.htm"), 2)});
    CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 2, TRUE);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strQualifier, QStringLiteral("\""));
    EXPECT_EQ(dialog.m_strDelimiter, QStringLiteral("|"));
    // A delimited export writes the names by default, so this 0 comes from the HTML format and not
    // from an unticked box.
    EXPECT_EQ(dialog.m_bColumnNames, 0);
    EXPECT_EQ(dialog.m_bOpenHtml, 1);
    // The -1 is what a missing value would give, which keeps "not stored" apart from a stored 0.
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("OpenHTML"), -1), 1);
}

TEST_F(ExportDialogTest, SpreadsheetChoiceFollowsTheQualifierAndTheInstalledProgram)
{
    // Back quote: the box is disabled and its stored value left alone.
    WriteProfileInt(kSection, QStringLiteral("ExportToExcel"), 1);
    {
        bool enabled = true;
        ExportScript answers({Choose(Path("b.csv"), 1,
                                     [&](CExportDialogEx& dialog)
                                     {
                                         // Index 2 is the back quote. The box has to react at
                                         // once, as its state is read on the next line while the
                                         // dialog is still open.
                                         dialog.QualifierBox()->setCurrentIndex(2);
                                         enabled = dialog.ExcelBox()->isEnabled();
                                         // A disabled box can still be unticked from code. The
                                         // stored 1 checked below thus shows that the state of a
                                         // disabled box is not written.
                                         dialog.ExcelBox()->setChecked(false);
                                     })});
        CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 1, TRUE);
        dialog.m_bExcelAvailable = 1;
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_FALSE(enabled);
        EXPECT_EQ(dialog.m_strQualifier, QStringLiteral("`"));
        // The member is 0 for this export although the profile still says 1, so the wish returns
        // once the box can be used again.
        EXPECT_EQ(dialog.m_bExportToExcel, 0);
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("ExportToExcel"), -1), 1);
    }
    // No spreadsheet program: never enabled, never written.
    WriteProfileString(kSection, QStringLiteral("ExportToExcel"), std::nullopt);
    bool enabled = true;
    ExportScript answers(
        {Choose(Path("n.csv"), 1,
                [&](CExportDialogEx& dialog) { enabled = dialog.ExcelBox()->isEnabled(); })});
    CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 1, TRUE);
    dialog.m_bExcelAvailable = 0;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(enabled);
    // The value was removed above, so getting the -1 back shows that accepting the dialog did not
    // write it.
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("ExportToExcel"), -1), -1);
}

TEST_F(ExportDialogTest, ExistingFileAndWorkbookAreNamedInOneQuestionAndNoKeepsThem)
{
    // The workbook's name is the whole text file name with ".xls" added, so "both.csv" goes with
    // "both.csv.xls". Both must exist for the question to name two files.
    const QString csv = Path("both.csv");
    for (const QString& path : {csv, csv + QStringLiteral(".xls")})
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A known content, by which the test can tell later whether either file was touched.
        file.write("old");
    }
    // The qualifier is set first because the back quote would disable the spreadsheet box. Index 0
    // is the double quote.
    auto excelOn = [](CExportDialogEx& dialog)
    {
        dialog.QualifierBox()->setCurrentIndex(0);
        dialog.ExcelBox()->setChecked(true);
    };
    // OK in the dialog, No to the question, then Cancel in the dialog that No brings back.
    ExportScript answers({Choose(csv, 1, excelOn), Answer(IDNO), Answer(IDCANCEL)});
    CExportDialogEx dialog(kFilter, QStringLiteral("x"), nullptr, 1, TRUE);
    dialog.m_bExcelAvailable = 1;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(answers.requests.size(), 3U);
    // One question serves for both files, each quoted on its own line, so a single No keeps the
    // two.
    EXPECT_EQ(answers.requests[1].text,
              QStringLiteral("'") + csv + QStringLiteral("'\n'") + csv +
                  QStringLiteral(".xls'\nThese files already exist. Replace existing files?"));
    EXPECT_EQ(answers.requests[2].kind, QStringLiteral("CExportDialogEx"));
    for (const QString& path : {csv, csv + QStringLiteral(".xls")})
    {
        // Compares the content, not just the presence: opening a file for writing would already
        // have emptied it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("old"));
    }

    // Yes accepts; the files stay until the export replaces them.
    ExportScript yes({Choose(csv, 1, excelOn), Answer(IDYES)});
    // The first script is still alive here. The later one has taken over the answers and, being
    // destroyed first, hands them back in the right order.
    CExportDialogEx again(kFilter, QStringLiteral("x"), nullptr, 1, TRUE);
    again.m_bExcelAvailable = 1;
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(again.m_bExportToExcel, 1);
    EXPECT_TRUE(QFile::exists(csv));
}
} // namespace
