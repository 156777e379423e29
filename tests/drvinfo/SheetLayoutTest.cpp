// How the "ODBC Driver Information" sheet looks as the user pages through
// it: it opens at the size its largest page needs and keeps that size, no
// page is cut, every tab is in sight without scroll arrows, and no label
// shows its '&' (each label's key reaches the control beside it).
#include "drvinfo/DriverInfoPages.h"
#include "drvinfo/MyPropertySheet.h"
#include "tests/drvinfo/FakeInfoSource.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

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

TEST(DriverInfoSheetLayout, SheetKeepsItsSizeWhileThePagesShowWholeWithEveryTabInSight)
{
    FakeInfoSource source;
    source.texts[SQL_DBMS_NAME] = QStringLiteral("Fake DBMS");
    source.texts[SQL_DRIVER_NAME] = QStringLiteral("fakedrv.so");
    CMyPropertySheet sheet;
    sheet.m_pDatabase = &source;
    AddDriverInfoPages(sheet, &source, {});
    sheet.show();
    QApplication::processEvents();

    QTabWidget* tabs = sheet.Tabs();
    ASSERT_EQ(tabs->count(), 8);
    const QSize opened = sheet.size();
    for (int i = 0; i < tabs->count(); ++i)
    {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = tabs->widget(i);
        EXPECT_EQ(sheet.size(), opened) << "the sheet grew while the user paged";
        const QSize needed = page->minimumSizeHint();
        EXPECT_GE(page->width(), needed.width());
        EXPECT_GE(page->height(), needed.height());
        const QRect tab = tabs->tabBar()->tabRect(i);
        EXPECT_GE(tab.left(), 0);
        EXPECT_LE(tab.right(), tabs->tabBar()->width()) << "the tab is behind the scroll arrows";
        for (const QLabel* label : page->findChildren<QLabel*>())
            EXPECT_FALSE(ShowsItsAmpersand(label)) << label->text().toStdString();
    }
}

} // namespace
