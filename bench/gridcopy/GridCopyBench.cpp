// Grid copy benchmark: a results grid of 1,000,000 x 10 cells (--rows,
// --cols) of the kinds real tables hold (text, integers, decimals,
// timestamps, booleans, a binary column, NULLs), Select All from the grid's
// menu, then each copy command as the user gives it: Ctrl+C on the focused
// grid, the menu's Copy, Copy Column Name(s) and Data, Copy Column Name(s)
// and Copy in HTML Format. Each prints its time and the event loop's p99 and
// max (a 5 ms probe timer on the window's thread) beside the goals, p99 <
// 50 ms and max < 500 ms, with the window thread's own part of the
// lateness; the clipboard's size and whether it matches the floor; the
// process's memory before and after.
//
// Beside them: the floor, the same text built from the same cells, read
// from the grid a column slice at a time, in a plain loop on one thread
// (and the same for the HTML table); the clipboard hand-over alone (the
// finished text and the finished HTML container set on the clipboard); and
// File > Print Preview of the grid at --preview-rows rows (default
// 20,000; 0 leaves it out), which lays out every page before it shows.
// On an X server, other programs paste (a Qt program, and xclip asking for
// UTF8_STRING, text/plain, STRING and text/html) while the probe watches,
// after the copies and after Qt's own setText of the same text.
//
// Usage: bench_gridcopy [--rows N] [--cols N] [--preview-rows N]
#include "bench/GridWindowBench.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Print.h"
#include "results/ExportDialogEx.h"
#include "results/ExportOptions.h"
#include "results/GridClipboard.h"
#include "results/HtmlTableWriter.h"
#include "tests/support/KeyPress.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <tuple>

namespace
{
constexpr long kBinaryCol = 7;

// The cell texts of a realistic table: the grid shows NULL as an empty
// text, and a binary value's bytes as their text where they are UTF-8
// without a zero byte, else as the placeholder.
QString Cell(long row, long col)
{
    const std::uint64_t mixed = std::uint64_t(row) * 2654435761u + std::uint64_t(col) * 40503u;
    switch ((col - 1) % 10 + 1)
    {
    case 1:
        return QString::number(row);
    case 2:
        return QStringLiteral("customer %1").arg(row);
    case 3:
        return QString::number(row % 1000);
    case 4:
        return QString::number(double(row) * 1234.5678901234, 'f', 10);
    case 5:
        return QDateTime::fromSecsSinceEpoch(1704067200 + row, Qt::UTC)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case 6:
        return row % 13 == 0 ? QString() : QString::number(row % 2);
    case 7:
        return row % 11 == 0   ? QStringLiteral("<Binary/Raw>")
               : row % 17 == 0 ? QStringLiteral("\u00ff\u00fe")
                               : QString::number(mixed % 0xFFFFFFFFFFull, 16).toUpper();
    case 8:
        return row % 5 == 0 ? QString() : QStringLiteral("Gr\u00fc\u00dfe %1").arg(row % 1000);
    case 9:
        return QString::number(double(row % 10000) / 7.0, 'f', 10);
    default:
        return row % 7 == 0 ? QString()
                            : QDateTime::fromSecsSinceEpoch(1717243200 + row * 60, Qt::UTC)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
}

// Closes every modal window as soon as it shows (the binary note, the print
// preview), counting them.
class ModalCloser
{
public:
    ModalCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this]
                         {
                             if (QWidget* modal = QApplication::activeModalWidget())
                             {
                                 ++m_nClosed;
                                 modal->close();
                             }
                         });
        m_timer.start(20);
    }
    int Closed() const { return m_nClosed; }

private:
    QTimer m_timer;
    int m_nClosed = 0;
};

// What a copy writes for a cell of the binary column.
QString BinaryText(const QString& shown)
{
    if (shown.isEmpty())
        return shown;
    if (shown == u"<Binary/Raw>" || shown.contains(QChar::ReplacementCharacter))
        return QStringLiteral("<Binary/Raw>");
    return QStringLiteral("0x") + QString::fromLatin1(shown.toUtf8().toHex().toUpper());
}

