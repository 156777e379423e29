// Event-loop probe and driver for bench_longline, loaded with LD_PRELOAD
// into the program started with -c <connection> -f <script>. A 5 ms precise
// timer on the window's thread notes how late each tick comes (as
// bench/manywin/LoopProbe.cpp: a stop of L ms counts as every tick due
// meanwhile, late by L, L - 5, ..., and the part of it the thread's own CPU
// time explains). A thread of its own reads the program's resident size
// every 20 ms, so a peak inside a stop of the window's thread is seen too.
//
// The driver takes the run through phases, as a user would, with keys the
// X server takes as the keyboard's (XTest: the window manager, Qt's
// shortcuts and the program's own key handling all see them) and clicks on
// the find dialog's buttons:
//   open        until the editor (the QPlainTextEdit holding the most text)
//               holds OV_LONGLINE_CHARS characters and takes input;
//   idle        Ctrl+Home, Down to the line OV_LONGLINE_LINE (0: the first),
//               then OV_LONGLINE_IDLE seconds (15) with the caret there;
//   End, x, Backspace, Home, Ctrl+End, F5, Ctrl+Home
//               that key in the editor, until its effect is seen (the
//               caret moved, the text one longer or shorter, the status
//               bar saying the batch completed);
//   Find        Ctrl+F, the word OV_LONGLINE_FIND typed into the dialog,
//               Find Next clicked, until the editor selects it; Esc;
//   Replace All Ctrl+H, OV_LONGLINE_REPLACE and OV_LONGLINE_WITH typed,
//               Replace All clicked, until the text changed and the editor
//               takes input again; Esc;
//   Undo        Ctrl+Z, until the text changed and the editor takes input.
// Each phase goes on one second after its effect (the paint that follows
// it), and a phase whose effect is not seen within OV_LONGLINE_PHASE_LIMIT
// seconds (120) is cut and the next one begins (the open only by the
// run's limit). A message box that comes up
// is noted and answered with Enter. OV_LONGLINE_PHASES names the phases
// after open to run (comma-separated: idle,end,x,backspace,home,ctrlend,f5,
// ctrlhome,find,replaceall,undo; all by default). Then the text is marked
// unmodified and the program closed.
//
// The file named by OV_LOOP_PROBE_OUT gets one line per phase reached and
// one for the whole run ("all"):
//     <phase> <ticks> <p50> <p99> <max> <stops over 500 ms> <own p99>
//             <own max> <seconds> <own CPU s> <process CPU s> <peak MB> <cut>
// then "memory <resident MB at start> <peak MB> <resident MB at the end>",
// "box <phase> <text>" for each message box and "cut <phase> <step>" for
// each phase cut. A run still going after OV_LONGLINE_LIMIT seconds (300)
// is reported as far as it got, the stop it is in counted as a tick late by
// its length so far ("limit <phase>"), and ended.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kIntervalMs = 5;
constexpr qint64 kTailMs = 1000;

double CpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double StatusMb(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    double mb = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
        {
            mb = std::atof(line + length) / 1024.0;
            break;
        }
    std::fclose(status);
    return mb;
}

std::string Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

struct Series
{
    std::vector<double> late;
    std::vector<double> own;
    double maxLate = 0;
    double maxOwn = 0;
    int stopsOver500 = 0;
    double seconds = 0;
    double ownCpuMs = 0;
    double processCpuMs = 0;
    double peakMb = 0;
    bool cut = false;
    bool used = false;

