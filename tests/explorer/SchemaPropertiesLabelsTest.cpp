// The property pages of a table, opened from the explorer's Properties
// item and paged through: no label shows its '&' ("&Name:"); each label's
// key reaches the control beside it.
#include "explorer/SchemaViewProperties.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/explorer/SchemaPropertiesTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>

using namespace explorertest;

namespace
{

// A label whose text holds a mnemonic ('&' before a character other than
// '&') shows it as an underline only with a buddy; without one the '&' is
// drawn.
bool ShowsItsAmpersand(const QLabel* label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || label->buddy())
        return false;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return true;
        ++i;
    }
    return false;
}

class SchemaPropertiesLabelsTest : public ExplorerWindowTest
{
protected:
    void SetUp() override
    {
        ExplorerWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer(
            "PropsLabels",
            {QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)"),
             QStringLiteral("CREATE TABLE child (id INTEGER PRIMARY KEY, p INTEGER REFERENCES "
                            "parent(id), UNIQUE (p))")}));
        tables = OpenFolder("Tables");
        ASSERT_TRUE(tables);
    }

    void TearDown() override
    {
        if (CSchemaPropertiesSheet* open = FindSchemaPropertiesSheet(frame);
            open && open->isVisible())
            open->OnClose();
        ExplorerWindowTest::TearDown();
    }

    HTREEITEM tables;
};

TEST_F(SchemaPropertiesLabelsTest, NoPageOfATableShowsAnAmpersand)
{
    const HTREEITEM child = FindChild(view, tables, QStringLiteral("child"));
    ASSERT_TRUE(child);
    QAction* properties = MenuItem(child, ID_EXPLORER_PROPERTIES);
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(properties->isEnabled());
    testsupport::ScopedModalScript boxes(std::vector<int>(4, IDOK));
    properties->trigger();
    testsupport::SettleEvents();
    CSchemaPropertiesSheet* sheet = FindSchemaPropertiesSheet(frame);
    ASSERT_NE(sheet, nullptr);
    ASSERT_GE(sheet->GetPageCount(), 4);
    int nLabels = 0;
    for (int i = 0; i < sheet->GetPageCount(); ++i)
    {
        sheet->SetActivePage(i);
        testsupport::SettleEvents();
        CPropertyPage* page = sheet->GetPage(i);
        SCOPED_TRACE(page->GetCaption().toStdString());
        ASSERT_NE(page->GetSafeHwnd(), nullptr);
        for (const QLabel* label : page->GetSafeHwnd()->findChildren<QLabel*>())
        {
            ++nLabels;
            EXPECT_FALSE(ShowsItsAmpersand(label)) << label->text().toStdString();
        }
    }
    EXPECT_GT(nLabels, 0);
}

} // namespace
