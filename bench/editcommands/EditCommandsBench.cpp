// The editor's everyday commands on a long script: a SQL file of N MB (CR LF
// line ends, non-ASCII text, a "(" on its first line and the matching ")"
// on its last), or with --one-line a script of a single line, is loaded
// into a shown query window's editor; then each command is reached as a
// user reaches it (its menu item's action, the editor holding the focus)
// while a 5 ms timer measures how late the event loop answers:
//   wrap      Word Wrap on, then off (ID_WORD_WRAP twice)
//   wrapedit  with Word Wrap on, on ten lines in the middle of the text:
//             Increase Indent, Decrease Indent, Comment Selection, Undo
//   font      Editor Font through its dialog, answered with another size
//   brace     Match Brace from the "(" at the start to the ")" at the end
//   selectall Edit > Select All
//   copy      Edit > Copy of the whole text
//   save      File > Save of the loaded file (peer: cp of the same file)
//   saveas    File > Save As to a new name
//   cut       Edit > Cut of the whole text, then Edit > Undo
//   clearall  Edit > Clear All, then Edit > Undo
//   paste     Edit > Paste of the whole text into the full editor (at its
//             end), Undo, then Clear All and Paste into the empty editor
//   line      the everyday commands in the middle of the (first long) line:
//             a character typed, Undo, Backspace, Undo, Home, End,
//             Ctrl+End, Ctrl+Home, Paste of a short text, Find Next, a page
//             of horizontal scrolling
// Opening the file (COrvaneDoc::LoadFile until the text is in) is always
// measured first.
// A phase ends when the command's effect is there and the editor takes
// input again. Each prints its total, p99/max of the probe, the window
// thread's own p99/max, resident memory before and after, and the goal;
// where one exists, a floor in the same run: a bare QPlainTextEdit holding
// the same text doing the same call.
//
// Usage: bench_editcommands [--mb N] [--one-line] [--timeout S] [all|wrap|font|...]
#include "bench/QueryWindowBench.h"
#include "editor/OVFindReplaceDialog.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "editor/SqlFile.h"
#include "platform/ui/CommandIds.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <functional>

// Limit for one phase, 30 minutes; --timeout gives it in seconds, so 60 becomes 60000 here.
int g_timeoutMs = 1800000;
namespace
{

// Each line must end in exactly CR LF, as MakeScript cuts two bytes off for the one-line form.
// Brackets inside a line have to balance, or the first "(" would no longer match the last ")". The
// three non-ASCII letters make the file longer in bytes than the text is in characters.
const char* const kLines[] = {
    "SELECT id, name, amount FROM orders WHERE id = 42;\r\n",
    "UPDATE stock SET level = level - 1 WHERE item = 'Grüße aus Köln';\r\n",
    "-- a comment line of the script\r\n",
    "INSERT INTO log (at, text) VALUES (CURRENT_TIMESTAMP, 'done');\r\n",
};

// Repeats the four lines in turn until nBytes is reached, then closes the bracket opened at the
// start. The result is never shorter than nBytes, and the 1000 spare bytes hold the last line and
// the ending.
QByteArray MakeScript(qsizetype nBytes, bool bOneLine)
{
    QByteArray script;
    script.reserve(nBytes + 1000);
    script += bOneLine ? "SELECT count(*) FROM (" : "SELECT count(*) FROM (\r\n";
    std::size_t next = 0;
    while (script.size() < nBytes)
    {
        QByteArray line = kLines[next++ % std::size(kLines)];
        // Drops the CR LF and puts a space in its place, so the statements stay apart without a
        // line break.
        if (bOneLine)
            line.chop(2), line += ' ';
        script += line;
    }
    // The one-line form ends without a line break too, so the editor holds a single block; the
    // other form leaves an empty last block.
    script += bOneLine ? ") AS t;" : ") AS t;\r\n";
    return script;
}

// Times are in milliseconds and memory in megabytes. bDone stays false when the time limit, not
// the command's effect, ended the phase.
struct Phase
{
    double totalMs = 0;
    double p99 = 0;
    double max = 0;
    double ownP99 = 0;
    double ownMax = 0;
    double rssBefore = 0;
    double rssAfter = 0;
    bool bDone = false;
};

double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / 1e6 : -1;
}

