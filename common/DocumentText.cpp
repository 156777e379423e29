#include "common/DocumentText.h"

#include <QTextDocument>

QString DocumentPlainText(const QTextDocument& document)
{
    QString text = document.toRawText();
    // One pass without a branch a character: the compiler turns it into
    // vector compares. The string is the document's fresh copy, so writing
    // to it copies nothing.
    char16_t* const data = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i)
    {
        const char16_t c = data[i];
        const bool lineEnd = c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
                             c == 0xfdd0 /* a frame begins */ || c == 0xfdd1 /* a frame ends */;
        data[i] = lineEnd ? u'\n' : c == QChar::Nbsp ? u' ' : c;
    }
    return text;
}
