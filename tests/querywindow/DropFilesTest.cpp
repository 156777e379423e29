// Files dragged onto a query window's explorer or output pane: each opens in
// a new window with the window's own connection, holding the file's text.
// Against the SQLite data source of an ODBC fixture.
#include "explorer/SchemaView.h"
#include "platform/ui/Modal.h"
#include "results/ResultView.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace
{
using testsupport::SettleEvents;

// Plays a drag and a drop on a connected window's panes and checks what the frame's window list
// gains from it. WriteFiles makes the scripts, DragAndDrop sends the two events to a pane, and the
// tests compare frame->m_queryWindows with its state before the drop. SettleEvents runs between
// the drop and the count, so that work the drop left in the event queue is counted too. File URLs
// must add windows; plain text must be refused and add none.
class DropFilesTest : public closetest::WindowTest
{
protected:
    // Writes one SQL file per text into a folder of its own.
    static QStringList WriteFiles(const QStringList& texts)
    {
        const QString folder = testsupport::MakeTempFolder(QStringLiteral("paneDrops"));
        QStringList files;
        for (int i = 0; i < texts.size(); ++i)
        {
            // Numbered from 1 in the order of the texts, so two texts give drop1.sql and
            // drop2.sql, and files[i] holds texts[i].
            const QString path = QDir(folder).filePath(QStringLiteral("drop%1.sql").arg(i + 1));
            QFile file(path);
            // An empty list tells of a file that could not be opened; the caller compares the
            // sizes before it indexes the list.
            if (!file.open(QIODevice::WriteOnly))
                return {};
            file.write(texts[i].toUtf8());
            files << path;
        }
        return files;
    }

    // Drags data over the pane's viewport, where a drop lands, and drops it
    // when the pane accepted the drag. Answers whether the drag was accepted.
    static bool DragAndDrop(QAbstractScrollArea* pane, const QMimeData& data)
    {
        QWidget* target = pane->viewport();
        const QPoint point = target->rect().center();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A refused drag ends here with no drop sent, as Qt delivers no drop to a widget that did
        // not accept the drag.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
};

TEST_F(DropFilesTest, FilesDroppedOnTheOutputOrExplorerPaneOpenWithTheWindowsConnection)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    struct Case
    {
        const char* pane;
        QAbstractScrollArea* widget;
    };
    const Case cases[] = {{"output", WindowStateOf(*window).m_pResultView},
                          {"explorer", WindowStateOf(*window).m_pSchemaView}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pane);
        ASSERT_NE(c.widget, nullptr);
        const QStringList texts = {QStringLiteral("SELECT 'first' FROM t"),
                                   QStringLiteral("SELECT 'second' FROM t")};
        const QStringList files = WriteFiles(texts);
        ASSERT_EQ(files.size(), texts.size());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])});
        // A copy, taken anew for each pane: the windows opened in the first pass stay in the
        // frame's list, so the second pass has to count from there.
        const auto before = frame->m_queryWindows;

        testsupport::ScopedModalScript noDialog({});
        ASSERT_TRUE(DragAndDrop(c.widget, data));
        SettleEvents();

        ASSERT_EQ(frame->m_queryWindows.size(), before.size() + 2);
        QStringList opened;
        for (CChildFrame* other : frame->m_queryWindows)
        {
            // Skipping the windows of the snapshot leaves the two that the drop opened.
            if (std::find(before.begin(), before.end(), other) != before.end())
                continue;
            EXPECT_EQ(WindowStateOf(*other).m_nConnectionState, 1);
            EXPECT_EQ(WindowStateOf(*other).m_strConnectionString,
                      WindowStateOf(*window).m_strConnectionString);
            opened << WindowStateOf(*other).m_pQryView->toPlainText();
        }
        // The order counts too: the windows must stand in the list in the order of the dropped
        // URLs.
        EXPECT_EQ(opened, texts);
        EXPECT_TRUE(noDialog.Requests().empty());
    }
}

TEST_F(DropFilesTest, DraggedTextIsNotTakenForFiles)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    QMimeData data;
    data.setText(QStringLiteral("SELECT 1"));
    const std::size_t windows = frame->m_queryWindows.size();
    testsupport::ScopedModalScript noDialog({});
    // The casts give both panes one pointer type, which the braced list needs to be deduced.
    for (QAbstractScrollArea* pane :
         {static_cast<QAbstractScrollArea*>(WindowStateOf(*window).m_pResultView),
          static_cast<QAbstractScrollArea*>(WindowStateOf(*window).m_pSchemaView)})
        EXPECT_FALSE(DragAndDrop(pane, data));
    SettleEvents();
    EXPECT_EQ(frame->m_queryWindows.size(), windows);
}
} // namespace
