// Paste of a text another program holds on the X clipboard (xclip), into
// the editor of a query window by Ctrl+V, until the editor holds the whole
// text; beside it, in the same run: xclip reading the same clipboard to
// /dev/null, and a bare QPlainTextEdit's paste() (Qt alone). For the two
// pastes a 5 ms timer on the window's thread measures how late the event
// loop answers (p50, p99, max); for the program the resident memory is
// read before, at its peak (the kernel's high-water mark, reset before the
// paste) and after.
//
// Needs an X display (QT_QPA_PLATFORM=xcb) and xclip:
//   QT_QPA_PLATFORM=xcb tests/scripts/display-lane build/bench/bench_paste [--mb N]
#include "bench/GridWindowBench.h"
#include "editor/QryView.h"
#include "platform/ui/Document.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextDocument>

#include <cstdio>

namespace
{
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Lines of SQL-like text, about megabytes MB of UTF-8.
QString MakeText(int megabytes)
{
    QString text;
    text.reserve(qsizetype(megabytes) << 20);
    for (long i = 0; text.size() < (qsizetype(megabytes) << 20); ++i)
        text +=
            QStringLiteral("INSERT INTO t VALUES (%1, 'row %1 Grüße', %2);\n").arg(i).arg(i * 7);
    return text;
}

void PrintRow(const char* what, double ms, const bench::LoopProbe* probe, double before = 0,
              double peak = 0, double after = 0)
{
    if (!probe)
    {
        std::printf("%-34s %9.0f\n", what, ms);
        return;
    }
    std::printf("%-34s %9.0f %7.1f %7.1f %8.1f %7.1f %7.1f", what, ms, probe->P50(), probe->P99(),
                probe->Max(), probe->OwnP99(), probe->OwnMax());
    if (before > 0)
        std::printf("  %7.0f %7.0f %7.0f", before, peak, after);
    std::printf("\n");
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    int megabytes = 20;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--mb" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            megabytes = args[++i].toInt();
        else
        {
            std::fprintf(stderr, "usage: bench_paste [--mb N]\n");
            return 2;
        }
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
    {
        std::fprintf(stderr, "bench_paste needs an X display (QT_QPA_PLATFORM=xcb)\n");
        return 2;
    }
    const QString text = MakeText(megabytes);
    const QString path = folder.filePath(QStringLiteral("paste.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return 1;
    file.close();

    // xclip holds the clipboard, in the foreground (-quiet) so that it ends
    // with this run.
    QProcess owner;
    owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-i"), path});
    owner.waitForStarted();
    bench::RunLoopUntil([] { return false; }, 300);

    std::printf("text %lld characters (%d MB of UTF-8), platform %s\n",
                static_cast<long long>(text.size()), megabytes,
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-34s %9s %7s %7s %8s %7s %7s  %7s %7s %7s\n", "", "ms", "p50", "p99", "max",
                "own p99", "own max", "MB bef", "peak", "after");

    {
        QProcess reader;
        reader.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        reader.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                               QStringLiteral("clipboard")});
        reader.waitForFinished(60000);
        PrintRow("floor: xclip -o", bench::Milliseconds(clock), nullptr);
    }
    {
        QPlainTextEdit bare;
        bare.resize(900, 500);
        bare.show();
        bench::RunLoopUntil([] { return false; }, 300);
        bench::LoopProbe probe;
        probe.Start();
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(0, &bare, [&] { bare.paste(); });
        const bool bDone = bench::RunLoopUntil(
            [&] { return bare.document()->characterCount() - 1 >= text.size() - 1; }, 300000);
        probe.Stop();
        PrintRow(bDone ? "floor: QPlainTextEdit::paste" : "floor: QPlainTextEdit (gave up)",
                 bench::Milliseconds(clock), &probe);
    }
    {
        bench::QueryWindowHost host;
        CChildFrame* window =
            host.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        CQryView* editor = window ? WindowStateOf(*window).m_pQryView : nullptr;
        if (!editor)
            return 1;
        editor->setFocus();
        bench::RunLoopUntil([] { return false; }, 300);
        const double before = bench::ResidentMb();
        ResetPeak();
        bench::LoopProbe probe;
        // The transfer: from Ctrl+V until the editor's text first changes.
        bench::LoopProbe transfer;
        double transferMs = -1;
        QElapsedTimer clock;
        QObject::connect(editor->document(), &QTextDocument::contentsChange, editor,
                         [&]
                         {
                             if (transferMs < 0)
                             {
                                 transferMs = bench::Milliseconds(clock);
                                 transfer.Stop();
                             }
                         });
        probe.Start();
        transfer.Start();
        clock.start();
        QTimer::singleShot(0, editor,
                           [&] { testsupport::PressKey(editor, Qt::Key_V, Qt::ControlModifier); });
        const bool bDone = bench::RunLoopUntil(
            [&] {
                return editor->document()->characterCount() - 1 >= text.size() - 1 &&
                       !editor->isReadOnly();
            },
            300000);
        probe.Stop();
        const double ms = bench::Milliseconds(clock);
        const bool bSame = editor->toPlainText() == text;
        PrintRow("  of it, until the text is in hand", transferMs, &transfer);
        PrintRow(bDone ? "query window editor, Ctrl+V" : "query window editor (gave up)", ms,
                 &probe, before, bench::PeakMb(), bench::ResidentMb());
        std::printf("%-34s   the editor holds the whole text: %s\n", "", bSame ? "yes" : "NO");
        editor->document()->setModified(false);
        window->GetActiveDocument()->SetModifiedFlag(FALSE);
    }
    owner.kill();
    owner.waitForFinished();
    std::printf("goal: max < 500 ms and p99 < 50 ms\n");
    return 0;
}
