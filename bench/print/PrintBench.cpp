// File > Print Preview and File > Print of a results grid and of long
// scripts: see README.md.
#include "bench/GridWindowBench.h"
#include "common/CommandIds.h"
#include "editor/QryView.h"
#include "platform/ui/Document.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Print.h"
#include "platform/ui/PrintPreview.h"
#include "tests/support/MenuText.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

namespace
{
QString Cell(long row, long col)
{
    switch (col % 4)
    {
    case 0:
        return QString::number(row * 7 + col);
    case 1:
        return QStringLiteral("name %1").arg(row);
    case 2:
        return QString::number(double(row) / 7.0, 'f', 6);
    default:
        return QStringLiteral("2026-12-%1 10:%2:00").arg(1 + row % 28).arg(row % 60);
    }
}

// Chooses command nID from the File menu with pane the window's active
// pane; false when the item is missing or greyed.
bool ChooseFromFileMenu(CMainFrame& frame, CChildFrame& window, CView* pane, UINT nID)
{
    window.SetActivePane(pane);
    QMenu* file = frame.GetFrameMenu(QStringLiteral("&File"));
    QAction* item = file ? testsupport::FindCommandItem(file, nID) : nullptr;
    if (!item)
        return false;
    frame.Commands().UpdateMenu(file);
    if (!item->isEnabled())
        return false;
    item->trigger();
    return true;
}

QAction* PreviewButton(QDialog& preview, const char* text)
{
    for (QAction* action : preview.findChildren<QAction*>())
        if (action->text() == QLatin1String(text))
            return action;
    return nullptr;
}

// Drives the preview as a user does, from the event loop while it shows:
// waits for its first page on screen, goes to the next page kNextPages
// times, then to the last page, and closes it; prints each step's time.
class PreviewDriver
{
public:
    static constexpr int kNextPages = 5;

    PreviewDriver()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
    }
    void Start()
    {
        m_clock.start();
        m_bShown = false;
        m_timer.start(10);
    }
    void Stop() { m_timer.stop(); }
    bool Shown() const { return m_bShown; }
    int Pages() const { return m_nPages; }
    double OpenMs() const { return m_openMs; }
    double NextMaxMs() const { return m_nextMaxMs; }
    double LastMs() const { return m_lastMs; }

private:
    void Step()
    {
        auto* preview = dynamic_cast<ui::CPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible() || preview->PicturesKept() == 0)
            return;
        m_timer.stop();
        m_bShown = true;
        m_nPages = preview->PageCount();
        m_openMs = double(m_clock.nsecsElapsed()) / 1e6;
        m_nextMaxMs = 0;
        for (int n = 0; n < kNextPages; ++n)
            m_nextMaxMs = std::max(m_nextMaxMs, Timed(*preview, "Next page"));
        m_lastMs = Timed(*preview, "Last page");
        if (QAction* close = PreviewButton(*preview, "Close"))
            close->trigger();
    }
    // A button pressed and the view painted again.
    static double Timed(ui::CPrintPreviewDialog& preview, const char* text)
    {
        QElapsedTimer clock;
        clock.start();
        if (QAction* button = PreviewButton(preview, text))
            button->trigger();
        QApplication::processEvents();
        return double(clock.nsecsElapsed()) / 1e6;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_bShown = false;
    int m_nPages = 0;
    double m_openMs = 0;
    double m_nextMaxMs = 0;
    double m_lastMs = 0;
};

// File > Print Preview of pane, driven to its end.
void MeasurePreview(bench::QueryWindowHost& host, CChildFrame& window, CView* pane,
                    const QString& name)
{
    ui::SetModalAnswerer({}); // the preview shows for real
    PreviewDriver driver;
    const double before = bench::ResidentMb();
    bool bOffered = false;
    driver.Start();
    bench::Probed(
        qPrintable(name),
        [&] { bOffered = ChooseFromFileMenu(*host.Frame(), window, pane, ID_FILE_PRINT_PREVIEW); });
    driver.Stop();
    std::printf("  %s; %d pages; first page on screen %.1f ms, next page max %.1f ms, last page "
                "%.1f ms\n",
                !bOffered        ? "NOT OFFERED"
                : driver.Shown() ? "shown and closed"
                                 : "NOT SHOWN",
                driver.Pages(), driver.OpenMs(), driver.NextMaxMs(), driver.LastMs());
    std::printf("  memory: %.0f MB before, %.0f MB after it closed, peak %.0f MB\n", before,
                bench::ResidentMb(), bench::PeakMb());
}

