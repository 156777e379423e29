// Printing of the object explorer: every line the tree shows, painted page
// by page from the tree's items (icon and text at their depth), in rows of
// whole lines and, when the tree is wider than a page, in columns of page
// width; each page carries the window's title and a footer.
#include "explorer/SchemaView.h"

#include "common/CommandIds.h"
#include "common/PrinterCheck.h"
#include "explorer/ExplorerHost.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QPainter>
#include <QPrinter>
#include <QTreeWidgetItem>

#include <algorithm>
#include <exception>
#include <vector>

namespace
{
// Status text that PrintTree and PreviewTree show while they work and clear at their end.
const QString kPleaseWait = QStringLiteral("Please wait...");

// One line of the tree as printed.
struct TreeLine
{
    // In screen pixels: the item's depth times the tree's indentation.
    int nIndent = 0;
    QIcon icon;
    QString text;
};

// Prints in two stages. OnBeginPrinting turns the shown items into m_lines and lays them out as
// one tall picture in screen pixels; OnPrint then paints, for each page, the band of that picture
// which belongs to it. After the first stage the tree's items are not read again.
class CTreePrintJob : public CPrintJob
{
public:
    // bExtraPixel: the window measures one pixel more (its screen has more
    // than 96 pixels per inch), so the selected item's frame counts 4
    // pixels past its text instead of 3.
    CTreePrintJob(const QTreeWidget& tree, QString title, bool bExtraPixel)
        : m_tree(tree), m_strTitle(std::move(title)), m_nSelectedExtra(bExtraPixel ? 4 : 3)
    {
    }