// The floor: Select All's text (data mode) built in a plain loop from the
// grid's cells, read a column slice at a time; with bHtml the HTML table.
QString FloorText(const CMSHFlexGridCtrl& control, long rows, long cols, bool bHtml)
{
    QString text;
    if (bHtml)
    {
        text = QStringLiteral("<TABLE BORDER=1>\r\n<TR>\r\n");
        for (long col = 1; col <= cols; ++col)
            text += QStringLiteral("<TH align=\"left\">") +
                    EscapeHtmlCell(control.GetTextMatrix(0, col)) + QStringLiteral("</TH>\r\n");
        text += QStringLiteral("</TR>\r\n");
    }
    constexpr long kSlice = 65536;
    std::vector<std::vector<QString>> slices(std::size_t(cols + 1));
    for (long first = 1; first <= rows; first += kSlice)
    {
        const long last = std::min(first + kSlice - 1, rows);
        for (long col = 1; col <= cols; ++col)
            slices[std::size_t(col)] = control.GetColTexts(col, first, last);
        for (long row = first; row <= last; ++row)
        {
            if (bHtml)
                text += QLatin1String("<TR>\r\n");
            for (long col = 1; col <= cols; ++col)
            {
                const QString& shown = slices[std::size_t(col)][std::size_t(row - first)];
                const QString cell = col == kBinaryCol ? BinaryText(shown) : shown;
                if (bHtml)
                {
                    text += QLatin1String("<TD valign=\"top\">") + EscapeHtmlCell(cell) +
                            QLatin1String("</TD>\r\n");
                    continue;
                }
                text += cell;
                if (col < cols)
                    text += QLatin1Char('\t');
            }
            if (bHtml)
                text += QLatin1String("</TR>\r\n");
            else if (row < rows)
                text += QLatin1String("\r\n");
        }
    }
    if (bHtml)
        text += QLatin1String("</TABLE>");
    return text;
}

double Seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// What a copy is compared with: the floor's text by its size and digest,
// so the floor's own text need not stay in memory.
struct Expected
{
    qsizetype size = -1;
    QByteArray digest;

    static Expected Of(const QString& text)
    {
        return Expected{
            text.size(),
            QCryptographicHash::hash(
                QByteArrayView(reinterpret_cast<const char*>(text.constData()), text.size() * 2),
                QCryptographicHash::Sha256)};
    }
    bool operator==(const Expected& other) const = default;
};

// One copy command, probed, with the clipboard's size and its match to the
// floor text; memory before, after, and after the clipboard is cleared.
void ProbeCopy(const char* name, const std::function<void()>& command, const Expected& expected,
               bool bHtml, double floor)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QApplication::processEvents();
    const double before = bench::ResidentMb();
    const double seconds = bench::Probed(name, command);
    const double after = bench::ResidentMb();
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const QString text = data ? data->text() : QString();
        std::printf("  clipboard %.1f M characters%s; %s / floor: %.2f\n",
                    double(text.size()) / 1e6,
                    expected.size < 0                ? ""
                    : Expected::Of(text) == expected ? ", the same as the floor's"
                                                     : ", NOT the floor's text",
                    bHtml ? "HTML copy" : "copy", floor > 0 ? seconds / floor : 0.0);
    }
    QGuiApplication::clipboard()->clear();
    QApplication::processEvents();
    std::printf("  memory: %.0f MB before, %.0f MB after (the clipboard holding the copy), %.0f MB "
                "once the clipboard is cleared; peak %.0f MB\n",
                before, after, bench::ResidentMb(), bench::PeakMb());
}
} // namespace

// Another program's paste, on an X server: a process of this bench that
// reads the clipboard's text (or with html its HTML) and prints its size.
int Paste(int argc, char** argv, bool bHtml)
{
    QGuiApplication app(argc, argv);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const qsizetype size = !data ? -1 : bHtml ? data->html().size() : data->text().size();
    std::printf("%lld\n", static_cast<long long>(size));
    return 0;
}

