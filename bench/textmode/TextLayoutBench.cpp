// Qt alone, no program code: appends lines of about 20 characters in slices
// of 8,192 characters at the end of a shown, non-wrapping, read-only text
// widget, as the output pane's appender does, and prints the slowest slice,
// where it came, the total time and the paragraphs the document holds.
//
//   bench_textlayout plain|rich [LINES] [packed]
//
// plain is a QPlainTextEdit (its layout counts lines), rich a QTextEdit (its
// layout counts pixels); packed keeps up to 64 lines in one paragraph
// (U+2028 between them), as the pane does. A slice slower than 3 s ends the
// run (the widget has met a layout edge). Memory: run it under
// /usr/bin/time -f %M.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr qsizetype kSliceChars = 8192;
constexpr int kLinesPerParagraph = 64;
constexpr double kGiveUpMs = 3000;

template <class Widget> int Run(Widget* widget, long lines, bool bPacked)
{
    widget->setLineWrapMode(Widget::NoWrap);
    widget->setReadOnly(true);
    widget->setUndoRedoEnabled(false);
    widget->resize(800, 600);
    widget->show();
    QApplication::processEvents();
    QTextCursor cursor(widget->document());
    QString slice;
    long done = 0;
    int inParagraph = 0;
    double worstMs = 0;
    long worstAt = 0;
    QElapsedTimer all;
    all.start();
    while (done < lines)
    {
        slice.clear();
        while (slice.size() < kSliceChars && done < lines)
        {
            if (done > 0)
            {
                if (bPacked && inParagraph < kLinesPerParagraph - 1)
                {
                    slice += QChar(QChar::LineSeparator);
                    ++inParagraph;
                }
                else
                {
                    slice += QLatin1Char('\n');
                    inParagraph = 0;
                }
            }
            slice += QStringLiteral("row %1 abcdefghij").arg(done, 7, 10, QLatin1Char('0'));
            ++done;
        }
        QElapsedTimer clock;
        clock.start();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(slice);
        widget->verticalScrollBar()->setValue(widget->verticalScrollBar()->maximum());
        QApplication::processEvents();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (ms > worstMs)
        {
            worstMs = ms;
            worstAt = done;
        }
        if (ms > kGiveUpMs)
        {
            std::printf("gave up: a slice took %.0f ms at %ld lines\n", ms, done);
            break;
        }
    }
    std::printf("lines %ld, characters %d, paragraphs %d, slowest slice %.1f ms at %ld lines, "
                "total %lld ms\n",
                done, widget->document()->characterCount(), widget->document()->blockCount(),
                worstMs, worstAt, static_cast<long long>(all.elapsed()));
    return worstMs > kGiveUpMs ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const char* kind = argc > 1 ? argv[1] : "plain";
    const long lines = argc > 2 ? std::atol(argv[2]) : 3000000;
    const bool bPacked = argc > 3 && std::strcmp(argv[3], "packed") == 0;
    if ((std::strcmp(kind, "plain") != 0 && std::strcmp(kind, "rich") != 0) || lines <= 0)
    {
        std::fprintf(stderr, "usage: bench_textlayout plain|rich [LINES] [packed]\n");
        return 2;
    }
    std::printf("%s, %s, %ld lines\n",
                std::strcmp(kind, "plain") == 0 ? "QPlainTextEdit" : "QTextEdit",
                bPacked ? "64 lines a paragraph" : "a paragraph a line", lines);
    if (std::strcmp(kind, "plain") == 0)
    {
        QPlainTextEdit widget;
        return Run(&widget, lines, bPacked);
    }
    QTextEdit widget;
    return Run(&widget, lines, bPacked);
}