    // Measures with the tree's own font, because the layout is in screen pixels; OnPrint scales
    // the result to the printer. The page count must be set here, since OnPrint passes it to Band
    // and to the footer.
    void OnBeginPrinting(QPainter& painter, CPrintInfo& info) override
    {
        (void)painter;
        const QFont treeFont = m_tree.font();
        m_textFont = ui::PrintTextFont(treeFont);
        m_titleFont = ui::PrintTitleFont(treeFont);

        const QFontMetrics metrics(treeFont);
        // Without a valid icon size 16 is used. The height serves as the width too, as OnPrint
        // paints the icons in a square.
        m_nIconSize = m_tree.iconSize().isValid() ? m_tree.iconSize().height() : 16;
        // The taller of text and icon decides, with 2 pixels to spare: a 15 pixel font beside a 16
        // pixel icon gives max(17, 18) = 18.
        int nLineHeight = std::max(metrics.height() + 2, m_nIconSize + 2);
        // Starts at 1 so that a tree without items still has a picture width above zero.
        int nWidth = 1;
        // Every item shown, in display order.
        for (QTreeWidgetItem* item = m_tree.topLevelItemCount() ? m_tree.topLevelItem(0) : nullptr;
             item; item = m_tree.itemBelow(item))
        {
            // A top-level item has depth 0 and so no indent; with an indentation of 20 a
            // grandchild of it starts at 40. Children of collapsed items never get here, as
            // itemBelow passes over them.
            int nDepth = 0;
            for (const QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
                ++nDepth;
            TreeLine line{nDepth * m_tree.indentation(), item->icon(0), item->text(0)};
            // The right edge of the line, with 4 pixels between icon and text. Indent 40, icon 16
            // and a text of 50 give 110; a selected item ends at 113 or 114.
            const int nRight = line.nIndent + m_nIconSize + 4 +
                               metrics.horizontalAdvance(line.text) +
                               (item->isSelected() ? m_nSelectedExtra : 0);
            nWidth = std::max(nWidth, nRight);
            // Only the first item's row on screen is measured, and it can only raise the height.
            // The test needs m_lines still empty, so it must stay ahead of the push_back.
            if (m_lines.empty())
                nLineHeight = std::max(nLineHeight, m_tree.visualItemRect(item).height());
            m_lines.push_back(std::move(line));
        }
        info.m_nMaxPage =
            m_picture.Layout(nWidth, int(m_lines.size()), nLineHeight, metrics.averageCharWidth(),
                             ui::PrintableRectInScreenPixels(*info.m_pPrinter));
    }

    void OnPrint(QPainter& painter, CPrintInfo& info) override
    {
        // After this scaling one painter unit is one screen pixel, so the sizes measured in
        // OnBeginPrinting hold unchanged.
        const double scale = ui::ScreenToPrinterScale(*info.m_pPrinter);
        painter.scale(scale, scale);
        // Drawn in page coordinates, so it must come before the translation and the clip to the
        // band, which would move it or cut it off.
        ui::DrawPictureHeaderFooter(painter, ui::PrintableRectInScreenPixels(*info.m_pPrinter),
                                    m_picture, m_strTitle, m_titleFont, m_textFont, info.m_nCurPage,
                                    info.m_nMaxPage);
        // The band is in picture coordinates, and the translation puts its corner at the picture's
        // origin on the page. With the origin at (50, 60) and a band from (0, 900), the painter
        // moves by (50, -840), so picture row 900 lands at 60.
        const QRect band = m_picture.Band(info.m_nCurPage, info.m_nMaxPage);
        painter.translate(m_picture.Origin() - band.topLeft());
        // Set after the translation, as the band is in picture coordinates. It cuts a line that
        // runs on into the next column of pages.
        painter.setClipRect(band);
        painter.setFont(m_textFont);
        painter.setPen(Qt::black);
        const int nLine = m_picture.m_nLineHeight;
        const int nFirst = band.top() / nLine;
        const int nLast = std::min<int>(int(m_lines.size()) - 1, band.bottom() / nLine);
        for (int i = nFirst; i <= nLast; ++i)
        {
            const TreeLine& line = m_lines[std::size_t(i)];
            const int y = i * nLine;
            if (!line.icon.isNull())
                line.icon.paint(&painter, QRect(line.nIndent, y + (nLine - m_nIconSize) / 2,
                                                m_nIconSize, m_nIconSize));
            // The icon's room is kept even when the item has none, so texts of one depth stay
            // aligned.
            const int x = line.nIndent + m_nIconSize + 4;
            painter.drawText(QRect(x, y, m_picture.m_nImageWidth - x, nLine),
                             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, line.text);
        }
    }

private:
    // Held by reference: the tree must outlive the job.
    const QTreeWidget& m_tree;
    QString m_strTitle;
    int m_nSelectedExtra = 3;
    QFont m_titleFont;
    QFont m_textFont;
    int m_nIconSize = 16;
    // In display order; a line's index times the line height is its top in the picture.
    std::vector<TreeLine> m_lines;
    CPrintPicture m_picture;
};
} // namespace

// The number passed on is the mode ExpandAllBeforePrint tells apart: 0 prints direct, 1 prints, 2
// previews.
void CSchemaView::RegisterPrintCommands()
{
    ON_COMMAND(ID_FILE_PRINT, [this] { ExpandAllBeforePrint(1); });
    ON_COMMAND(ID_FILE_PRINT_DIRECT, [this] { ExpandAllBeforePrint(0); });
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, [this] { ExpandAllBeforePrint(2); });
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, &CSchemaView::OnUpdateFilePrint);
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_DIRECT, &CSchemaView::OnUpdateFilePrint);
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_PREVIEW, &CSchemaView::OnUpdateFilePrintPreview);
}

// Refuses only when m_bExpandAll is set and the window runs as well; either one alone leaves
// printing enabled, and so does a missing host.
void CSchemaView::OnUpdateFilePrint(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!(m_bExpandAll && m_pHost && m_pHost->IsRunning()));
}

// Enabled as printing is, and checked while PreviewTree holds m_bPreviewing set.
void CSchemaView::OnUpdateFilePrintPreview(CCmdUI* pCmdUI)
{
    OnUpdateFilePrint(pCmdUI);
    pCmdUI->SetCheck(m_bPreviewing);
}