    void Add(double elapsed, double ownElapsed)
    {
        used = true;
        seconds += elapsed / 1e3;
        maxLate = std::max(maxLate, elapsed - kIntervalMs);
        maxOwn = std::max(maxOwn, ownElapsed - kIntervalMs);
        if (elapsed - kIntervalMs > 500)
            ++stopsOver500;
        Weigh(late, elapsed);
        Weigh(own, ownElapsed);
    }
    static void Weigh(std::vector<double>& series, double elapsed)
    {
        for (double l = elapsed - kIntervalMs; l > 0; l -= kIntervalMs)
            series.push_back(l);
        if (elapsed <= kIntervalMs)
            series.push_back(0);
    }
    static double Percentile(std::vector<double> samples, double p)
    {
        if (samples.empty())
            return 0;
        std::sort(samples.begin(), samples.end());
        const auto rank = size_t(p / 100.0 * double(samples.size() - 1));
        return samples[std::min(rank, samples.size() - 1)];
    }
    void Write(FILE* out, const char* name) const
    {
        std::fprintf(out, "%s %zu %.1f %.1f %.1f %d %.1f %.1f %.2f %.2f %.2f %.0f %d\n", name,
                     late.size(), Percentile(late, 50), Percentile(late, 99),
                     std::max(0.0, maxLate), stopsOver500, Percentile(own, 99),
                     std::max(0.0, maxOwn), seconds, ownCpuMs / 1e3, processCpuMs / 1e3, peakMb,
                     cut ? 1 : 0);
    }
};

// The user's keyboard and mouse: a connection of the probe's own to the X
// server, whose XTest extension makes the server take the events as the
// devices'.
class Keyboard
{
public:
    Keyboard()
    {
        m_display = XOpenDisplay(nullptr);
        int nEvent = 0, nError = 0, nMajor = 0, nMinor = 0;
        m_bOk = m_display && XTestQueryExtension(m_display, &nEvent, &nError, &nMajor, &nMinor);
    }
    ~Keyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool IsOk() const { return m_bOk; }

    void Press(KeySym sym, bool bCtrl = false)
    {
        if (!m_bOk)
            return;
        const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(m_display, sym);
        if (bCtrl)
            XTestFakeKeyEvent(m_display, control, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (bCtrl)
            XTestFakeKeyEvent(m_display, control, False, CurrentTime);
        XFlush(m_display);
    }
    // Lower-case letters and digits, as typed.
    void Type(const std::string& text)
    {
        for (const char c : text)
            Press(c >= '0' && c <= '9' ? KeySym(XK_0 + (c - '0')) : KeySym(XK_a + (c - 'a')));
    }
    void Click(QPoint global)
    {
        if (!m_bOk)
            return;
        XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display* m_display = nullptr;
    bool m_bOk = false;
};

struct Step
{
    std::string what;
    std::function<bool()> when;
    std::function<void()> act;
};

class Probe : public QObject
{
public:
    Probe(std::string out, long nChars, int limitSeconds)
        : m_out(std::move(out)), m_nChars(nChars), m_limitSeconds(limitSeconds)
    {
        m_nLine = std::atoi(Env("OV_LONGLINE_LINE", "0").c_str());
        m_idleMs = qint64(std::atof(Env("OV_LONGLINE_IDLE", "15").c_str()) * 1000);
        m_phaseLimitMs = qint64(std::atof(Env("OV_LONGLINE_PHASE_LIMIT", "120").c_str()) * 1000);
        m_find = Env("OV_LONGLINE_FIND", "quokka");
        m_replace = Env("OV_LONGLINE_REPLACE", "zebra");
        m_with = Env("OV_LONGLINE_WITH", "okapi");
        const std::string phases =
            Env("OV_LONGLINE_PHASES",
                "idle,end,x,backspace,home,ctrlend,f5,ctrlhome,find,replaceall,undo");
        m_names.push_back("open");
        for (size_t from = 0; from <= phases.size();)
        {
            const size_t comma = std::min(phases.find(',', from), phases.size());
            if (comma > from)
                m_names.push_back(phases.substr(from, comma - from));
            from = comma + 1;
        }
        m_series.resize(m_names.size());
        m_startMb = StatusMb("VmRSS:");
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_driver.setInterval(50);
        QObject::connect(&m_driver, &QTimer::timeout, this, [this] { Drive(); });
        m_clock.start();
        m_sincePhase.start();
        // The window's thread's clock, readable from the sampling thread too.
        if (pthread_getcpuclockid(pthread_self(), &m_windowClock) != 0)
            m_windowClock = CLOCK_THREAD_CPUTIME_ID;
        m_cpu = CpuMs(m_windowClock);
        m_phaseCpu = m_cpu;
        m_phaseProcessCpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        m_timer.start();
        m_driver.start();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Report(nullptr); });
        std::thread(
            [this]
            {
                const auto end =
                    std::chrono::steady_clock::now() + std::chrono::seconds(m_limitSeconds);
                while (std::chrono::steady_clock::now() < end)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    const double mb = StatusMb("VmRSS:");
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_bReported)
                        return;
                    if (m_nPhase < m_series.size())
                        m_series[m_nPhase].peakMb = std::max(m_series[m_nPhase].peakMb, mb);
                    m_all.peakMb = std::max(m_all.peakMb, mb);
                }
                Report("limit");
                ::_exit(3);
            })
            .detach();
    }

    void Report(const char* why)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bReported)
            return;
        m_bReported = true;
        if (why)
        {
            // The stop in progress, as far as it has gone.
            const double elapsed = double(m_clock.nsecsElapsed()) / 1e6;
            if (m_nPhase < m_series.size())
                m_series[m_nPhase].Add(elapsed, elapsed);
            m_all.Add(elapsed, elapsed);
        }
        CloseSeries();
        FILE* out = std::fopen(m_out.c_str(), "w");
        if (!out)
            return;
        for (size_t p = 0; p < m_series.size(); ++p)
            if (m_series[p].used)
                m_series[p].Write(out, m_names[p].c_str());
        m_all.ownCpuMs = CpuMs(m_windowClock);
        m_all.processCpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        m_all.Write(out, "all");
        if (why)
            std::fprintf(out, "%s %s\n", why,
                         m_nPhase < m_names.size() ? m_names[m_nPhase].c_str() : "done");
        for (const std::string& note : m_notes)
            std::fprintf(out, "%s\n", note.c_str());
        std::fprintf(out, "memory %.0f %.0f %.0f\n", m_startMb, StatusMb("VmHWM:"),
                     StatusMb("VmRSS:"));
        std::fclose(out);
    }

