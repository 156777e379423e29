// CContentsText: the read-only text of the View Contents dialog. A value may
// be one line of many megabytes; a text control lays out a line whole each
// time it is shown, so such a line is shown in pieces of a bounded length,
// each on a line of its own, cut after a blank near the end of a piece where
// there is one. What the user copies is the value itself: a piece's end adds
// nothing, and a line end of the value comes back as it was (CR LF, LF or
// CR).
//
// A long value goes in a few milliseconds a turn while the window stays
// live: its first lines show at once and the rest follows at the end, the
// caret, selection and scroll position kept. Meanwhile the keys the text
// takes (caret, selection, copy) wait and are handled in their order once
// the whole text is in, as are Select All and Copy of the context menu, so
// they always act on the whole value. Esc, Tab and Enter go on to the
// dialog at once. A new value drops what waited. UI thread only.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CContentsText : public QPlainTextEdit
{
public:
    explicit CContentsText(QWidget* parent);
    ~CContentsText() override;

    // Shows value with the caret at the start.
    void SetValue(const QString& value);
    // Whether the whole value is in the control and the steps that waited
    // for it are done (false while a long value's text is being built).
    bool IsWhole() const;
    // The value as the control shows it: its lines, with the value's own
    // line ends between them and nothing where a long line was cut.
    QString ShownValue() const;
    // The longest line the control holds.
    int LongestShownLine() const;
    // Select All and Copy as the context menu gives them: on the whole value,
    // once it is in.
    void SelectAllText();
    void CopyText();

protected:
    bool event(QEvent* e) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    struct Build;

    // Where in the value the text at position nPos of the control stands.
    qsizetype ValuePosition(int nPos) const;
    // Ends the build under way, if any, and drops what it made.
    void StopBuild();
    // Adds lines at the end for a few milliseconds; once the text is whole,
    // handles what waited.
    void BuildSome();
    // Runs now when the whole value is in and nothing waits, else once it
    // is, after what waits.
    void WhenWhole(std::function<void()> action);
    // Whether steps wait: the whole value is not in yet, or what waited
    // is still being handled.
    bool Holding() const;
    // Handles the first step that waits, and the next in a later turn.
    void ReplayHeld();

    QString m_value;
    // For each line of the control: where it begins in the value.
    std::vector<qsizetype> m_lineStarts;
    std::unique_ptr<Build> m_build;
    QTimer m_buildTimer;
    // What waits for the whole value, in the order it came.
    std::deque<std::function<void()>> m_pending;
    bool m_bReplaying = false;
};