// Runs start, then the event loop until done holds or g_timeoutMs is over. done must be false
// until the effect is there: were it true beforehand, the phase would end at once with next to no
// time.
Phase Measure(const std::function<void()>& start, const std::function<bool()>& done)
{
    Phase phase;
    // Work left over from the phase before is finished first, so it does not count in this one.
    QApplication::processEvents();
    phase.rssBefore = ResidentMb();
    bench::LoopProbe probe;
    QElapsedTimer clock;
    probe.Start();
    clock.start();
    start();
    phase.bDone = bench::RunLoopUntil(done, g_timeoutMs);
    phase.totalMs = bench::Milliseconds(clock);
    // A blocked loop shows only when the probe's next tick comes in late, so the loop runs on for
    // two more ticks before the probe stops. The total has been taken already and does not include
    // them.
    const double seenMs = phase.totalMs + 2 * bench::LoopProbe::kIntervalMs;
    bench::RunLoopUntil([&] { return bench::Milliseconds(clock) > seenMs; }, 1000);
    probe.Stop();
    phase.p99 = probe.P99();
    phase.max = probe.Max();
    phase.ownP99 = probe.OwnP99();
    phase.ownMax = probe.OwnMax();
    phase.rssAfter = ResidentMb();
    return phase;
}

// A negative floorMs leaves the floor column blank; 0 is printed as a real value. The goal is
// printed as a reminder and not compared with the figures.
void Print(const char* name, const Phase& phase, double floorMs = -1)
{
    char floor[32] = "";
    if (floorMs >= 0)
        std::snprintf(floor, sizeof floor, "%9.0f", floorMs);
    std::printf("%-30s %9.0f %8.1f %8.1f %8.1f %8.1f %6.0f %6.0f %9s  %s\n", name, phase.totalMs,
                phase.p99, phase.max, phase.ownP99, phase.ownMax, phase.rssBefore, phase.rssAfter,
                floor, phase.bDone ? "goal p99 < 50, max < 500" : "DID NOT END");
    // Each row appears when its phase ends, so a long run can be followed.
    std::fflush(stdout);
}

// Milliseconds a bare shown QPlainTextEdit holding text takes for act;
// prepare runs first, untimed.
double Floor(const QString& text, const std::function<void(QPlainTextEdit&)>& act,
             const std::function<void(QPlainTextEdit&)>& prepare = {})
{
    // A new editor for each call, so no undo history or layout is carried from one floor to the
    // next. Filling it and prepare are over before the clock starts; the events after act are
    // inside the time, so layout and painting count.
    QPlainTextEdit edit;
    // A QPlainTextEdit wraps at its width by default, so a floor that wants wrapping has to switch
    // it on itself.
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(900, 500);
    edit.show();
    edit.setPlainText(text);
    QApplication::processEvents();
    if (prepare)
    {
        prepare(edit);
        QApplication::processEvents();
    }
    QElapsedTimer clock;
    clock.start();
    act(edit);
    QApplication::processEvents();
    return bench::Milliseconds(clock);
}