private:
    // The CPU the phase took (the report may come from another thread: the
    // window's thread's time is then what it had at the last tick).
    void CloseSeries()
    {
        if (m_nPhase >= m_series.size())
            return;
        Series& series = m_series[m_nPhase];
        series.ownCpuMs = CpuMs(m_windowClock) - m_phaseCpu;
        series.processCpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - m_phaseProcessCpu;
    }

    void Tick()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const double elapsed = double(m_clock.nsecsElapsed()) / 1e6;
        m_clock.start();
        const double cpu = CpuMs(m_windowClock);
        const double own = std::min(elapsed, cpu - m_cpu);
        m_cpu = cpu;
        if (m_nPhase < m_series.size())
            m_series[m_nPhase].Add(elapsed, own);
        m_all.Add(elapsed, own);
    }

    QPlainTextEdit* FindEditor() const
    {
        QPlainTextEdit* best = nullptr;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
                if (!best ||
                    edit->document()->characterCount() > best->document()->characterCount())
                    best = edit;
        return best;
    }

    // The open find or replace dialog, by its title.
    QDialog* FindDialog(const char* title) const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                if (dialog->isVisible() && dialog->windowTitle() == QLatin1String(title))
                    return dialog;
        return nullptr;
    }

    QPushButton* Button(QDialog* dialog, const char* text) const
    {
        if (!dialog)
            return nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QLatin1String(text))
                return button;
        return nullptr;
    }

    QComboBox* Combo(QDialog* dialog, int nIndex) const
    {
        if (!dialog)
            return nullptr;
        const QList<QComboBox*> combos = dialog->findChildren<QComboBox*>();
        return nIndex < combos.size() ? combos[nIndex] : nullptr;
    }

    bool StatusSays(const char* prefix) const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            for (QStatusBar* bar : widget->findChildren<QStatusBar*>())
                for (QLabel* label : bar->findChildren<QLabel*>())
                    if (label->text().startsWith(QLatin1String(prefix)))
                        return true;
        return false;
    }

    bool EditorReady() const
    {
        return m_editor && !m_editor->isReadOnly() && !QApplication::activeModalWidget();
    }

    int Position() const { return m_editor ? m_editor->textCursor().position() : -1; }
    int Characters() const { return m_editor ? m_editor->document()->characterCount() : -1; }

    // The editor has the keyboard: its window active and the focus in it,
    // as after a click into it.
    Step FocusEditor()
    {
        return {"focus the editor", [] { return true; },
                [this]
                {
                    if (!m_editor)
                        return;
                    m_editor->window()->activateWindow();
                    m_editor->setFocus(Qt::OtherFocusReason);
                }};
    }
    Step EditorHasFocus()
    {
        return {"the editor has the focus",
                [this] {
                    return m_editor && QApplication::activeWindow() == m_editor->window() &&
                           m_editor->hasFocus();
                },
                {}};
    }
    Step Key(KeySym sym, bool bCtrl, const char* what)
    {
        return {what, [this] { return EditorReady(); },
                [this, sym, bCtrl]
                {
                    m_nBefore = Position();
                    m_nChanges = 0;
                    m_keyboard.Press(sym, bCtrl);
                }};
    }
    Step Until(const char* what, std::function<bool()> when) { return {what, std::move(when), {}}; }

    // The find or replace dialog opened by its key, a word typed into one
    // of its boxes.
    Step TypeInto(const char* title, int nCombo, std::string word)
    {
        return {std::string("type ") + word,
                [this, title, nCombo]
                {
                    QDialog* dialog = FindDialog(title);
                    return dialog && dialog->isActiveWindow() && Combo(dialog, nCombo);
                },
                [this, title, nCombo, word]
                {
                    QComboBox* combo = Combo(FindDialog(title), nCombo);
                    combo->setFocus(Qt::MouseFocusReason);
                    m_keyboard.Press(XK_a, true);
                    m_keyboard.Type(word);
                }};
    }
    Step Typed(const char* title, int nCombo, std::string word)
    {
        return {std::string("typed ") + word,
                [this, title, nCombo, word]
                {
                    QComboBox* combo = Combo(FindDialog(title), nCombo);
                    return combo && combo->currentText() == QString::fromStdString(word);
                },
                {}};
    }
    Step ClickButton(const char* title, const char* text)
    {
        return {std::string("click ") + text,
                [this, title, text]
                {
                    QPushButton* button = Button(FindDialog(title), text);
                    return button && button->isEnabled();
                },
                [this, title, text]
                {
                    QPushButton* button = Button(FindDialog(title), text);
                    m_nChanges = 0;
                    m_keyboard.Click(button->mapToGlobal(button->rect().center()));
                }};
    }
    // Esc in the dialog, once the editor is done with its work; the dialog
    // is made active first, as a click on its title would.
    std::vector<Step> CloseDialog(const char* title)
    {
        return {{"activate the dialog",
                 [this, title] { return !FindDialog(title) || EditorReady(); },
                 [this, title]
                 {
                     if (QDialog* dialog = FindDialog(title))
                         dialog->activateWindow();
                 }},
                {"Esc",
                 [this, title]
                 {
                     QDialog* dialog = FindDialog(title);
                     return !dialog || dialog->isActiveWindow();
                 },
                 [this, title]
                 {
                     if (FindDialog(title))
                         m_keyboard.Press(XK_Escape);
                 }}};
    }
    Step DialogGone(const char* title)
    {
        return {"dialog closed", [this, title] { return !FindDialog(title); }, {}};
    }

    std::vector<Step> StepsOf(const std::string& name)
    {
        std::vector<Step> steps{FocusEditor(), EditorHasFocus()};
        const auto add = [&](std::initializer_list<Step> more)
        { steps.insert(steps.end(), more.begin(), more.end()); };
        if (name == "idle")
        {
            add({Key(XK_Home, true, "Ctrl+Home"),
                 Until("at the start", [this] { return Position() == 0; })});
            if (m_nLine > 0)
                add({{"Down", [this] { return EditorReady(); },
                      [this]
                      {
                          for (int i = 0; i < m_nLine; ++i)
                              m_keyboard.Press(XK_Down);
                      }},
                     Until("on the line",
                           [this] {
                               return m_editor &&
                                      m_editor->textCursor().block().blockNumber() >= m_nLine;
                           })});
            add({{"mark", [] { return true; }, [this] { m_sinceStep.restart(); }},
                 Until("idle", [this] { return m_sinceStep.elapsed() >= m_idleMs; })});
        }
        else if (name == "end")
            add({Key(XK_End, false, "End"),
                 Until("moved", [this] { return Position() > m_nBefore; })});
        else if (name == "x")
            add({Key(XK_x, false, "x"),
                 Until("typed", [this] { return m_nChanges > 0 && EditorReady(); })});
        else if (name == "backspace")
            add({Key(XK_BackSpace, false, "Backspace"),
                 Until("erased", [this] { return m_nChanges > 0 && EditorReady(); })});
        else if (name == "home")
            add({Key(XK_Home, false, "Home"),
                 Until("moved", [this] { return Position() < m_nBefore; })});
        else if (name == "ctrlend")
            add({Key(XK_End, true, "Ctrl+End"),
                 Until("at the end", [this] { return Position() == Characters() - 1; })});
        else if (name == "ctrlhome")
            add({Key(XK_Home, true, "Ctrl+Home"),
                 Until("at the start", [this] { return Position() == 0; })});
        else if (name == "f5")
            add({Key(XK_F5, false, "F5"),
                 Until("batch completed", [this] { return StatusSays("Query batch "); })});
        else if (name == "find")
        {
            add({Key(XK_f, true, "Ctrl+F"), TypeInto("Find", 0, m_find), Typed("Find", 0, m_find),
                 ClickButton("Find", "&Find Next"),
                 Until("found",
                       [this]
                       {
                           return EditorReady() &&
                                  m_editor->textCursor().selectedText().compare(
                                      QString::fromStdString(m_find), Qt::CaseInsensitive) == 0;
                       })});
            const std::vector<Step> close = CloseDialog("Find");
            steps.insert(steps.end(), close.begin(), close.end());
            add({DialogGone("Find")});
        }
        else if (name == "replaceall")
        {
            add({Key(XK_h, true, "Ctrl+H"), TypeInto("Replace", 0, m_replace),
                 Typed("Replace", 0, m_replace), TypeInto("Replace", 1, m_with),
                 Typed("Replace", 1, m_with), ClickButton("Replace", "Replace &All"),
                 Until("replaced", [this] { return m_nChanges > 0 && EditorReady(); })});
            const std::vector<Step> close = CloseDialog("Replace");
            steps.insert(steps.end(), close.begin(), close.end());
            add({DialogGone("Replace")});
        }
        else if (name == "undo")
            add({Key(XK_z, true, "Ctrl+Z"),
                 Until("undone", [this] { return m_nChanges > 0 && EditorReady(); })});
        else
            add({Until("a known phase", [] { return false; })});
        return steps;
    }

    void Next()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            CloseSeries();
            ++m_nPhase;
            m_phaseCpu = CpuMs(m_windowClock);
            m_phaseProcessCpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        }
        m_sincePhase.restart();
        m_nStep = 0;
        m_bTail = false;
        m_steps = m_nPhase < m_names.size() ? StepsOf(m_names[m_nPhase]) : std::vector<Step>();
    }

    // A message box: noted, and answered as a user reading it would.
    void AnswerBox()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal != m_box)
        {
            QString text;
            for (QLabel* label : modal->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    text += (text.isEmpty() ? QString() : QStringLiteral(" / ")) + label->text();
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            m_notes.push_back("box " + m_names[std::min(m_nPhase, m_names.size() - 1)] + " " +
                              text.toStdString());
            m_box = modal;
            m_bBoxAnswered = false;
            m_sinceBox.start();
        }
        // Enter goes to the box once it has the keyboard; a box that has
        // not taken it within two seconds is clicked active, as a user would.
        if (!m_bBoxAnswered && modal->isActiveWindow())
        {
            m_bBoxAnswered = true;
            m_keyboard.Press(XK_Return);
        }
        else if (!m_bBoxAnswered && m_sinceBox.elapsed() > 2000)
            modal->activateWindow();
    }

    void Drive()
    {
        if (m_nPhase >= m_names.size())
            return;
        if (m_nPhase == 0)
        {
            QPlainTextEdit* editor = FindEditor();
            if (!m_bTail && editor && editor->document()->characterCount() - 1 >= m_nChars &&
                !editor->isReadOnly())
            {
                m_editor = editor;
                QObject::connect(editor->document(), &QTextDocument::contentsChange, this,
                                 [this](int, int nRemoved, int nAdded)
                                 {
                                     if (nRemoved || nAdded)
                                         ++m_nChanges;
                                 });
                m_bTail = true;
                m_sinceStep.restart();
            }
        }
        else
        {
            AnswerBox();
            while (!m_bTail && m_nStep < m_steps.size() && m_steps[m_nStep].when())
            {
                if (m_steps[m_nStep].act)
                    m_steps[m_nStep].act();
                ++m_nStep;
                m_sinceStep.restart();
                if (m_nStep == m_steps.size())
                    m_bTail = true;
            }
        }
        const bool bDone =
            m_bTail && m_sinceStep.elapsed() >= (m_names[m_nPhase] == "idle" ? 0 : kTailMs);
        // The open goes on as long as the run may: nothing comes after it.
        const bool bCut = !m_bTail && m_nPhase > 0 && m_sincePhase.elapsed() >= m_phaseLimitMs;
        if (bCut)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_series[m_nPhase].cut = true;
            m_notes.push_back("cut " + m_names[m_nPhase] + " " +
                              (m_nPhase == 0 ? std::string("loading") : m_steps[m_nStep].what));
        }
        if (!bDone && !bCut)
            return;
        if (m_nPhase == 0 && !m_editor)
        {
            Next();
            Finish();
            return;
        }
        Next();
        if (m_nPhase >= m_names.size())
            Finish();
    }

    void Finish()
    {
        {
            // Closing may open a box, whose event loop ticks the probe.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nPhase = m_names.size();
        }
        m_driver.stop();
        if (m_editor)
            m_editor->document()->setModified(false);
        QApplication::closeAllWindows();
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    }

    std::mutex m_mutex;
    std::string m_out;
    long m_nChars;
    int m_limitSeconds;
    int m_nLine = 0;
    qint64 m_idleMs = 15000;
    qint64 m_phaseLimitMs = 120000;
    std::string m_find, m_replace, m_with;
    std::vector<std::string> m_names;
    std::vector<Series> m_series;
    Series m_all;
    std::vector<std::string> m_notes;
    QTimer m_timer;
    QTimer m_driver;
    QElapsedTimer m_clock;
    QElapsedTimer m_sincePhase;
    QElapsedTimer m_sinceStep;
    clockid_t m_windowClock = CLOCK_THREAD_CPUTIME_ID;
    double m_cpu = 0;
    double m_phaseCpu = 0;
    double m_phaseProcessCpu = 0;
    double m_startMb = 0;
    bool m_bReported = false;
    size_t m_nPhase = 0;
    size_t m_nStep = 0;
    bool m_bTail = false;
    std::vector<Step> m_steps;
    int m_nBefore = 0;
    int m_nChanges = 0;
    QPointer<QWidget> m_box;
    bool m_bBoxAnswered = false;
    QElapsedTimer m_sinceBox;
    QPointer<QPlainTextEdit> m_editor;
    Keyboard m_keyboard;
};

Probe* g_probe = nullptr;

void Install()
{
    const char* out = std::getenv("OV_LOOP_PROBE_OUT");
    const char* chars = std::getenv("OV_LONGLINE_CHARS");
    if (!out || !*out || !chars || g_probe)
        return;
    const char* limit = std::getenv("OV_LONGLINE_LIMIT");
    g_probe = new Probe(out, std::atol(chars), limit ? std::atoi(limit) : 300);
    std::atexit(
        []
        {
            if (g_probe)
                g_probe->Report(nullptr);
        });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
