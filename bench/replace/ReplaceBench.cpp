// Replace All benchmark: a SQL script of N MB (CR LF line ends, some
// non-ASCII text) holding K occurrences of a word, spread evenly, is loaded
// into a shown query window's editor; then, each while a 5 ms timer
// measures how late the event loop answers (p50, p99, max):
//   1. Ctrl+H opens the Replace dialog (the first time, with the word at the
//      caret proposed);
//   2. Replace All replaces every occurrence by a longer word, up to the
//      count message;
//   3. Find Next from the start of the text (F3 in the editor) to the end
//      of the search;
//   4. Undo, pressed until the text is the file's again (once, when
//      Replace All is one undo step), each press when the editor takes
//      input;
//   5. Redo (Ctrl+Shift+Z), pressed the same way until the text is sed's.
// The peer, in the same run on the same file: GNU sed making the same
// replacements (its wall time, the file read and written), and the floor: a
// QString::replace of the decoded text in this process. The editor's text
// after Replace All must equal sed's output, and after Undo the file's
// text. Resident memory is printed before the dialog and after the Undo.
//
// --no-find-next leaves out phase 3 and selects the last occurrence instead,
// as a search that came to its end leaves it.
//
// Usage: bench_replace [--mb N] [--count K] [--no-find-next]
#include "bench/QueryWindowBench.h"
#include "editor/OVFindReplaceDialog.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "editor/SqlFile.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>

#include <cstdio>
#include <functional>

namespace
{

const char* const kLines[] = {
    "SELECT id, name, amount FROM orders WHERE id = 42;\r\n",
    "UPDATE stock SET level = level - 1 WHERE item = 'Grüße aus Köln';\r\n",
    "-- a comment line of the script, without the word\r\n",
    "INSERT INTO log (at, text) VALUES (CURRENT_TIMESTAMP, 'done');\r\n",
};
const char* const kWord = "needle_col";
const char* const kReplacement = "replaced_column_name";

// nBytes of script with nCount lines holding the word, spread evenly.
QByteArray MakeScript(qsizetype nBytes, long nCount)
{
    QByteArray script;
    script.reserve(nBytes + 1000);
    const qsizetype every = std::max<qsizetype>(nBytes / std::max(nCount, 1L), 1);
    qsizetype nextWord = every / 2;
    long placed = 0;
    std::size_t next = 0;
    while (script.size() < nBytes || placed < nCount)
    {
        if (placed < nCount && script.size() >= nextWord)
        {
            script += "SELECT ";
            script += kWord;
            script += " FROM t;\r\n";
            ++placed;
            nextWord += every;
        }
        else
            script += kLines[next++ % std::size(kLines)];
    }
    return script;
}

struct Phase
{
    double totalMs = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    double ownP99 = 0;
    double ownMax = 0;
};

bool MeasurePhase(const std::function<void()>& start, const std::function<bool()>& done,
                  Phase& phase)
{
    bench::LoopProbe probe;
    QElapsedTimer clock;
    probe.Start();
    clock.start();
    start();
    const bool bDone = bench::RunLoopUntil(done, 1800000);
    phase.totalMs = bench::Milliseconds(clock);
    const double seenMs = phase.totalMs + 2 * bench::LoopProbe::kIntervalMs;
    bench::RunLoopUntil([&] { return bench::Milliseconds(clock) > seenMs; }, 1000);
    probe.Stop();
    phase.p50 = probe.P50();
    phase.p99 = probe.P99();
    phase.max = probe.Max();
    phase.ownP99 = probe.OwnP99();
    phase.ownMax = probe.OwnMax();
    return bDone;
}

void PrintPhase(const char* name, const Phase& phase)
{
    std::printf("%-34s %9.0f %7.1f %7.1f %8.1f %8.1f %8.1f  goal p99 < 50, max < 500\n", name,
                phase.totalMs, phase.p50, phase.p99, phase.max, phase.ownP99, phase.ownMax);
}

double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / 1e6 : -1;
}

