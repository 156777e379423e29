// The parts of a query window's title: caption + " - " + name + " - (" +
// excerpt + ")". The caption names the connection, the name the file (or
// "Untitled_<n>") with a "*" once the text changed, the excerpt the start
// of the SQL text. Pure text functions; any thread; nothing throws.
#pragma once

#include <QString>

// At most the first 15 characters of text, followed by "..." when it was
// longer, with CR and LF made blanks and the whole trimmed; "New Query" for
// an empty text.
QString QueryTitleExcerpt(const QString& text);

// The whole title. Every " - " inside the caption is written " -- ", so the
// first " - " of a title always ends the caption; an empty caption is left
// out with its " - ". CR and LF become blanks and the title is trimmed.
QString ComposeQueryTitle(const QString& caption, const QString& name, const QString& excerpt);

// The name given with a new window's title ("Untitled_1 - (New Query)"
// gives "Untitled_1"): the text before its first " - "; any other title is
// a name as a whole.
QString QueryTitleNameOf(const QString& title);
