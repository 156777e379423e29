// A text document's characters as plain text, the same text
// QTextDocument::toPlainText gives (paragraph, line and frame separators as
// line feeds, non-breaking spaces as spaces), read at a fraction of its
// cost: a script run whole is read once at each Execute.
//
// Any thread that owns the document; does not throw but for std::bad_alloc.
#pragma once

#include <QString>

class QTextDocument;

QString DocumentPlainText(const QTextDocument& document);

// Turns text, in place, into the plain text a document holding it gives
// back (as above): what a run of it reads when it is not put into an
// editor first.
void MakeDocumentPlainText(QString& text);