// The other programs that paste, on an X server: a shell started while this
// process is still small, which on each line it reads runs one reader of
// the clipboard and prints what that got: "qt text" or "qt html" (this
// bench started again, reading as a Qt program does; characters), or
// "xclip TARGET" (xclip asking for that target; bytes). Starting each reader
// from here would fork this process, grid and all, on the window's thread,
// and count the fork's time against the hand-over.
class Pasters
{
public:
    Pasters()
    {
        if (QGuiApplication::platformName() != u"xcb")
            return;
        m_bXclip = !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
        m_shell.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("while read -r kind arg; do case $kind in "
                                      "qt) \"$0\" --paste-$arg ;; "
                                      "xclip) xclip -o -selection clipboard -t \"$arg\" | wc -c ;; "
                                      "esac; done"),
                       QCoreApplication::applicationFilePath()});
        m_shell.waitForStarted();
    }
    ~Pasters()
    {
        m_shell.closeWriteChannel();
        m_shell.waitForFinished();
    }

    bool Ready() const { return m_shell.state() == QProcess::Running; }
    bool HasXclip() const { return m_bXclip; }

    // Runs one reader while the probe watches this program's event loop,
    // which hands the data over; prints what the reader got.
    void Probe(const char* name, const QString& request, const char* unit)
    {
        if (!Ready())
            return;
        QByteArray answer;
        bench::Probed(name,
                      [&]
                      {
                          m_shell.write((request + u'\n').toUtf8());
                          bench::RunLoopUntil([&] { return m_shell.canReadLine(); }, 600 * 1000);
                          answer = m_shell.readLine().trimmed();
                      });
        std::printf("  the other program got %.1f M %s\n", answer.toDouble() / 1e6, unit);
    }

    // After a copy of text: a Qt program's paste, and xclip asking for the
    // targets other programs ask for (STRING: ISO 8859-1, which Qt's X11
    // plug-in makes from the text on the window's thread at each request).
    void ProbeText(const char* what)
    {
        Probe(qPrintable(QStringLiteral("X11: Qt pastes %1").arg(QLatin1String(what))),
              QStringLiteral("qt text"), "characters");
        if (!m_bXclip)
            return;
        for (const char* target : {"UTF8_STRING", "text/plain", "STRING"})
            Probe(qPrintable(QStringLiteral("X11: xclip %1 %2")
                                 .arg(QLatin1String(target), QLatin1String(what))),
                  QStringLiteral("xclip ") + QLatin1String(target), "bytes");
    }

    // After a copy in HTML format.
    void ProbeHtml(const char* what)
    {
        Probe(qPrintable(QStringLiteral("X11: Qt pastes HTML %1").arg(QLatin1String(what))),
              QStringLiteral("qt html"), "characters");
        if (m_bXclip)
            Probe(qPrintable(QStringLiteral("X11: xclip text/html %1").arg(QLatin1String(what))),
                  QStringLiteral("xclip text/html"), "bytes");
    }

private:
    QProcess m_shell;
    bool m_bXclip = false;
};

