#include "common/DocumentText.h"

#include <QTextDocument>

QString DocumentPlainText(const QTextDocument& document)
{
    // The string is the document's fresh copy, so writing to it copies
    // nothing.
    QString text = document.toRawText();
    MakeDocumentPlainText(text);
    return text;
}

void MakeDocumentPlainText(QString& text)
{
    // One pass without a branch a character: the compiler turns it into
    // vector compares.
    char16_t* const data = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i)
    {
        const char16_t c = data[i];
        const bool lineEnd = c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
                             c == 0xfdd0 /* a frame begins */ || c == 0xfdd1 /* a frame ends */;
        data[i] = lineEnd ? u'\n' : c == QChar::Nbsp ? u' ' : c;
    }
}
