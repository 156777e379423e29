// A query window that comes to the front asks whether to reload its SQL file
// when another program changed the file since it was loaded: once per
// change, with the modified-text question when the editor has unsaved
// changes. Windows are brought to the front as a click on them does.
// Against the SQLite data source of an ODBC fixture.
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/QueryWindowHost.h"

#include <QFile>
#include <QTemporaryDir>

namespace
{
using testsupport::SettleEvents;

struct Step
{
    const char* fileText;  // written to the file first; null keeps the file
    bool bEditFirst;       // the user types into the editor first
    int nAnswer;           // IDYES or IDNO to a question
    const char* question;  // the question expected ('%s' for the path), or null
    const char* editorEnd; // what the editor's text ends with afterwards
};

const char* const kAskReload =
    "'%s'\nThis file has been modified outside of this window. Do you want to reload it?";
const char* const kAskReloadLosing =
    "'%s'\nThis file has been modified outside of this window. Do you want to reload it and "
    "lose the changes made in this window?";

class FileChangedOutsideTest : public testsupport::QueryWindowHost
{
protected:
    FileChangedOutsideTest() : QueryWindowHost({QSize(1200, 800), true}) {}

    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    static bool Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }

    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvFileCheck"), {}};
};
} // namespace

TEST_F(FileChangedOutsideTest, AFileChangedOnDiskIsAskedAboutOncePerChange)
{
    const Step steps[] = {
        // Unchanged: nothing is asked.
        {nullptr, false, IDYES, nullptr, "SELECT 1"},
        // Changed, answered No: the editor keeps its text, and the same
        // change is not asked about again.
        {"SELECT 22", false, IDNO, kAskReload, "SELECT 1"},
        {nullptr, false, IDYES, nullptr, "SELECT 1"},
        // Changed again, answered Yes: the file's text is loaded, once.
        {"SELECT 333", false, IDYES, kAskReload, "SELECT 333"},
        {nullptr, false, IDYES, nullptr, "SELECT 333"},
        // Unsaved changes in the editor: the question says they are lost.
        {"SELECT 4444", true, IDNO, kAskReloadLosing, "typed"},
        {"SELECT 55555", true, IDYES, kAskReloadLosing, "SELECT 55555"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("query.sql"));
    ASSERT_TRUE(Write(path, "SELECT 1"));

    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvFileCheck"));
    ASSERT_NE(window, nullptr);
    CQryView* editor = WindowStateOf(*window).m_pQryView;
    ASSERT_NE(editor, nullptr);
    COrvaneDoc* doc = editor->GetDocument();
    ASSERT_NE(doc, nullptr);
    // As File > Open leaves it: the text loaded and the path recorded.
    ASSERT_TRUE(COrvaneDoc::LoadFile(path, doc, TRUE));
    doc->SetPathName(path, FALSE);
    CChildFrame* other = OpenWindowConnectingTo(QStringLiteral("DSN=OvFileCheck"));
    ASSERT_NE(other, nullptr);
    SettleEvents();

    int nStep = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(nStep++);
        if (step.fileText)
        {
            // The size changes with each text, whatever the clock's grain.
            ASSERT_TRUE(Write(path, step.fileText));
        }
        if (step.bEditFirst)
        {
            editor->setPlainText(QStringLiteral("typed"));
            doc->SetModifiedFlag(TRUE);
        }
        other->MDIActivate();
        SettleEvents();
        testsupport::ScopedModalScript answers({step.nAnswer});
        window->MDIActivate();
        SettleEvents();
        if (step.question)
        {
            ASSERT_EQ(answers.Requests().size(), 1u);
            EXPECT_EQ(answers.Requests()[0].text.toStdString(),
                      QString::fromLatin1(step.question).replace(QStringLiteral("%s"), path)
                          .toStdString());
            EXPECT_EQ(answers.Requests()[0].type & 0xFFu, unsigned(MB_YESNO | MB_ICONQUESTION));
        }
        else
            EXPECT_TRUE(answers.Requests().empty());
        EXPECT_TRUE(editor->toPlainText().endsWith(QLatin1String(step.editorEnd)))
            << editor->toPlainText().toStdString();
        EXPECT_TRUE(window->isEnabled());
    }
}