// Every print command comes through here. The checks run from cheap to costly, and each of them
// can end the command before a print job is made.
void CSchemaView::ExpandAllBeforePrint(int nMode)
{
    if (m_pHost)
    {
        CWaitCursor wait;
        m_pHost->RestoreWindow();
        QString refusal;
        if (!m_pHost->CheckResources(refusal))
        {
            AfxMessageBox(refusal, MB_ICONERROR);
            return;
        }
    }
    // Comes before the expansion, which may load the whole tree for nothing if there is no
    // printer.
    if (!CheckPrinterInstalled())
        return;
    // The tests run left to right: with the setting off, which is the default, nothing is expanded
    // or asked. The question comes only when ExpandAll fails, and Yes prints the tree as far as it
    // was opened.
    if (GetProfileInt(QStringLiteral("Options\\Object Explorer"), QStringLiteral("Expand All"),
                      0) &&
        !ExpandAll() &&
        AfxMessageBox(QStringLiteral("An error has occurred. Do you wish to continue with ") +
                          QStringLiteral("the requested operation?"),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (nMode == 0)
    {
        // The flag is up only for this call; PrintTree copies it into the job's info, and a later
        // print from mode 1 must find it cleared.
        m_bPrintDirect = 1;
        PrintTree();
        m_bPrintDirect = 0;
    }
    else if (nMode == 1)
        PrintTree();
    else
        PreviewTree();
}

namespace
{
// The window's title up to its first " - ".
QString TreePrintTitle(const CWnd& view)
{
    // A view outside an MDI child frame, or a frame without an active document, prints with an
    // empty title.
    const auto* frame = dynamic_cast<const CMDIChildWnd*>(view.GetParentFrame());
    const CDocument* document = frame ? frame->GetActiveDocument() : nullptr;
    if (!document)
        return QString();
    const QString title = document->GetTitle();
    // "Query1 - Server - Base" becomes "Query1"; a title without the separator is kept whole.
    const qsizetype nDash = title.indexOf(QStringLiteral(" - "));
    return nDash >= 0 ? title.left(nDash) : title;
}
} // namespace

// Errors end here as message boxes and do not reach the caller, so ExpandAllBeforePrint gets to
// clear m_bPrintDirect.
void CSchemaView::PrintTree()
{
    CWaitCursor wait;
    SetStatusText(kPleaseWait);
    try
    {
        CTreePrintJob job(*this, TreePrintTitle(*this),
                          m_pHost && m_pHost->GetExplorerFacts().bMeasureExtraChar);
        CPrintInfo info;
        info.m_bDirect = m_bPrintDirect != 0;
        info.m_showStatus = [this](const QString& text) { SetStatusText(text); };
        // A print that returns false without an error text ends silently.
        if (!ui::DoPrint(job, info, this) && !info.m_strError.isEmpty())
            AfxMessageBox(info.m_strError, MB_ICONERROR);
    }
    catch (const std::exception& e)
    {
        // An exception with an empty text gets the general message; a long one is cut to 520
        // characters.
        AfxMessageBox(*e.what() ? QString::fromLocal8Bit(e.what()).left(520)
                                : QStringLiteral("An unknown error has occurred."),
                      MB_ICONERROR);
    }
    catch (...)
    {
        AfxMessageBox(QStringLiteral("An unknown error has occurred."), MB_ICONERROR);
    }
    // Reached after success and after either handler, so the wait text does not stay behind.
    SetStatusText(QString());
}

// Like PrintTree, but the view and the host are both told that a preview is on.
void CSchemaView::PreviewTree()
{
    CWaitCursor wait;
    SetStatusText(kPleaseWait);
    // Set before the try and cleared after it. As the handler swallows everything, a failed
    // preview still reaches both resets; otherwise the menu item would stay checked.
    m_bPreviewing = 1;
    if (m_pHost)
        m_pHost->SetPreviewMode(true);
    try
    {
        CTreePrintJob job(*this, TreePrintTitle(*this),
                          m_pHost && m_pHost->GetExplorerFacts().bMeasureExtraChar);
        CPrintInfo info;
        info.m_showStatus = [this](const QString& text) { SetStatusText(text); };
        ui::DoPrintPreview(job, info, this);
    }
    catch (...) // a preview that failed has shown nothing; the tree is untouched
    {
    }
    if (m_pHost)
        m_pHost->SetPreviewMode(false);
    m_bPreviewing = 0;
    SetStatusText(QString());
}