void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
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
    long count = 1000;
    bool bFindNext = true;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--mb" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            megabytes = args[++i].toInt();
        else if (args[i] == u"--count" && i + 1 < args.size() && args[i + 1].toLong() > 0)
            count = args[++i].toLong();
        else if (args[i] == u"--no-find-next")
            bFindNext = false;
        else
        {
            std::fprintf(stderr, "usage: bench_replace [--mb N] [--count K] [--no-find-next]\n");
            return 2;
        }
    }

    const QString path = folder.filePath(QStringLiteral("script.sql"));
    const QByteArray script = MakeScript(qsizetype(megabytes) * 1000 * 1000, count);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return 1;
    file.close();

    // The peer: sed over the same file.
    const QString sedOut = folder.filePath(QStringLiteral("sed.sql"));
    QElapsedTimer sedClock;
    sedClock.start();
    QProcess sed;
    sed.setStandardOutputFile(sedOut);
    sed.start(
        QStringLiteral("sed"),
        {QStringLiteral("s/%1/%2/g").arg(QLatin1String(kWord), QLatin1String(kReplacement)), path});
    if (!sed.waitForFinished(600000) || sed.exitCode() != 0)
    {
        std::fprintf(stderr, "sed failed\n");
        return 1;
    }
    const double sedMs = bench::Milliseconds(sedClock);

    QString decoded;
    QString expected;
    {
        bool bCrLf = false;
        QString error;
        if (!ReadSqlFile(path, decoded, bCrLf, error) ||
            !ReadSqlFile(sedOut, expected, bCrLf, error))
            return 1;
    }
    QElapsedTimer floorClock;
    floorClock.start();
    QString floorText = decoded;
    floorText.replace(QLatin1String(kWord), QLatin1String(kReplacement));
    const double floorMs = bench::Milliseconds(floorClock);
    if (floorText != expected)
    {
        std::fprintf(stderr, "sed and QString::replace disagree\n");
        return 1;
    }
    floorText.clear();

    bench::QueryWindowHost host;
    CChildFrame* window = host.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    QApplication::processEvents();
    auto* document = window ? dynamic_cast<COrvaneDoc*>(window->GetActiveDocument()) : nullptr;
    if (!document)
    {
        std::fprintf(stderr, "no query window\n");
        return 1;
    }
    CQryView* editor = WindowStateOf(*window).m_pQryView;
    if (!COrvaneDoc::LoadFile(path, document, TRUE) ||
        !bench::RunLoopUntil(
            [&]
            {
                return !document->IsLoading() &&
                       editor->document()->characterCount() - 1 == decoded.size() &&
                       !editor->isReadOnly();
            },
            600000))
    {
        std::fprintf(stderr, "the script did not load\n");
        return 1;
    }
    QApplication::processEvents();

    QStringList answered;
    ui::SetModalAnswerer(
        [&answered](const ui::ModalRequest& request)
        {
            answered << request.text;
            return 1; // IDOK
        });

    editor->setFocus();
    editor->GetRichEditCtrl().SetSel(0, 0);
    const double rssBefore = ResidentMb();

    Phase open;
    MeasurePhase([&] { SendKey(editor, Qt::Key_H, Qt::ControlModifier); },
                 [&] { return GetRichEditFindState().pFindReplaceDlg != nullptr; }, open);
    COVFindReplaceDialog* dialog = GetRichEditFindState().pFindReplaceDlg;
    if (!dialog)
    {
        std::fprintf(stderr, "the Replace dialog did not open\n");
        return 1;
    }
    dialog->FindCombo()->setEditText(QLatin1String(kWord));
    dialog->ReplaceCombo()->setEditText(QLatin1String(kReplacement));

    // Find Next, pressed as fast as the loop comes round, to the end of
    // the search.
    long presses = 0;
    Phase findNext;
    MeasurePhase([] {},
                 [&]
                 {
                     if (!bFindNext)
                         return true;
                     if (!answered.isEmpty())
                         return true;
                     // A search of a long text goes on from the event loop;
                     // the next press waits for its end.
                     if (editor->IsFindRunning())
                         return false;
                     ++presses;
                     dialog->FindNextButton()->click();
                     return !answered.isEmpty();
                 },
                 findNext);
    if (!bFindNext)
    {
        // Where a search to the end leaves it: the last occurrence selected.
        const long last = static_cast<long>(decoded.lastIndexOf(QLatin1String(kWord)));
        editor->GetRichEditCtrl().SetSel(last, last + static_cast<long>(qstrlen(kWord)));
    }
    const QString findMessage = answered.value(0);
    const double rssAfterFind = ResidentMb();
    answered.clear();

    Phase replace;
    MeasurePhase([&] { dialog->ReplaceAllButton()->click(); }, [&] { return !answered.isEmpty(); },
                 replace);
    const QString countMessage = answered.value(0);
    const double rssAfterReplace = ResidentMb();
    const bool bSame = editor->toPlainText() == expected;
    dialog->close();
    QApplication::processEvents();

    // Undo, pressed as fast as the loop comes round, until the text is the
    // file's again.
    Phase undo;
    long undoPresses = 0;
    editor->setFocus();
    MeasurePhase([] {},
                 [&]
                 {
                     if (editor->document()->characterCount() - 1 == decoded.size() &&
                         !editor->isReadOnly())
                         return true;
                     // Pressed again only when the editor takes input.
                     if (editor->isReadOnly())
                         return false;
                     ++undoPresses;
                     SendKey(editor, Qt::Key_Z, Qt::ControlModifier);
                     return editor->document()->characterCount() - 1 == decoded.size() &&
                            !editor->isReadOnly();
                 },
                 undo);
    const bool bUndone = editor->toPlainText() == decoded;
    QApplication::processEvents();
    const double rssAfter = ResidentMb();

    // Redo (Ctrl+Shift+Z), pressed the same way, until the text is sed's.
    Phase redo;
    long redoPresses = 0;
    const auto redone = [&] {
        return editor->document()->characterCount() - 1 == expected.size() && !editor->isReadOnly();
    };
    MeasurePhase([] {},
                 [&]
                 {
                     if (redone())
                         return true;
                     if (editor->isReadOnly())
                         return false;
                     ++redoPresses;
                     SendKey(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                     return redone();
                 },
                 redo);
    const bool bRedone = editor->toPlainText() == expected;

    std::printf("script %.1f MB, %lld characters, %ld occurrences\n",
                static_cast<double>(script.size()) / 1e6, static_cast<long long>(decoded.size()),
                count);
    std::printf("%-34s %9s %7s %7s %8s %8s %8s\n", "", "total ms", "p50 ms", "p99 ms", "max ms",
                "own p99", "own max");
    PrintPhase("Ctrl+H, Replace dialog opens", open);
    PrintPhase("Replace All, to the count", replace);
    PrintPhase("Find Next to the end of the search", findNext);
    PrintPhase("Undo until the file's text", undo);
    PrintPhase("Redo until sed's text", redo);
    std::printf("%-34s %9.0f\n", "peer: sed, same replacements", sedMs);
    std::printf("%-34s %9.0f\n", "floor: QString::replace", floorMs);
    std::printf("count message: %s\n", qPrintable(countMessage));
    std::printf("Find Next presses: %ld, then: %s\n", presses,
                qPrintable(QString(findMessage).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::printf("Undo presses: %ld, Redo presses: %ld\n", undoPresses, redoPresses);
    std::printf("text after Replace All equals sed's: %s; after Undo equals the file: %s; after "
                "Redo equals sed's: %s\n",
                bSame ? "yes" : "NO", bUndone ? "yes" : "NO", bRedone ? "yes" : "NO");
    std::printf(
        "resident MB: before the dialog %.0f, after Find Next %.0f, after Replace All %.0f, "
        "after the Undo %.0f\n",
        rssBefore, rssAfterFind, rssAfterReplace, rssAfter);
    return bSame && bUndone && bRedone ? 0 : 1;
}
