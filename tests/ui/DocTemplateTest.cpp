/*
 * Opens a document through CMultiDocTemplate with factories that can each be told to fail, and
 * checks that the result is a linked document, frame and view, or nothing at all. The document
 * factory's objects count themselves in a shared Outcome, the frames are counted as subwindows of
 * a QMdiArea, and Settle carries out pending deletions before the counts are read. The successful
 * case then closes the frame and expects the document to go with it.
 */
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTextEdit>

#include <stdexcept>

namespace
{
struct Outcome
{
    int documentsAlive = 0;
};

class CTestDoc : public CDocument
{
public:
    CTestDoc(Outcome& outcome, BOOL bNewOk) : m_outcome(outcome), m_bNewOk(bNewOk)
    {
        ++m_outcome.documentsAlive;
    }
    ~CTestDoc() override { --m_outcome.documentsAlive; }
    // A refusal short-circuits, so the base class's OnNewDocument is not run at all for that row.
    BOOL OnNewDocument() override { return m_bNewOk && CDocument::OnNewDocument(); }

private:
    Outcome& m_outcome;
    BOOL m_bNewOk;
};

class CTestView : public QTextEdit, public CView
{
public:
    explicit CTestView(QWidget* parent) : QTextEdit(parent), CView(this) {}
};

// Objects given to deleteLater wait for an event loop, and none runs here, so their deletions are
// sent by hand. One deletion may post another, hence several passes.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

TEST(DocTemplate, OpenDocumentFileMakesDocumentFrameAndViewOrLeavesNothing)
{
    struct Case
    {
        const char* name;
        BOOL bNewOk;
        bool frameThrows;
        bool viewFails;
        bool made;
    } cases[] = {
        {"all steps succeed", TRUE, false, false, true},
        {"new document refused", FALSE, false, false, false},
        {"frame constructor throws", TRUE, true, false, false},
        {"view cannot be made", TRUE, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QMdiArea area;
        Outcome outcome;
        CMultiDocTemplate docTemplate(
            129, [&] { return std::make_unique<CTestDoc>(outcome, c.bNewOk); },
            [&]() -> CMDIChildWnd*
            {
                // Nothing in the test catches this, so the row passes only if OpenDocumentFile
                // turns the exception into a null result.
                if (c.frameThrows)
                    throw std::runtime_error("no frame");
                return new CMDIChildWnd();
            },
            [&](QWidget* parent, CCreateContext*) -> QWidget*
            { return c.viewFails ? nullptr : new CTestView(parent); });
        docTemplate.SetMDIClient(&area);

        CDocument* pDoc = docTemplate.OpenDocumentFile(QString(), TRUE);
        Settle();
        EXPECT_EQ(pDoc != nullptr, c.made);
        EXPECT_EQ(outcome.documentsAlive, c.made ? 1 : 0);
        EXPECT_EQ(area.subWindowList().size(), c.made ? 1 : 0);
        EXPECT_EQ(docTemplate.GetDocuments().size(), c.made ? 1u : 0u);
        // A failed row has no document, and the checks below dereference pDoc.
        if (!c.made)
            continue;
        ASSERT_EQ(pDoc->GetViews().size(), 1u);
        auto* frame = dynamic_cast<CMDIChildWnd*>(pDoc->GetViews().front()->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetActiveView(), pDoc->GetViews().front());
        EXPECT_EQ(frame->GetActiveDocument(), pDoc);

        // Closing the frame takes its document with it.
        frame->SendMessage(WM_CLOSE);
        Settle();
        EXPECT_EQ(outcome.documentsAlive, 0);
        EXPECT_TRUE(docTemplate.GetDocuments().empty());
        EXPECT_TRUE(area.subWindowList().isEmpty());
    }
}
