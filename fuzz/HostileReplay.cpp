// Runs a fuzz target's one-input check, without the fuzzing engine, over
// every seed and every word of the hostile dictionary: each word alone, many
// times over, and put into each seed at its start, middle, end and after
// each of its field separators. The plain build runs this as a test, so the
// outside text that has broken parsers before is tried on every run and
// under the sanitizers, not only when somebody fuzzes.
//   hostile_<target> <dictionary> <seed folder>
// Ends 0 when every input passed; a failing check aborts, as under the
// fuzzer.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The words of a dictionary in libFuzzer's form: one quoted word a line,
// with \xNN, \\ and \" escapes; other lines are comments.
bool ReadDictionary(const QString& path, std::vector<QByteArray>& words)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (QByteArray line : file.readAll().split('\n'))
    {
        line = line.trimmed();
        const qsizetype open = line.indexOf('"');
        const qsizetype close = line.lastIndexOf('"');
        if (line.startsWith('#') || open < 0 || close <= open)
            continue;
        QByteArray word;
        for (qsizetype i = open + 1; i < close; ++i)
        {
            if (line[i] != '\\' || i + 1 >= close)
            {
                word += line[i];
                continue;
            }
            if (line[i + 1] == 'x' && i + 3 < close && HexValue(line[i + 2]) >= 0 &&
                HexValue(line[i + 3]) >= 0)
            {
                word += static_cast<char>(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3]));
                i += 3;
            }
            else
            {
                word += line[i + 1];
                ++i;
            }
        }
        words.push_back(word);
    }
    return !words.empty();
}

void Run(const QByteArray& input, long& count)
{
    // A copy of its own, so that a read past the end is the sanitizers' to see.
    std::vector<std::uint8_t> bytes(input.begin(), input.end());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++count;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fputs("usage: hostile_<target> <dictionary> <seed folder>\n", stderr);
        return 2;
    }
    // Targets that write settings write them here, never into the user's.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8());
    std::vector<QByteArray> words;
    if (!ReadDictionary(QString::fromLocal8Bit(argv[1]), words))
    {
        std::fprintf(stderr, "no words in %s\n", argv[1]);
        return 2;
    }
    std::vector<QByteArray> seeds;
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
    {
        QFile seed(folder.filePath(name));
        if (seed.open(QIODevice::ReadOnly))
            seeds.push_back(seed.readAll());
    }
    if (seeds.empty())
    {
        std::fprintf(stderr, "no seeds in %s\n", argv[2]);
        return 2;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    long count = 0;
    for (const QByteArray& word : words)
    {
        Run(word, count);
        Run(word.repeated(40), count);
    }
    for (const QByteArray& seed : seeds)
    {
        Run(seed, count);
        std::vector<qsizetype> places{0, seed.size() / 2, seed.size()};
        for (qsizetype at = seed.indexOf('\0'); at >= 0; at = seed.indexOf('\0', at + 1))
            places.push_back(at + 1);
        for (const QByteArray& word : words)
            for (const qsizetype at : places)
                Run(QByteArray(seed).insert(at, word), count);
    }
    std::printf("%ld inputs passed\n", count);
    return 0;
}
