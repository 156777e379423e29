// View Contents benchmark: a query in a connected window (SQLite through
// ODBC) returns one row whose value is one line of N MB (words and blanks,
// no line end; or, with --short-lines, a line a word); the cell is shown
// with Grid > View Contents, and while the dialog is up a user's steps run
// one every 10 ms: the text gets the focus, twenty Page Downs, Ctrl+End,
// Word wrap on, twenty Page Ups, Ctrl+Home, Word wrap off, the dialog
// resized, the focus to the Close button and back, and Close once the whole
// value is in the text. A 5 ms timer measures how late the event loop
// answers over the whole of it (p50, p99, max), and resident memory is read
// before the command, at the dialog's end and after it.
//
// Then, the whole value in, a user pages through it: Ctrl+Home and sixty
// Page Downs in the unwrapped text, one every 20 ms, measured on their own
// by a second probe ("Page Down through the value"). The floor runs first in
// the same run, as a program of its own: the same bytes in lines of one
// word (--short-lines), the same steps.
//
// --copy instead copies the cell as a user does: Ctrl+A, then Ctrl+C, on
// the focused grid; the probe runs until the copy is on the clipboard, and
// the clipboard is checked to hold the whole value.
//
// Usage: bench_viewcontents [--mb N] [--short-lines] [--copy] [--no-floor]
#include "bench/QueryWindowBench.h"
#include "editor/QryView.h"
#include "results/ContentsText.h"
#include "results/GridViewContentsDlg.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>

#include <cstdio>
#include <functional>
#include <vector>

namespace
{

QByteArray LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / 1e6 : -1;
}