// sendEvent returns once the widget has handled the event, so the key's effect on a plain editor
// is there on return, and the events can live on the stack. A character is inserted from text, not
// from the key code.
void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// setPosition moves the anchor as well, so no selection is left. The cursor is a copy, and the
// editor follows only when it is set back.
void PutCaret(QPlainTextEdit& edit, int position)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    edit.setTextCursor(cursor);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    int megabytes = 50;
    bool bOneLine = false;
    QStringList wanted;
    const QStringList args = qapp.arguments();
    // The names accepted, the order of an "all" run and the list in the usage text. wrapedit
    // leaves Word Wrap on; being last, it does not change what the other phases meet in such a
    // run.
    const QStringList known = {
        QStringLiteral("wrap"),      QStringLiteral("font"), QStringLiteral("brace"),
        QStringLiteral("selectall"), QStringLiteral("copy"), QStringLiteral("save"),
        QStringLiteral("saveas"),    QStringLiteral("cut"),  QStringLiteral("clearall"),
        QStringLiteral("paste"),     QStringLiteral("line"), QStringLiteral("wrapedit")};
    for (int i = 1; i < args.size(); ++i)
    {
        // A value that is missing, 0 or no number fails this test, and the option then falls
        // through to the usage text and exit code 2.
        if (args[i] == u"--mb" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            megabytes = args[++i].toInt();
        else if (args[i] == u"--timeout" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            g_timeoutMs = args[++i].toInt() * 1000;
        else if (args[i] == u"--one-line")
            bOneLine = true;
        else if (args[i] == u"all")
            wanted = known;
        else if (known.contains(args[i]))
            wanted << args[i];
        else
        {
            std::fprintf(
                stderr,
                "usage: bench_editcommands [--mb N] [--one-line] [--timeout S] [all|%s]...\n",
                qPrintable(known.join(QLatin1Char('|'))));
            return 2;
        }
    }
    if (wanted.isEmpty())
        wanted = known;

    const QString path = folder.filePath(QStringLiteral("script.sql"));
    // Megabytes are decimal here: --mb 50 asks for 50000000 bytes.
    const QByteArray script = MakeScript(qsizetype(megabytes) * 1000 * 1000, bOneLine);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
            return 1;
    }
    // The script as ReadSqlFile gives it. Its length tells most phases when they have ended, and
    // its text is what the checks compare with, so it must not change after this.
    QString decoded;
    {
        bool bCrLf = false;
        QString error;
        if (!ReadSqlFile(path, decoded, bCrLf, error))
            return 1;
    }

    bench::QueryWindowHost host;
    CMainFrame* frame = host.Frame();
    CChildFrame* window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    QApplication::processEvents();
    auto* document = window ? dynamic_cast<COrvaneDoc*>(window->GetActiveDocument()) : nullptr;
    if (!document)
        return 1;
    CQryView* editor = WindowStateOf(*window).m_pQryView;
    // Part of every command's end condition, so a phase lasts until the editor can be typed in
    // again and not just until the text has changed.
    const auto idle = [&] { return !document->IsLoading() && !editor->isReadOnly(); };
    // Leaves out the closing paragraph mark that characterCount() includes, so the result can be
    // compared with decoded.size().
    const auto chars = [&] { return editor->document()->characterCount() - 1; };
    const auto wrapped = [&]
    { return editor->document()->defaultTextOption().wrapMode() != QTextOption::NoWrap; };
    // Set by the measured call itself. When LoadFile refuses the file, the end condition holds at
    // once and the wait does not run to the time limit.
    bool bLoaded = false;
    const Phase open = Measure([&] { bLoaded = COrvaneDoc::LoadFile(path, document, TRUE); },
                               [&] { return !bLoaded || (idle() && chars() == decoded.size()); });
    if (!bLoaded || !open.bDone || chars() != decoded.size())
    {
        Print("Open the file", open);
        std::fprintf(stderr, "the script did not load\n");
        return 1;
    }
    // The save phase takes path as the file that File > Save writes, so the document has to carry
    // it.
    document->SetPathName(path, FALSE);
    frame->activateWindow();
    editor->setFocus();
    QApplication::processEvents();
    // Runs a command through its action. QAction ignores trigger() while it is disabled; the
    // effect would then never come and the phase would run to its time limit.
    const auto trigger = [&](UINT nID)
    {
        // A dialog answered on the way (Save As, the font) may have taken
        // the activation, as a real one would give it back.
        if (QApplication::focusWidget() != editor)
        {
            frame->activateWindow();
            editor->setFocus();
            QApplication::processEvents();
        }
        // As the menu refreshes its items before it shows.
        frame->Commands().UpdateIdleActions();
        frame->Commands().GetAction(nID)->trigger();
    };
    // Equal ends give an empty selection, which is a plain caret.
    const auto caretAt = [&](long n) { editor->GetRichEditCtrl().SetSel(n, n); };

    std::printf("script %.1f MB%s, %lld characters, %d lines\n", script.size() / 1e6,
                bOneLine ? " on one line" : "", static_cast<long long>(decoded.size()),
                editor->document()->blockCount());
    std::printf("%-30s %9s %8s %8s %8s %8s %6s %6s %9s\n", "", "total ms", "p99 ms", "max ms",
                "own p99", "own max", "MB bef", "MB aft", "floor ms");
    // The floor editor starts empty, and only its setPlainText of the decoded text is timed;
    // reading and decoding the file are not in the floor.
    Print("Open the file", open, Floor(QString(), [&](QPlainTextEdit& e) { e.setPlainText(decoded); }));
    int failures = 0;
    // Reports a wrong result and goes on, so one failure does not hide the phases after it; the
    // count decides the exit code.
    const auto check = [&](bool bOk, const char* what)
    {
        if (!bOk)
        {
            ++failures;
            std::printf("  WRONG: %s (editor read-only %d, loading %d, %lld characters)\n", what,
                        editor->isReadOnly(), document->IsLoading(),
                        static_cast<long long>(chars()));
        }
    };

    for (const QString& name : wanted)
    {
        // All phases share this one document, so each has to leave the text equal to decoded, or
        // the lengths awaited by the later ones no longer fit. The caret and selection are reset
        // here.
        caretAt(0);
        QApplication::processEvents();
        if (name == u"wrap")
        {
            // Word Wrap may be on already, so the first switch is judged and named against the
            // state found here: off at the start gives the row "Word Wrap on".
            const bool bWrapped =
                wrapped();
            Phase on =
                Measure([&] { trigger(ID_WORD_WRAP); },
                        [&]
                        {
                            return idle() && (editor->document()->defaultTextOption().wrapMode() !=
                                              QTextOption::NoWrap) != bWrapped;
                        });
            Print(bWrapped ? "Word Wrap off" : "Word Wrap on", on,
                  Floor(decoded,
                        [](QPlainTextEdit& e) { e.setLineWrapMode(QPlainTextEdit::WidgetWidth); }));
            // The second switch ends when the state found at the start is back, so the phase
            // leaves Word Wrap as it was.
            Phase off =
                Measure([&] { trigger(ID_WORD_WRAP); },
                        [&]
                        {
                            return idle() && (editor->document()->defaultTextOption().wrapMode() !=
                                              QTextOption::NoWrap) == bWrapped;
                        });
            Print(bWrapped ? "Word Wrap on" : "Word Wrap off", off);
        }
        else if (name == u"font")
        {
            // The new size is recognised by being different from this one. The larger font stays
            // for the phases that follow.
            const int before = editor->font().pointSize();
            // Takes the font the dialog offers, adds 2 points and accepts it. The answerer that
            // was set before is kept and put back after the phase.
            ui::ModalAnswerer previous = ui::SetModalAnswerer(
                [&](const ui::ModalRequest& request)
                {
                    if (auto* dialog = qobject_cast<QFontDialog*>(request.dialog))
                    {
                        QFont font = dialog->currentFont();
                        font.setPointSize(font.pointSize() + 2);
                        dialog->setCurrentFont(font);
                    }
                    return 1; // IDOK
                });
            Phase font = Measure([&] { trigger(ID_EDITOR_FONT); },
                                 [&] { return idle() && editor->font().pointSize() != before; });
            ui::SetModalAnswerer(std::move(previous));
            Print("Editor Font, 2 points larger", font,
                  Floor(decoded,
                        [](QPlainTextEdit& e)
                        {
                            QFont f = e.font();
                            f.setPointSize(f.pointSize() + 2);
                            e.setFont(f);
                        }));
        }
        else if (name == u"brace")
        {
            // "count(*)" near the start has a "(" of its own at offset 12. Searching from 15
            // passes it and finds the one at 21, which the last ")" closes.
            caretAt(static_cast<long>(decoded.indexOf(QLatin1Char('('), 15)));
            const long target = static_cast<long>(decoded.lastIndexOf(QLatin1Char(')')));
            Phase brace =
                Measure([&] { trigger(ID_MATCH_BRACE); },
                        [&]
                        {
                            const QTextCursor c = editor->textCursor();
                            // Takes the caret on either side of the bracket as arrived.
                            return idle() && (c.position() == target || c.position() == target + 1);
                        });
            Print("Match Brace, across the text", brace);
        }
        else if (name == u"selectall")
        {
            Phase all = Measure([&] { trigger(ID_EDIT_SELECT_ALL); },
                                [&]
                                {
                                    const QTextCursor c = editor->textCursor();
                                    return idle() && c.selectionStart() == 0 &&
                                           c.selectionEnd() == decoded.size();
                                });
            Print("Select All", all, Floor(decoded, [](QPlainTextEdit& e) { e.selectAll(); }));
        }
        else if (name == u"copy")
        {
            editor->selectAll();
            // With an old text of the same length still there, the size test below could hold
            // before Copy had done anything.
            QApplication::clipboard()->clear();
            Phase copy = Measure(
                [&] { trigger(ID_EDIT_COPY); }, [&]
                { return idle() && QApplication::clipboard()->text().size() == decoded.size(); });
            Print("Copy of the whole text", copy,
                  Floor(decoded, [](QPlainTextEdit& e) { e.selectAll(), e.copy(); }));
            // The phase waits for the right length only; the full comparison is made here, outside
            // the measured time.
            check(QApplication::clipboard()->text() == decoded, "the clipboard after Copy");
        }
        else if (name == u"save" || name == u"saveas")
        {
            const bool bAs = name == u"saveas";
            const QString target = bAs ? folder.filePath(QStringLiteral("saved as.sql")) : path;
            QFile::remove(target + QStringLiteral(".old"));
            // Save overwrites a file that already exists, so a changed time is what shows the
            // write. Save As skips that test, since it writes to another file.
            const QDateTime before = QFileInfo(path).lastModified();
            // Picks the target in a file dialog and accepts it. Any other question is printed and
            // answered 2, the Win32 value of IDCANCEL, so an unexpected prompt shows in the
            // output.
            ui::ModalAnswerer previous = ui::SetModalAnswerer(
                [&](const ui::ModalRequest& request)
                {
                    if (auto* dialog = qobject_cast<QFileDialog*>(request.dialog))
                    {
                        dialog->selectFile(target);
                        return 1;
                    }
                    std::fprintf(stderr, "asked: %s\n", qPrintable(request.text));
                    return 2;
                });
            // Gives the command something to save; the flag going back to false is one of the
            // signs that it is done.
            editor->document()->setModified(true);
            Phase save = Measure([&] { trigger(bAs ? ID_FILE_SAVE_AS : ID_FILE_SAVE); },
                                 [&]
                                 {
                                     return idle() && !editor->document()->isModified() &&
                                            QFileInfo::exists(target) &&
                                            (bAs || QFileInfo(path).lastModified() != before);
                                 });
            ui::SetModalAnswerer(std::move(previous));
            // Copies the same file with cp as the yardstick, starting of the process included. The
            // result goes into the floor column.
            QElapsedTimer cpClock;
            cpClock.start();
            QProcess::execute(QStringLiteral("cp"),
                              {path, folder.filePath(QStringLiteral("cp.sql"))});
            const double cpMs = bench::Milliseconds(cpClock);
            Print(bAs ? "Save As, peer cp" : "Save, peer cp", save, cpMs);
            QFile saved(target);
            // Compared byte for byte with the script as first written, so the CR LF line ends and
            // the UTF-8 letters have to come through loading and saving unchanged.
            check(saved.open(QIODevice::ReadOnly) && saved.readAll() == script, "the file saved");
            // Puts the document back on the first file, so a save phase after this one writes the
            // file whose time it watches.
            if (bAs)
                document->SetPathName(path, FALSE);
        }
        else if (name == u"cut")
        {
            // Selecting is not part of the measured command, while the floor's selectAll is inside
            // its time.
            editor->selectAll();
            Phase cut =
                Measure([&] { trigger(ID_EDIT_CUT); }, [&] { return idle() && chars() == 0; });
            check(cut.bDone, "the text after Cut");
            Print("Cut of the whole text", cut,
                  Floor(decoded, [](QPlainTextEdit& e) { e.selectAll(), e.cut(); }));
            check(QApplication::clipboard()->text() == decoded, "the clipboard after Cut");
            // Relies on the Cut being the latest undo step, so nothing may edit the text between
            // the two.
            Phase undo = Measure([&] { trigger(ID_EDIT_UNDO); },
                                 [&] { return idle() && chars() == decoded.size(); });
            // This floor times select, cut and undo together, as all three are in its timed part.
            Print("Undo of the Cut", undo,
                  Floor(decoded, [](QPlainTextEdit& e) { e.selectAll(), e.cut(), e.undo(); }));
            check(editor->toPlainText() == decoded, "the text after Undo of Cut");
        }
        else if (name == u"clearall")
        {
            Phase clear = Measure([&] { trigger(ID_EDIT_CLEAR_ALL); },
                                  [&] { return idle() && chars() == 0; });
            Print("Clear All", clear,
                  Floor(decoded, [](QPlainTextEdit& e)
                        { e.selectAll(), e.textCursor().removeSelectedText(); }));
            Phase undo = Measure([&] { trigger(ID_EDIT_UNDO); },
                                 [&] { return idle() && chars() == decoded.size(); });
            Print("Undo of the Clear All", undo);
            check(editor->toPlainText() == decoded, "the text after Undo of Clear All");
        }
        else if (name == u"paste")
        {
            // Fills the clipboard itself, so the phase works without copy or cut before it. The
            // floors paste from the same clipboard.
            QApplication::clipboard()->setText(decoded);
            caretAt(static_cast<long>(decoded.size()));
            // The text is there twice when this ends: 50 million characters become 100 million.
            Phase full = Measure([&] { trigger(ID_EDIT_PASTE); },
                                 [&] { return idle() && chars() == 2 * decoded.size(); });
            Print("Paste at the end of the text", full,
                  Floor(decoded,
                        [&](QPlainTextEdit& e)
                        {
                            e.moveCursor(QTextCursor::End);
                            e.paste();
                        }));
            check(editor->toPlainText() == decoded + decoded, "the text after Paste");
            Phase undo = Measure([&] { trigger(ID_EDIT_UNDO); },
                                 [&] { return idle() && chars() == decoded.size(); });
            Print("Undo of the Paste", undo);
            // Emptied directly and not by a command, as this is preparation and not measured.
            editor->selectAll();
            editor->textCursor().removeSelectedText();
            // Without this the undo history would still hold the text just removed, and the paste
            // into the empty editor would start with that memory in use.
            editor->document()->clearUndoRedoStacks();
            QApplication::processEvents();
            Phase empty = Measure([&] { trigger(ID_EDIT_PASTE); },
                                  [&] { return idle() && chars() == decoded.size(); });
            Print("Paste into the empty editor", empty,
                  Floor(QString(), [](QPlainTextEdit& e) { e.paste(); }));
            check(editor->toPlainText() == decoded, "the text after Paste into the empty editor");
        }
        else if (name == u"wrapedit")
        {
            // Switches Word Wrap on through the same command when needed, without timing it, as
            // the phase is about editing wrapped text.
            if (!wrapped())
            {
                trigger(ID_WORD_WRAP);
                bench::RunLoopUntil([&] { return idle() && wrapped(); }, g_timeoutMs);
            }
            // Ten lines in the middle of the text, on screen.
            QTextDocument* doc = editor->document();
            // Block numbers start at 0. With --one-line there is a single block, so first and last
            // are both 0 and the commands work on the whole line.
            const int first = doc->blockCount() / 2;
            const int last = std::min(first + 9, doc->blockCount() - 1);
            const int from = doc->findBlockByNumber(first).position();
            const QTextBlock lastBlock = doc->findBlockByNumber(last);
            // A block's length includes its separator; taking 1 off ends the selection at the end
            // of the last line's text, so the line after it is not touched.
            const int to = lastBlock.position() + lastBlock.length() - 1;
            // Comment Selection is awaited as two more characters for each line not yet starting
            // with "--". Any ten successive script lines hold two or three comment lines, so 7 or
            // 8 lines change and the text grows by 14 or 16.
            int uncommented = 0;
            for (int i = first; i <= last; ++i)
                if (!doc->findBlockByNumber(i).text().trimmed().startsWith(QLatin1String("--")))
                    ++uncommented;
            const int lines = last - first + 1;
            const int n = static_cast<int>(decoded.size());
            // The lines are brought on screen, so that repainting them is part of what the
            // commands cost. The offsets fit only while the text equals decoded.
            const auto select = [&]
            {
                editor->GetRichEditCtrl().SetSel(from, to);
                editor->ensureCursorVisible();
                QApplication::processEvents();
            };
            // The floor: a bare wrapped text edit putting a tab before each
            // of the same lines in one edit block.
            const auto floorIndent = [&]
            {
                return Floor(
                    decoded,
                    [&](QPlainTextEdit& e)
                    {
                        QTextCursor c(e.document());
                        // The edit block makes the tabs one undo step, with the layout brought up
                        // to date once at the end and not after each tab.
                        c.beginEditBlock();
                        for (int i = first; i <= last; ++i)
                        {
                            // Looked up again for each line, since every tab put in moves the
                            // lines after it by one character.
                            c.setPosition(e.document()->findBlockByNumber(i).position());
                            c.insertText(QStringLiteral("\t"));
                        }
                        c.endEditBlock();
                    },
                    [&](QPlainTextEdit& e)
                    {
                        // Wrapping and scrolling to the lines belong to the preparation, so the
                        // long first layout is not in the floor.
                        e.setLineWrapMode(QPlainTextEdit::WidgetWidth);
                        PutCaret(e, from);
                        e.ensureCursorVisible();
                    });
            };
            select();
            // One tab for each line, so ten lines make the text 10 characters longer.
            Phase indent = Measure([&] { trigger(ID_INCREASE_INDENT); },
                                   [&] { return idle() && chars() == n + lines; });
            Print("Increase Indent, wrapped", indent, floorIndent());
            // Works on the selection the indent left, without a new one, and has to bring the text
            // back to its first length.
            Phase outdent = Measure([&] { trigger(ID_DECREASE_INDENT); },
                                    [&] { return idle() && chars() == n; });
            Print("Decrease Indent, wrapped", outdent);
            check(editor->toPlainText() == decoded, "the text after Decrease Indent");
            // The text equals decoded again, so the offsets computed above fit once more.
            select();
            Phase comment = Measure([&] { trigger(ID_COMMENT_SELECTION); },
                                    [&] { return idle() && chars() == n + 2 * uncommented; });
            Print("Comment Selection, wrapped", comment);
            // A single Undo is sent, so the phase ends only if the comment marks of all the lines
            // form one undo step.
            Phase undo =
                Measure([&] { trigger(ID_EDIT_UNDO); }, [&] { return idle() && chars() == n; });
            Print("Undo of the Comment, wrapped", undo);
            check(editor->toPlainText() == decoded, "the text after Undo of the Comment");
            check(wrapped(), "Word Wrap after the commands");
        }
        else if (name == u"line")
        {
            // The middle of the first line that is longer than 1,000
            // characters, else of the text.
            qsizetype from = 0;
            // Steps from line to line until one is longer than 1000 characters. With --one-line
            // there is no line break, so the loop does not run and the line reaches from 0 to the
            // end of the text.
            qsizetype lineEnd = decoded.indexOf(QLatin1Char('\n'));
            while (lineEnd >= 0 && lineEnd - from <= 1000)
                from = lineEnd + 1, lineEnd = decoded.indexOf(QLatin1Char('\n'), from);
            if (lineEnd < 0)
                lineEnd = decoded.size();
            if (lineEnd - from <= 1000)
                from = 0, lineEnd = decoded.size();
            const int mid = static_cast<int>(from + (lineEnd - from) / 2);
            const int lineStart = static_cast<int>(from);
            const int lineStop = static_cast<int>(lineEnd);
            const int n = static_cast<int>(decoded.size());
            const auto caret = [&] { return editor->textCursor().position(); };
            // Sends the key straight to the editor and not through an action; the focus is given
            // back first if something else holds it.
            const auto key = [&](int k, Qt::KeyboardModifiers m, const QString& t = {})
            {
                if (QApplication::focusWidget() != editor)
                    editor->setFocus();
                SendKey(editor, k, m, t);
            };
            // The same key at the same offset in a bare editor. The caret is placed in the
            // preparation, so only the key is timed.
            const auto caretFloor = [&](int k, Qt::KeyboardModifiers m, const QString& t = {})
            {
                return Floor(decoded, [&](QPlainTextEdit& e) { SendKey(&e, k, m, t); },
                             [&](QPlainTextEdit& e) { PutCaret(e, mid); });
            };
            caretAt(mid);
            QApplication::processEvents();
            Phase typed = Measure([&] { key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); },
                                  [&] { return idle() && chars() == n + 1; });
            Print("Type a character", typed, caretFloor(Qt::Key_X, {}, QStringLiteral("x")));
            Phase undoTyped = Measure([&] { trigger(ID_EDIT_UNDO); },
                                      [&] { return idle() && chars() == n; });
            // The character is typed in the preparation, so this floor holds the undo alone.
            Print("Undo of the character", undoTyped,
                  Floor(decoded, [&](QPlainTextEdit& e) { e.undo(); },
                        [&](QPlainTextEdit& e)
                        { PutCaret(e, mid), SendKey(&e, Qt::Key_X, {}, QStringLiteral("x")); }));
            caretAt(mid);
            QApplication::processEvents();
            Phase back = Measure([&] { key(Qt::Key_Backspace, Qt::NoModifier); },
                                 [&] { return idle() && chars() == n - 1; });
            Print("Backspace", back, caretFloor(Qt::Key_Backspace, {}));
            Phase undoBack = Measure([&] { trigger(ID_EDIT_UNDO); },
                                     [&] { return idle() && chars() == n; });
            Print("Undo of the Backspace", undoBack);
            check(editor->toPlainText() == decoded, "the text after the Undo of the typing");
            const struct
            {
                const char* name;
                int key;
                Qt::KeyboardModifiers mods;
                int target;
            } moves[] = {
                {"Home", Qt::Key_Home, Qt::NoModifier, lineStart},
                {"End", Qt::Key_End, Qt::NoModifier, lineStop},
                {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, n},
                {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0},
            };
            // Each key starts from the same caret, so the distance moved does not depend on the
            // key before it.
            for (const auto& move : moves)
            {
                caretAt(mid);
                QApplication::processEvents();
                Phase moved = Measure([&] { key(move.key, move.mods); },
                                      [&] { return idle() && caret() == move.target; });
                Print(move.name, moved, caretFloor(move.key, move.mods));
            }
            // Takes the place of whatever the clipboard held. The copy and paste phases set or
            // clear it themselves, so they can run after this one.
            QApplication::clipboard()->setText(QStringLiteral("abc"));
            caretAt(mid);
            QApplication::processEvents();
            Phase pasted = Measure([&] { trigger(ID_EDIT_PASTE); },
                                   [&] { return idle() && chars() == n + 3; });
            Print("Paste of 3 characters", pasted,
                  Floor(decoded, [&](QPlainTextEdit& e) { e.paste(); },
                        [&](QPlainTextEdit& e) { PutCaret(e, mid); }));
            Phase undoPaste = Measure([&] { trigger(ID_EDIT_UNDO); },
                                      [&] { return idle() && chars() == n; });
            Print("Undo of the Paste", undoPaste);
            // The next "orders" after the middle.
            const QString word = QStringLiteral("orders");
            // Worked out before the command, so that Find Next has to select exactly this
            // occurrence and not just any. One script line in four holds the word, so the next one
            // is near.
            const int found = static_cast<int>(decoded.indexOf(word, mid));
            // Only the search text is set; the other options stay as the shared state has them.
            GetRichEditFindState().strFind = word;
            caretAt(mid);
            QApplication::processEvents();
            Phase findNext = Measure([&] { trigger(ID_EDIT_REPEAT); },
                                     [&]
                                     {
                                         const QTextCursor c = editor->textCursor();
                                         return idle() && c.selectionStart() == found &&
                                                c.selectionEnd() == found + word.size();
                                     });
            Print("Find Next", findNext,
                  Floor(decoded, [&](QPlainTextEdit& e) { e.find(word); },
                        [&](QPlainTextEdit& e) { PutCaret(e, mid); }));
            caretAt(mid);
            QApplication::processEvents();
            QScrollBar* bar = editor->horizontalScrollBar();
            // Any change of the value ends the phase, which needs a text wider than the view, so
            // that the bar can move.
            const int before = bar->value();
            Phase scrolled =
                Measure([&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); },
                        [&] { return idle() && bar->value() != before; });
            Print("Scroll a page to the right", scrolled,
                  Floor(
                      decoded,
                      [&](QPlainTextEdit& e)
                      { e.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); },
                      [&](QPlainTextEdit& e) { PutCaret(e, mid); }));
            check(editor->toPlainText() == decoded, "the text after the line's commands");
        }
    }
    std::printf("load average: ");
    // cat writes to the same output by itself; without the flush its line could come before the
    // text still held in this process.
    std::fflush(stdout);
    QProcess::execute(QStringLiteral("cat"), {QStringLiteral("/proc/loadavg")});
    // Neither the document nor the editor counts as changed when the window is taken down.
    document->SetModifiedFlag(FALSE);
    editor->document()->setModified(false);
    // Only failed checks turn the exit code to 1; a missed goal is to be read from the table.
    return failures == 0 ? 0 : 1;
}
