// The print preview: the pages of a print job on screen, painted only when
// shown. The job lays its pages out once, for the application's printer,
// when the preview opens; each page shown is then painted into a picture
// the size it has on screen, and a few such pictures are kept so that
// paging back and forth stays quick. Nothing goes to the printer until the
// user chooses Print, which closes the preview and prints the job as
// File > Print does.
//
// Controls: first, previous, next and last page (also Page Up, Page Down,
// Ctrl+Home and Ctrl+End on the pages' view), the page number to go to, zoom in and out (also
// Ctrl+Plus and Ctrl+Minus), fit width, fit page, one page or two facing
// pages, Print and Close. UI thread only.
#pragma once

#include <QDialog>
#include <QImage>
#include <QKeySequence>

#include <list>
#include <utility>
#include <vector>

class CPrintJob;
struct CPrintInfo;
class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;

namespace ui
{

class CPrintPreviewDialog : public QDialog
{
public:
    // The job's pages as laid out for printer; OnBeginPrinting runs here,
    // the rest of the laying out in slices (FinishBeginPrinting), and
    // OnEndPrinting when the dialog goes.
    CPrintPreviewDialog(CPrintJob& job, CPrintInfo& info, QPrinter& printer, QWidget* pParent);
    ~CPrintPreviewDialog() override;
    CPrintPreviewDialog(const CPrintPreviewDialog&) = delete;
    CPrintPreviewDialog& operator=(const CPrintPreviewDialog&) = delete;

    int PageCount() const { return m_nPages; }
    // The user stopped the laying out of the pages: there is nothing to show.
    bool Stopped() const { return m_bStopped; }
    // The page shown first (the left one of two), from 1.
    int CurrentPage() const { return m_nPage; }
    // Pages shown side by side: 1 or 2.
    int PagesShown() const { return m_bFacing ? 2 : 1; }
    // 1 shows the paper at its own size on screen.
    double Zoom() const { return m_zoom; }
    // The user chose Print: the caller prints once the dialog has closed.
    bool PrintChosen() const { return m_bPrintChosen; }
    // How many pictures of pages are kept now.
    int PicturesKept() const { return int(m_pictures.size()); }
    // The picture of page nPage as shown at the present zoom, painted now
    // when not kept.
    QImage PagePicture(int nPage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PageArea;
    friend class PageArea;

    enum class Fit
    {
        None,
        Width,
        Page,
    };

    void GoToPage(int nPage);
    void SetZoom(double zoom);
    void ApplyFit();
    void UpdateControls();
    QSize PaperSizeOnScreen() const;

    struct Picture
    {
        int nPage = 0;
        QImage image;
    };

    CPrintJob& m_job;
    CPrintInfo& m_info;
    QPrinter& m_printer;
    int m_nPages = 1;
    int m_nPage = 1;
    bool m_bFacing = false;
    double m_zoom = 1;
    Fit m_fit = Fit::Width;
    bool m_bPrintChosen = false;
    bool m_bStopped = false;
    std::list<Picture> m_pictures; // the most recently shown first
    // The view's keys and the buttons they press.
    std::vector<std::pair<QKeySequence, QAction*>> m_keys;

    QScrollArea* m_pScroll = nullptr;
    PageArea* m_pArea = nullptr;
    QSpinBox* m_pPageBox = nullptr;
    QLabel* m_pPageCount = nullptr;
    QAction* m_pFirst = nullptr;
    QAction* m_pPrevious = nullptr;
    QAction* m_pNext = nullptr;
    QAction* m_pLast = nullptr;
    QAction* m_pZoomIn = nullptr;
    QAction* m_pZoomOut = nullptr;
    QAction* m_pFitWidth = nullptr;
    QAction* m_pFitPage = nullptr;
    QAction* m_pSingle = nullptr;
    QAction* m_pFacing = nullptr;
};

} // namespace ui