void SendKey(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* widget = QApplication::focusWidget();
    if (!widget)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    int megabytes = 10;
    // --short-lines: one word a line (ten characters with its line end).
    bool bShortLines = false;
    bool bCopy = false;
    bool bFloor = true;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--mb" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            megabytes = args[++i].toInt();
        else if (args[i] == u"--short-lines")
            bShortLines = true;
        else if (args[i] == u"--copy")
            bCopy = true;
        else if (args[i] == u"--no-floor")
            bFloor = false;
        else
        {
            std::fprintf(stderr, "usage: bench_viewcontents [--mb N] [--short-lines] [--copy] "
                                 "[--no-floor]\n");
            return 2;
        }
    }
    std::printf("load average %s\n", LoadAverage().constData());
    if (bFloor && !bShortLines && !bCopy)
    {
        // The floor first, in a process of its own: the same bytes in short
        // lines, the same steps.
        QProcess floor;
        floor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        floor.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--mb"), QString::number(megabytes),
                     QStringLiteral("--short-lines")});
        floor.waitForFinished(-1);
        for (const QByteArray& line : floor.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                std::printf("floor: %s\n", line.constData());
        std::fflush(stdout);
    }

    const QString database = folder.filePath(QStringLiteral("empty.db"));
    const QString odbcIni = folder.filePath(QStringLiteral("odbc.ini"));
    QFile ini(odbcIni);
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(QStringLiteral("[BenchContents]\nDriver=SQLite3\nDatabase=%1\n")
                      .arg(database)
                      .toUtf8()) < 0)
        return 1;
    ini.close();
    qputenv("ODBCINI", odbcIni.toUtf8());

    bench::QueryWindowHost host;
    CChildFrame* window = host.OpenConnectedWindow(QStringLiteral("DSN=BenchContents"));
    if (!window || !WindowStateOf(*window).m_pResultView)
    {
        std::fprintf(stderr, "the query window did not connect\n");
        return 1;
    }
    // Ten characters a repeat: "word12345 ".
    const long repeats = static_cast<long>(megabytes) * 100000L;
    WindowStateOf(*window).m_pQryView->setPlainText(
        QStringLiteral("SELECT replace(hex(zeroblob(%1)), '00', %2) AS doc")
            .arg(repeats)
            .arg(bShortLines ? QStringLiteral("'word12345' || char(10)")
                             : QStringLiteral("'word12345 '")));
    window->OnExecuteQuery();
    CResultView* results = WindowStateOf(*window).m_pResultView;
    if (!bench::RunLoopUntil([&] { return !WindowStateOf(*window).m_bRunning; }, 600000) ||
        WindowStateOf(*window).m_gridList.empty())
    {
        std::fprintf(stderr, "the query did not give a grid\n");
        return 1;
    }
    QApplication::processEvents();
    CMSHFlexGrid* grid = results->m_pGrid;
    if (!grid)
    {
        std::fprintf(stderr, "no grid shown\n");
        return 1;
    }
    grid->SetRow(1);
    grid->SetCol();
    QApplication::processEvents();

    if (bCopy)
    {
        QWidget* control = grid->GetControl();
        control->setFocus();
        QApplication::clipboard()->clear();
        QApplication::processEvents();
        const double rssBefore = ResidentMb();
        bench::LoopProbe probe;
        QElapsedTimer clock;
        probe.Start();
        clock.start();
        testsupport::PressKey(control, Qt::Key_A, Qt::ControlModifier);
        testsupport::PressKey(control, Qt::Key_C, Qt::ControlModifier);
        const double totalMs = bench::Milliseconds(clock);
        bench::RunLoopUntil([&] { return bench::Milliseconds(clock) > totalMs + 20; }, 1000);
        probe.Stop();
        const qsizetype copied = QApplication::clipboard()->text().size();
        // The copy may end the row with a line end.
        const bool bWhole = copied >= repeats * 10 && copied <= repeats * 10 + 2;
        const double rssAfter = ResidentMb();
        std::printf("value %ld characters on one line, %lld on the clipboard%s\n", repeats * 10,
                    static_cast<long long>(copied), bWhole ? "" : " (NOT the whole value)");
        std::printf("%-34s %9s %7s %7s %8s %8s %8s\n", "", "total ms", "p50 ms", "p99 ms", "max ms",
                    "own p99", "own max");
        std::printf("%-34s %9.0f %7.1f %7.1f %8.1f %8.1f %8.1f  goal p99 < 50, max < 500\n",
                    "Ctrl+A, Ctrl+C on the grid", totalMs, probe.P50(), probe.P99(), probe.Max(),
                    probe.OwnP99(), probe.OwnMax());
        std::printf("resident MB: before %.0f, after %.0f\n", rssBefore, rssAfter);
        return bWhole ? 0 : 1;
    }

    double rssAtEnd = 0;
    bench::LoopProbe pages;
    std::vector<std::function<void(CGridViewContentsDlg&)>> steps;
    steps.push_back(
        [](CGridViewContentsDlg& dialog)
        {
            dialog.Control(IDC_CONTENTS_PLAIN)->isVisible()
                ? dialog.Control(IDC_CONTENTS_PLAIN)->setFocus()
                : dialog.Control(IDC_CONTENTS_WRAPPED)->setFocus();
        });
    for (int i = 0; i < 20; ++i)
        steps.push_back([](CGridViewContentsDlg&) { SendKey(Qt::Key_PageDown, Qt::NoModifier); });
    steps.push_back([](CGridViewContentsDlg&) { SendKey(Qt::Key_End, Qt::ControlModifier); });
    steps.push_back(
        [](CGridViewContentsDlg& dialog)
        { qobject_cast<QAbstractButton*>(dialog.Control(IDC_CONTENTS_WORD_WRAP))->click(); });
    steps.push_back([](CGridViewContentsDlg& dialog)
                    { dialog.Control(IDC_CONTENTS_WRAPPED)->setFocus(); });
    for (int i = 0; i < 20; ++i)
        steps.push_back([](CGridViewContentsDlg&) { SendKey(Qt::Key_PageUp, Qt::NoModifier); });
    steps.push_back([](CGridViewContentsDlg&) { SendKey(Qt::Key_Home, Qt::ControlModifier); });
    steps.push_back(
        [](CGridViewContentsDlg& dialog)
        { qobject_cast<QAbstractButton*>(dialog.Control(IDC_CONTENTS_WORD_WRAP))->click(); });
    steps.push_back([](CGridViewContentsDlg& dialog) { dialog.resize(800, 500); });
    steps.push_back([](CGridViewContentsDlg& dialog)
                    { dialog.Control(IDC_CONTENTS_NEXT)->setFocus(); });
    steps.push_back([](CGridViewContentsDlg& dialog)
                    { dialog.Control(IDC_CONTENTS_PLAIN)->setFocus(); });

    ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = dynamic_cast<CGridViewContentsDlg*>(request.dialog);
            if (!dialog)
                return 2; // IDCANCEL
            dialog->show();
            QApplication::processEvents();
            std::size_t next = 0;
            bench::RunLoopUntil(
                [&]
                {
                    if (next < steps.size())
                        steps[next++](*dialog);
                    return next >= steps.size();
                },
                1800000);
            // A user closes the dialog once the whole value is there.
            bench::RunLoopUntil([&] { return dialog->VisibleEdit()->IsWhole(); }, 1800000);
            QApplication::processEvents();
            // Paging through it.
            dialog->VisibleEdit()->setFocus();
            SendKey(Qt::Key_Home, Qt::ControlModifier);
            bench::RunLoopUntil([] { return false; }, 200);
            pages.Start();
            for (int i = 0; i < 60; ++i)
            {
                SendKey(Qt::Key_PageDown, Qt::NoModifier);
                bench::RunLoopUntil([] { return false; }, 20);
            }
            pages.Stop();
            rssAtEnd = ResidentMb();
            return 1; // IDOK
        });

    const double rssBefore = ResidentMb();
    bench::LoopProbe probe;
    QElapsedTimer clock;
    probe.Start();
    clock.start();
    results->OnViewContents();
    const double totalMs = bench::Milliseconds(clock);
    bench::RunLoopUntil([&] { return bench::Milliseconds(clock) > totalMs + 20; }, 1000);
    probe.Stop();
    QApplication::processEvents();
    const double rssAfter = ResidentMb();

    std::printf(bShortLines ? "value %ld characters in lines of 9 and a line end\n"
                            : "value %ld characters on one line\n",
                repeats * 10);
    std::printf("%-34s %9s %7s %7s %8s %8s %8s\n", "", "total ms", "p50 ms", "p99 ms", "max ms",
                "own p99", "own max");
    std::printf("%-34s %9.0f %7.1f %7.1f %8.1f %8.1f %8.1f  goal p99 < 50, max < 500\n",
                "View Contents, the steps, Close", totalMs, probe.P50(), probe.P99(), probe.Max(),
                probe.OwnP99(), probe.OwnMax());
    std::printf("%-34s %9s %7.1f %7.1f %8.1f %8.1f %8.1f  goal p99 < 50, max < 500\n",
                "Page Down through the value (60)", "", pages.P50(), pages.P99(), pages.Max(),
                pages.OwnP99(), pages.OwnMax());
    std::printf("resident MB: before %.0f, at the dialog's end %.0f, after %.0f\n", rssBefore,
                rssAtEnd, rssAfter);
    return 0;
}