int main(int argc, char** argv)
{
    if (argc == 2 &&
        (qstrcmp(argv[1], "--paste-text") == 0 || qstrcmp(argv[1], "--paste-html") == 0))
        return Paste(argc, argv, qstrcmp(argv[1], "--paste-html") == 0);
    QTemporaryDir settings;
    bench::UseSettingsFolder(settings.path());
    QApplication app(argc, argv);
    Pasters pasters;
    long rows = 1000000;
    long cols = 10;
    long previewRows = 20000;
    QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == u"--preview-rows")
        {
            previewRows = arguments[i + 1].toLong();
            arguments.remove(i, 2);
            break;
        }
    if (!bench::ReadGridSize(arguments, "bench_gridcopy [--preview-rows N]", rows, cols))
        return 2;
    ModalCloser closer;
    std::printf("bench_gridcopy: %ld rows x %ld columns\n", rows, cols);
    {
        bench::QueryWindowHost host;
        bench::GridWindow grid(host, rows, cols, &Cell);
        // The binary note each copy shows is answered at once, and counted.
        int nNotes = 0;
        ui::SetModalAnswerer(
            [&nNotes](const ui::ModalRequest& request)
            {
                nNotes += request.text.contains(QStringLiteral("<Binary/Raw>")) ? 1 : 0;
                return 1; // IDOK
            });
        GridColumnKinds kinds;
        kinds.binaries.insert(int(kBinaryCol));
        grid.Grid()->Facts().SetColumnKinds(kinds);
        std::printf("memory filled: %.0f MB, peak %.0f MB\n", bench::ResidentMb(), bench::PeakMb());

        QString floorText;
        const double floor =
            Seconds([&] { floorText = FloorText(*grid.Control(), rows, cols, false); });
        std::printf("%-28s %8.3f s  (%.1f M characters)\n", "floor: text in a loop", floor,
                    double(floorText.size()) / 1e6);
        QString floorHtml;
        const double floorHtmlSeconds =
            Seconds([&] { floorHtml = FloorText(*grid.Control(), rows, cols, true); });
        std::printf("%-28s %8.3f s  (%.1f M characters)\n", "floor: HTML table in a loop",
                    floorHtmlSeconds, double(floorHtml.size()) / 1e6);

        // The clipboard hand-over alone, of the finished text and container.
        QByteArray container = BuildClipboardHtml(floorHtml.toUtf8());
        bench::Probed("clipboard: set the text",
                      [&] { QGuiApplication::clipboard()->setText(floorText); });
        // The floor of the paste: Qt's own text on the clipboard.
        pasters.ProbeText("(setText)");
        bench::Probed("clipboard: set the HTML",
                      [&]
                      {
                          auto* data = new QMimeData;
                          data->setData(ClipboardHtmlFormat(), container);
                          data->setHtml(floorHtml);
                          data->setText(floorHtml);
                          QGuiApplication::clipboard()->setMimeData(data);
                      });
        QGuiApplication::clipboard()->clear();
        container = QByteArray();
        QString namesLine;
        for (long col = 1; col <= cols; ++col)
            namesLine +=
                (col > 1 ? QStringLiteral("\t") : QString()) + QStringLiteral("c%1").arg(col);
        const Expected expectedText = Expected::Of(floorText);
        const Expected expectedNamesAndData =
            Expected::Of(namesLine + QStringLiteral("\r\n") + floorText);
        const Expected expectedHtml = Expected::Of(floorHtml);
        floorText = QString();
        floorHtml = QString();
        QApplication::processEvents();

        if (!grid.Choose(ID_EDIT_SELECT_ALL))
        {
            std::fprintf(stderr, "Select All is not offered\n");
            return 1;
        }
        QTableView* view = grid.Control()->View();
        view->setFocus();
        QApplication::processEvents();

        ProbeCopy(
            "Ctrl+C on the grid",
            [&] { testsupport::PressKey(view, Qt::Key_C, Qt::ControlModifier); }, expectedText,
            false, floor);
        testsupport::PressKey(view, Qt::Key_C, Qt::ControlModifier);
        pasters.ProbeText("(Ctrl+C)");
        ProbeCopy(
            "menu: Copy", [&] { grid.Choose(ID_EDIT_COPY); }, expectedText, false, floor);
        ProbeCopy(
            "menu: Names and Data", [&] { grid.Choose(ID_COPY_COLUMN_NAMES_AND_DATA); },
            expectedNamesAndData, false, floor);
        ProbeCopy(
            "menu: Column Name(s)", [&] { grid.Choose(ID_COPY_COLUMN_NAMES); }, Expected(), false,
            floor);
        ProbeCopy(
            "menu: Copy in HTML Format", [&] { grid.Choose(ID_COPY_HTML); }, expectedHtml, true,
            floorHtmlSeconds);
        grid.Choose(ID_COPY_HTML);
        pasters.ProbeHtml("(HTML copy)");
        QGuiApplication::clipboard()->clear();
        // Save Selection As of the whole grid, in each format, the dialog
        // answered with a file of a temporary folder.
        QTemporaryDir exports;
        for (const auto& [format, nFormat, nID] :
             {std::tuple{"delimited text", int(ExportFormatDelimitedText),
                         UINT(ID_SAVE_SELECTION_AS)},
              std::tuple{"HTML", int(ExportFormatHtml), UINT(ID_SAVE_SELECTION_AS_HTML)}})
        {
            const QString path = exports.filePath(QStringLiteral("grid%1").arg(nFormat));
            ui::SetModalAnswerer(
                [&, nFormat = nFormat](const ui::ModalRequest& request)
                {
                    auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog);
                    if (!dialog)
                    {
                        nNotes += request.text.contains(QStringLiteral("<Binary/Raw>")) ? 1 : 0;
                        return 1; // IDOK
                    }
                    dialog->selectNameFilter(dialog->nameFilters().value(nFormat - 1));
                    emit dialog->filterSelected(dialog->selectedNameFilter());
                    dialog->selectFile(path);
                    dialog->OpenHtmlBox()->setChecked(false);
                    dialog->ExcelBox()->setChecked(false);
                    return 1;
                });
            const double before = bench::ResidentMb();
            const QString name = QStringLiteral("Save Selection As, %1").arg(format);
            bench::Probed(qPrintable(name), [&] { grid.Choose(nID); });
            qint64 nBytes = 0;
            for (const QFileInfo& file : QDir(exports.path()).entryInfoList(QDir::Files))
            {
                nBytes += file.size();
                QFile::remove(file.filePath());
            }
            std::printf("  file %.1f MB; memory %.0f MB before, %.0f MB after, peak %.0f MB\n",
                        double(nBytes) / 1e6, before, bench::ResidentMb(), bench::PeakMb());
        }
        std::printf("notes of binary values not held: %d (one a copy expected but for the names)\n",
                    nNotes);
    }
    if (previewRows > 0)
    {
        // File > Print Preview, into a PDF printer; the preview is closed as
        // soon as it shows.
        QTemporaryDir folder;
        ui::SetPrintToFile(folder.filePath(QStringLiteral("preview.pdf")));
        bench::QueryWindowHost host;
        bench::GridWindow grid(host, previewRows, cols, &Cell);
        // The preview itself shows, and is closed as soon as it does.
        ui::SetModalAnswerer({});
        const double before = bench::ResidentMb();
        const int closedBefore = closer.Closed();
        const QString name = QStringLiteral("Print Preview, %1 rows").arg(previewRows);
        // Chooses command nID from the File menu with the grid's pane
        // active; false when it is missing or greyed.
        const auto chooseFromFileMenu = [&](UINT nID)
        {
            grid.Window()->SetActivePane(grid.Pane());
            QMenu* file = host.Frame()->GetFrameMenu(QStringLiteral("&File"));
            QAction* item = file ? testsupport::FindCommandItem(file, nID) : nullptr;
            if (!item)
                return false;
            host.Frame()->Commands().UpdateMenu(file);
            if (!item->isEnabled())
                return false;
            item->trigger();
            return true;
        };
        bool bOffered = false;
        bench::Probed(qPrintable(name),
                      [&] { bOffered = chooseFromFileMenu(ID_FILE_PRINT_PREVIEW); });
        std::printf("  preview shown and closed: %s\n", !bOffered ? "NOT OFFERED"
                                                        : closer.Closed() > closedBefore ? "yes"
                                                                                         : "NO");
        std::printf("  memory: %.0f MB before, %.0f MB after the preview closed, peak %.0f MB\n",
                    before, bench::ResidentMb(), bench::PeakMb());

        // File > Print into the PDF file, its dialog answered with OK.
        ui::SetModalAnswerer([](const ui::ModalRequest&) { return 1; }); // IDOK
        const double beforePrint = bench::ResidentMb();
        const QString printName = QStringLiteral("Print to a file, %1 rows").arg(previewRows);
        bench::Probed(qPrintable(printName), [&] { bOffered = chooseFromFileMenu(ID_FILE_PRINT); });
        std::printf("  %s; file %.1f MB; memory %.0f MB before, %.0f MB after, peak %.0f MB\n",
                    bOffered ? "printed" : "NOT OFFERED",
                    double(QFileInfo(folder.filePath(QStringLiteral("preview.pdf"))).size()) / 1e6,
                    beforePrint, bench::ResidentMb(), bench::PeakMb());
    }
    return 0;
}
