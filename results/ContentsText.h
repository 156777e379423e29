// CContentsText: the read-only text of the View Contents dialog. A value may
// be one line of many megabytes; a text control lays out a line whole each
// time it is shown, so such a line is shown in pieces of a bounded length,
// each on a line of its own, cut after a blank near the end of a piece where
// there is one. What the user copies is the value itself: a piece's end adds
// nothing, and a line end of the value comes back as it was (CR LF, LF or
// CR). UI thread only.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <vector>

class CContentsText : public QPlainTextEdit
{
public:
    explicit CContentsText(QWidget* parent);

    // Shows value with the caret at the start.
    void SetValue(const QString& value);
    // The value as the control shows it: its lines, with the value's own
    // line ends between them and nothing where a long line was cut.
    QString ShownValue() const;
    // The longest line the control holds.
    int LongestShownLine() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Where in the value the text at position nPos of the control stands.
    qsizetype ValuePosition(int nPos) const;

    QString m_value;
    // For each line of the control: where it begins in the value.
    std::vector<qsizetype> m_lineStarts;
};