void MeasureGrid(long rows, long cols)
{
    std::printf("--- %ld rows x %ld columns\n", rows, cols);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("grid.pdf"));
    ui::SetPrintToFile(pdf);
    bench::QueryWindowHost host;
    bench::GridWindow grid(host, rows, cols, &Cell);
    grid.Pane()->m_bSizeColsToFit = 0; // the print alone, not a sizing before it
    std::printf("memory filled: %.0f MB\n", bench::ResidentMb());

    // Twice: memory after the second shows whether a preview leaves any
    // behind for each time it is opened.
    for (const char* time : {"", " again"})
        MeasurePreview(host, *grid.Window(), grid.Pane(),
                       QStringLiteral("Print Preview%1, %2 rows").arg(time).arg(rows));

    // File > Print into the PDF file, its dialog answered with OK.
    ui::SetModalAnswerer([](const ui::ModalRequest&) { return 1; }); // IDOK
    double before = bench::ResidentMb();
    bool bOffered = false;
    bench::Probed(qPrintable(QStringLiteral("Print to PDF, %1 rows").arg(rows)),
                  [&] {
                      bOffered = ChooseFromFileMenu(*host.Frame(), *grid.Window(), grid.Pane(),
                                                    ID_FILE_PRINT);
                  });
    std::printf("  %s; file %.1f MB; memory %.0f MB before, %.0f MB after, peak %.0f MB\n",
                bOffered ? "printed" : "NOT OFFERED", double(QFileInfo(pdf).size()) / 1e6, before,
                bench::ResidentMb(), bench::PeakMb());

    // The same print stopped with Esc once it is under way.
    QFile::remove(pdf);
    QElapsedTimer sinceEsc;
    QTimer esc;
    QObject::connect(&esc, &QTimer::timeout,
                     [&]
                     {
                         if (sinceEsc.isValid())
                             return;
                         const QString status = host.Frame()->m_wndStatusBar.GetPaneText(0);
                         if (!status.startsWith(QStringLiteral("Printing page ")))
                             return;
                         sinceEsc.start();
                         QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                         QApplication::sendEvent(grid.Control()->View(), &press);
                     });
    esc.start(100);
    before = bench::ResidentMb();
    bench::Probed(
        qPrintable(QStringLiteral("Print stopped by Esc, %1 rows").arg(rows)),
        [&] { ChooseFromFileMenu(*host.Frame(), *grid.Window(), grid.Pane(), ID_FILE_PRINT); });
    esc.stop();
    const double stopMs = sinceEsc.isValid() ? double(sinceEsc.nsecsElapsed()) / 1e6 : -1;
    std::printf("  Esc %s; stopped %.1f ms after it (goal < 500); file left: %s; memory %.0f MB "
                "before, %.0f MB after\n",
                sinceEsc.isValid() ? "pressed" : "NOT PRESSED (done before)", stopMs,
                QFileInfo::exists(pdf) ? "YES" : "no", before, bench::ResidentMb());
    ui::SetPrintToFile(QString());
}

// Peak memory from now on: the kernel's high-water mark set back to what
// the process holds now.
void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void MeasureScript(double megabytes)
{
    std::printf("--- a script of %.0f MB\n", megabytes);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("script.pdf"));
    ui::SetPrintToFile(pdf);
    bench::QueryWindowHost host;
    CChildFrame* window = host.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    QApplication::processEvents();
    CQryView* editor = WindowStateOf(*window).m_pQryView;
    QString text;
    const QString line = QStringLiteral("select id, name, total from orders where id = %1;\n");
    for (long n = 0; text.size() < megabytes * 1e6; ++n)
        text += line.arg(n);
    editor->setPlainText(text);
    QApplication::processEvents();
    std::printf("memory with the script: %.0f MB; %d lines\n", bench::ResidentMb(),
                editor->document()->blockCount());

    // The floor: the same text in a bare document, its pages counted by
    // the document's own layout on the printer, all at once.
    {
        QPrinter& printer = ui::ApplicationPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const qreal side = ui::TwipsToDevicePixels(printer, 720);
        const qreal top = ui::TwipsToDevicePixels(printer, 1080);
        const QRectF paper = ui::PaperRectInDevicePixels(printer);
        ResetPeak();
        const double before = bench::ResidentMb();
        QTextDocument bare;
        bare.setDefaultFont(editor->document()->defaultFont());
        bare.setDefaultTextOption(editor->document()->defaultTextOption());
        bare.setPlainText(text);
        const double filled = bench::ResidentMb();
        QElapsedTimer clock;
        clock.start();
        bare.documentLayout()->setPaintDevice(&printer);
        bare.setPageSize(QSizeF(paper.width() - 2 * side, paper.height() - 2 * top));
        const int pages = bare.pageCount();
        std::printf("%-28s %8.3f s  (its thread stopped all that time); %d pages; memory +%.0f MB "
                    "for the text, +%.0f MB laid out, peak +%.0f MB\n",
                    "floor: QTextDocument pages", double(clock.nsecsElapsed()) / 1e9, pages,
                    filled - before, bench::ResidentMb() - filled, bench::PeakMb() - before);
    }
    text.clear();
    text.squeeze();
