// One large script of long lines that the tests of the editor's slice paths
// share (the run of a text over 4 MiB, Copy of over 1 MiB, Match Brace
// across more than 256 K characters, Find): ten statements, each storing a
// value of 100 lines of 4,500 characters, so the editor shows every line
// cut into five display lines and holds thousands of cuts before the end of
// the text. Letters beyond ASCII are spread through the lines (none beyond
// the basic plane: the bundled SQLite driver takes no such character). The
// word "needleword" appears once, in the ninth value, across a cut. Built
// once per process; test main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport
{

struct LargeCutScript
{
    // The script: a CREATE TABLE batch, then each value's INSERT batch,
    // batches ended by GO lines.
    QString text;
    // The value statement k stores under id k.
    std::vector<QString> values;
    // Where the "(" after "VALUES " of statement k stands in text, and the
    // ")" that closes it.
    std::vector<long> opens;
    std::vector<long> closes;
    // The one "needleword" of the text.
    long nNeedle = -1;
};

inline const LargeCutScript& TheLargeCutScript()
{
    static const LargeCutScript script = []
    {
        LargeCutScript s;
        s.text = QStringLiteral("CREATE TABLE big (id INTEGER, v TEXT)\nGO\n");
        for (int k = 0; k < 10; ++k)
        {
            QStringList lines;
            for (int n = 0; n < 100; ++n)
            {
                QString line = QStringLiteral("k%1 n%2 ").arg(k).arg(n);
                while (line.size() < 999)
                    line += QStringLiteral("w%1 ").arg(line.size() % 89);
                line.truncate(997);
                line += QStringLiteral("äöü");
                for (int m = 0; line.size() < 4500; ++m)
                    line +=
                        m % 17 == 0 ? QStringLiteral("Grüße ") : QStringLiteral("x%1 ").arg(m % 7);
                line.truncate(4500);
                if (k == 8 && n == 50)
                    line.replace(2995, 10, QStringLiteral("needleword"));
                lines << line;
            }
            const QString value = lines.join(QLatin1Char('\n'));
            s.values.push_back(value);
            const QString head = QStringLiteral("INSERT INTO big VALUES (%1, '").arg(k);
            const long nStatement = static_cast<long>(s.text.size());
            s.opens.push_back(nStatement + static_cast<long>(head.indexOf(QLatin1Char('('))));
            s.text += head + value + QStringLiteral("')");
            s.closes.push_back(static_cast<long>(s.text.size()) - 1);
            s.text += QStringLiteral("\nGO\n");
        }
        s.nNeedle = static_cast<long>(s.text.indexOf(QLatin1String("needleword")));
        return s;
    }();
    return script;
}

} // namespace testsupport