#ifdef __GLIBC__
    malloc_trim(0);
#endif

    ResetPeak();
    MeasurePreview(host, *window, editor, QStringLiteral("Print Preview, script"));

    // File > Print into the PDF file, its dialog answered with OK.
    ui::SetModalAnswerer([](const ui::ModalRequest&) { return 1; }); // IDOK
    ResetPeak();
    double before = bench::ResidentMb();
    bool bOffered = false;
    bench::Probed(
        "Print to PDF, script",
        [&] { bOffered = ChooseFromFileMenu(*host.Frame(), *window, editor, ID_FILE_PRINT); });
    std::printf("  %s; file %.1f MB; memory %.0f MB before, %.0f MB after, peak %.0f MB\n",
                bOffered ? "printed" : "NOT OFFERED", double(QFileInfo(pdf).size()) / 1e6, before,
                bench::ResidentMb(), bench::PeakMb());

    // The same print stopped with Esc once the status bar shows it under
    // way (its pages being laid out or printed).
    QFile::remove(pdf);
    QElapsedTimer sinceEsc;
    QTimer esc;
    QObject::connect(&esc, &QTimer::timeout,
                     [&]
                     {
                         if (sinceEsc.isValid())
                             return;
                         const QString status = host.Frame()->m_wndStatusBar.GetPaneText(0);
                         if (!status.startsWith(QStringLiteral("Preparing page ")) &&
                             !status.startsWith(QStringLiteral("Printing page ")))
                             return;
                         sinceEsc.start();
                         QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                         QApplication::sendEvent(editor, &press);
                     });
    esc.start(100);
    before = bench::ResidentMb();
    bench::Probed("Print stopped by Esc, script",
                  [&] { ChooseFromFileMenu(*host.Frame(), *window, editor, ID_FILE_PRINT); });
    esc.stop();
    const double stopMs = sinceEsc.isValid() ? double(sinceEsc.nsecsElapsed()) / 1e6 : -1;
    std::printf("  Esc %s; stopped %.1f ms after it (goal < 500); file left: %s; memory %.0f MB "
                "before, %.0f MB after\n",
                sinceEsc.isValid() ? "pressed" : "NOT PRESSED (no progress shown)", stopMs,
                QFileInfo::exists(pdf) ? "YES" : "no", before, bench::ResidentMb());
    ui::SetModalAnswerer({});
    editor->document()->setModified(false);
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
    ui::SetPrintToFile(QString());
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    bench::UseSettingsFolder(settings.path());
    QApplication app(argc, argv);
    std::vector<long> sizes{20000, 100000, 1000000};
    long cols = 10;
    std::vector<double> scriptSizes{1, 10, 50};
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
    {
        if (arguments[i] == u"--rows" && i + 1 < arguments.size())
        {
            sizes.clear();
            for (const QString& size : arguments[++i].split(QLatin1Char(',')))
                sizes.push_back(size.toLong());
        }
        else if (arguments[i] == u"--cols" && i + 1 < arguments.size())
            cols = arguments[++i].toLong();
        else if (arguments[i] == u"--script-mb" && i + 1 < arguments.size())
        {
            scriptSizes.clear();
            for (const QString& size : arguments[++i].split(QLatin1Char(',')))
                scriptSizes.push_back(size.toDouble());
        }
        else
        {
            std::fprintf(
                stderr, "usage: bench_print [--rows N[,N...]] [--cols N] [--script-mb N[,N...]]\n");
            return 2;
        }
    }
    std::printf("bench_print (goal for every command: event loop p99 < 50 ms, max < 500 ms)\n");
    for (const long rows : sizes)
        if (rows > 0)
            MeasureGrid(rows, cols);
    for (const double megabytes : scriptSizes)
        if (megabytes > 0)
            MeasureScript(megabytes);
    return 0;
}
