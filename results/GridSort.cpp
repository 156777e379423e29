#include "results/GridSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>

namespace
{

// Where a text stands among its column's values: empty first, then the
// values of the column's kind, then texts that are none.
enum Rank : std::uint8_t
{
    RankEmpty = 0,
    RankValue = 1,
    RankOther = 2,
};

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The text as ASCII bytes, or false when it holds anything else.
bool ToAscii(const QString& text, std::string& bytes)
{
    bytes.resize(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i].unicode();
        if (c > 0x7F)
            return false;
        bytes[std::size_t(i)] = char(c);
    }
    return true;
}

// ---------------------------------------------------------------- numbers

struct NumberKey
{
    Rank rank = RankEmpty;
    bool bNaN = false;
    bool bExactInteger = false;
    double value = 0;
    long long integer = 0;
};

// Checks the number pattern of IsNumberText on ASCII bytes; bInteger tells
// whether it had neither point nor exponent.
bool MatchNumber(const std::string& s, bool& bInteger)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    bInteger = true;
    if (i < n && s[i] == '.')
    {
        bInteger = false;
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E'))
    {
        bInteger = false;
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

// The key of a number text, which may also be one of the infinities or NaN
// a database gives for floating and numeric fields.
NumberKey NumberKeyOf(const QString& text, std::string& bytes)
{
    NumberKey key;
    if (text.isEmpty())
        return key;
    key.rank = RankOther;
    if (!ToAscii(text, bytes))
        return key;
    bool bInteger = false;
    if (MatchNumber(bytes, bInteger))
    {
        const char* first = bytes.data() + (bytes[0] == '+' ? 1 : 0);
        const char* last = bytes.data() + bytes.size();
        // Values beyond a double's range still order by their sign.
        if (const auto result = std::from_chars(first, last, key.value);
            result.ec == std::errc::result_out_of_range)
        {
            const bool bNegative = *first == '-';
            const std::size_t e = bytes.find_first_of("eE");
            const bool bTiny = e != std::string::npos && bytes[e + 1] == '-';
            key.value = bTiny ? 0.0
                              : (bNegative ? -std::numeric_limits<double>::infinity()
                                           : std::numeric_limits<double>::infinity());
        }
        if (bInteger)
            key.bExactInteger =
                std::from_chars(first, last, key.integer).ec == std::errc() ? true : false;
        key.rank = RankValue;
        return key;
    }
    QString word = text.toLower();
    bool bNegative = false;
    if (word.startsWith(QLatin1Char('+')) || word.startsWith(QLatin1Char('-')))
    {
        bNegative = word[0] == QLatin1Char('-');
        word.remove(0, 1);
    }
    if (word == QLatin1String("nan"))
    {
        key.rank = RankValue;
        key.bNaN = true;
    }
    else if (word == QLatin1String("inf") || word == QLatin1String("infinity"))
    {
        key.rank = RankValue;
        key.value = bNegative ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity();
    }
    return key;
}

// ------------------------------------------------------------------ dates

struct DateKey
{
    Rank rank = RankEmpty;
    std::int64_t seconds = 0; // from 1970-01-01 00:00:00 UTC, offsets applied
    std::int64_t nanoseconds = 0;
};

// Days from 1970-01-01 of a proleptic Gregorian date (astronomical year).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

bool IsLeap(std::int64_t y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

unsigned DaysInMonth(std::int64_t y, unsigned m)
{
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// A reader of one date or time text.
class DateReader
{
public:
    explicit DateReader(const QString& text) : m_text(text) {}

    bool Read(DateKey& key)
    {
        if (!m_text.isEmpty() && !IsDigit(m_text[0]))
        {
            const QString word = m_text.toLower();
            if (word == QLatin1String("infinity") || word == QLatin1String("+infinity"))
            {
                key.seconds = std::numeric_limits<std::int64_t>::max();
                return true;
            }
            if (word == QLatin1String("-infinity"))
            {
                key.seconds = std::numeric_limits<std::int64_t>::min();
                return true;
            }
            return false;
        }
        std::int64_t days = 0;
        std::int64_t seconds = 0;
        bool bDate = false;
        if (LooksLikeDate())
        {
            if (!ReadDate(days))
                return false;
            bDate = true;
            // A time of day follows a blank (unless the era does) or a "T".
            const bool bTime = (Peek() == QLatin1Char(' ') && !IsEraNext()) ||
                               Peek() == QLatin1Char('T') || Peek() == QLatin1Char('t');
            if (bTime)
            {
                ++m_at;
                if (!ReadTime(seconds))
                    return false;
            }
        }
        else if (!ReadTime(seconds))
            return false;
        if (bDate && IsEraNext())
        {
            const QString era = m_text.mid(m_at + 1).toUpper();
            if (era != QLatin1String("BC") && era != QLatin1String("AD"))
                return false;
            m_bBc = era == QLatin1String("BC");
            if (m_bBc)
                days = m_nBcDays;
            m_at = m_text.size();
        }
        if (!AtEnd() || (bDate && !(m_bBc ? m_bBcDayExists : m_bAdDayExists)))
            return false;
        key.seconds = days * 86400 + seconds;
        key.nanoseconds = m_nNanoseconds;
        return true;
    }

private:
    bool AtEnd() const { return m_at >= m_text.size(); }
    QChar Peek() const { return AtEnd() ? QChar() : m_text[m_at]; }

    bool IsEraNext() const
    {
        return m_at + 3 == m_text.size() && m_text[m_at] == QLatin1Char(' ') &&
               !IsDigit(m_text[m_at + 1]);
    }

    // A date begins with digits and then "-" or "/".
    bool LooksLikeDate() const
    {
        qsizetype i = 0;
        while (i < m_text.size() && IsDigit(m_text[i]))
            ++i;
        return i > 0 && i < m_text.size() &&
               (m_text[i] == QLatin1Char('-') || m_text[i] == QLatin1Char('/'));
    }

    // Digits from here: at least minDigits, at most maxDigits.
    bool Number(std::int64_t& value, int minDigits, int maxDigits)
    {
        value = 0;
        int count = 0;
        while (!AtEnd() && IsDigit(Peek()) && count < maxDigits)
        {
            value = value * 10 + (Peek().unicode() - '0');
            ++m_at;
            ++count;
        }
        return count >= minDigits && (AtEnd() || !IsDigit(Peek()));
    }

    bool Expect(QChar c)
    {
        if (Peek() != c)
            return false;
        ++m_at;
        return true;
    }

    bool ReadDate(std::int64_t& days)
    {
        std::int64_t year = 0;
        std::int64_t month = 0;
        std::int64_t day = 0;
        if (!Number(year, 1, 9))
            return false;
        const QChar separator = Peek();
        if (!Expect(separator) || !Number(month, 1, 2) || !Expect(separator) || !Number(day, 1, 2))
            return false;
        // Year n BC is astronomical year 1 - n, whose leap years differ.
        const std::int64_t bcYear = 1 - year;
        if (month < 1 || month > 12 || day < 1)
            return false;
        m_bAdDayExists = day <= DaysInMonth(year, unsigned(month));
        m_bBcDayExists = day <= DaysInMonth(bcYear, unsigned(month));
        days = DaysFromCivil(year, unsigned(month), unsigned(day));
        m_nBcDays = DaysFromCivil(bcYear, unsigned(month), unsigned(day));
        return m_bAdDayExists || m_bBcDayExists;
    }

    bool ReadTime(std::int64_t& seconds)
    {
        std::int64_t hour = 0;
        std::int64_t minute = 0;
        std::int64_t second = 0;
        if (!Number(hour, 1, 2) || !Expect(QLatin1Char(':')) || !Number(minute, 2, 2))
            return false;
        if (Expect(QLatin1Char(':')))
        {
            if (!Number(second, 2, 2))
                return false;
            if (Expect(QLatin1Char('.')))
            {
                int count = 0;
                std::int64_t scale = 100000000;
                while (!AtEnd() && IsDigit(Peek()))
                {
                    if (count < 9)
                        m_nNanoseconds += (Peek().unicode() - '0') * scale;
                    scale /= 10;
                    ++count;
                    ++m_at;
                }
                if (count == 0)
                    return false;
            }
        }
        if (hour > 24 || minute > 59 || second > 60)
            return false;
        seconds = hour * 3600 + minute * 60 + second;
        return ReadOffset(seconds);
    }

    // An offset east of UTC makes the local time later than the instant.
    bool ReadOffset(std::int64_t& seconds)
    {
        if (Expect(QLatin1Char('Z')) || Expect(QLatin1Char('z')))
            return true;
        if (Peek() != QLatin1Char('+') && Peek() != QLatin1Char('-'))
            return true;
        const int sign = Peek() == QLatin1Char('-') ? -1 : 1;
        ++m_at;
        std::int64_t hours = 0;
        std::int64_t minutes = 0;
        std::int64_t secs = 0;
        if (!Number(hours, 2, 2))
            return false;
        if (Expect(QLatin1Char(':')) && !Number(minutes, 2, 2))
            return false;
        if (Expect(QLatin1Char(':')) && !Number(secs, 2, 2))
            return false;
        if (hours > 15 || minutes > 59 || secs > 59)
            return false;
        seconds -= sign * (hours * 3600 + minutes * 60 + secs);
        return true;
    }

    const QString& m_text;
    qsizetype m_at = 0;
    std::int64_t m_nNanoseconds = 0;
    std::int64_t m_nBcDays = 0;
    bool m_bBc = false;
    bool m_bAdDayExists = true;
    bool m_bBcDayExists = true;
};

DateKey DateKeyOf(const QString& text)
{
    DateKey key;
    if (text.isEmpty())
        return key;
    key.rank = DateReader(text).Read(key) ? RankValue : RankOther;
    return key;
}

// ------------------------------------------------------------- ordering

// Set when the sort is to stop: the passes below give up at their next
// step and leave an order nobody uses.
using StopFlag = const std::atomic<bool>*;
bool Stopped(StopFlag pStop)
{
    return pStop && pStop->load(std::memory_order_relaxed);
}
// Items between two looks at the stop flag in a pass over a column.
constexpr std::size_t kStopStride = 16384;

// A position in the column and its key at one level.
struct Item
{
    std::uint64_t key;
    long index;
};

// Sorts items by key, ascending and stable: a radix sort, least
// significant byte first, skipping the bytes every key shares. Keys are
// read once a level, never compared, so a million rows sort in a few
// passes over memory.
void RadixSort(std::vector<Item>& items, std::vector<Item>& buffer, StopFlag pStop)
{
    const std::size_t n = items.size();
    if (n < 2)
        return;
    std::vector<std::array<std::size_t, 256>> counts(8);
    for (const Item& item : items)
        for (int b = 0; b < 8; ++b)
            ++counts[std::size_t(b)][(item.key >> (8 * b)) & 0xFF];
    buffer.resize(n);
    for (int b = 0; b < 8; ++b)
    {
        const std::array<std::size_t, 256>& count = counts[std::size_t(b)];
        if (count[(items[0].key >> (8 * b)) & 0xFF] == n)
            continue;
        if (Stopped(pStop))
            return;
        std::array<std::size_t, 256> offsets;
        std::size_t sum = 0;
        for (std::size_t digit = 0; digit < 256; ++digit)
        {
            offsets[digit] = sum;
            sum += count[digit];
        }
        for (const Item& item : items)
            buffer[offsets[(item.key >> (8 * b)) & 0xFF]++] = item;
        items.swap(buffer);
    }
}

// Keys of every position of the column, one vector a level, the most
// significant level first.
using KeyLevels = std::vector<std::vector<std::uint64_t>>;
// A full comparison of two positions whose keys are equal at every level.
using TieLess = std::function<bool(long, long)>;

// Orders positions by their keys (descending when not bAscending), equal
// keys keeping their order, then orders each run of equal keys by tieLess
// when one is given.
void SortPositions(std::vector<long>& positions, const KeyLevels& levels, bool bAscending,
                   const TieLess& tieLess, StopFlag pStop)
{
    std::vector<Item> items(positions.size());
    std::vector<Item> buffer;
    for (std::size_t i = 0; i < positions.size(); ++i)
        items[i].index = positions[i];
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
    {
        for (Item& item : items)
        {
            const std::uint64_t key = (*level)[std::size_t(item.index)];
            item.key = bAscending ? key : ~key;
        }
        RadixSort(items, buffer, pStop);
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        positions[i] = items[i].index;
    if (!tieLess || Stopped(pStop))
        return;
    const auto sameKeys = [&](long a, long b)
    {
        for (const std::vector<std::uint64_t>& level : levels)
            if (level[std::size_t(a)] != level[std::size_t(b)])
                return false;
        return true;
    };
    for (std::size_t first = 0; first < positions.size();)
    {
        std::size_t last = first + 1;
        while (last < positions.size() && sameKeys(positions[first], positions[last]))
            ++last;
        if (last - first > 1)
        {
            if (bAscending)
                std::stable_sort(positions.begin() + long(first), positions.begin() + long(last),
                                 tieLess);
            else
                std::stable_sort(positions.begin() + long(first), positions.begin() + long(last),
                                 [&](long a, long b) { return tieLess(b, a); });
        }
        first = last;
    }
}

// The case-folded text as UTF-8, whose byte order is the order of its code
// points.
void AppendFolded(const QString& text, std::string& arena)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
    {
        char32_t c = units[i];
        if (c < 0x80)
        {
            arena += char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
        c = QChar::toCaseFolded(c);
        if (c < 0x800)
        {
            arena += char(0xC0 | (c >> 6));
        }
        else
        {
            if (c < 0x10000)
                arena += char(0xE0 | (c >> 12));
            else
            {
                arena += char(0xF0 | (c >> 18));
                arena += char(0x80 | ((c >> 12) & 0x3F));
            }
            arena += char(0x80 | ((c >> 6) & 0x3F));
        }
        arena += char(0x80 | (c & 0x3F));
    }
}

// Orders positions by their texts without regard to case: the first 24
// bytes of each folded text are the keys, the whole texts break ties.
void SortTexts(std::vector<long>& positions, const std::vector<QString>& texts, bool bAscending,
               StopFlag pStop)
{
    const std::size_t m = positions.size();
    if (m < 2)
        return;
    // Keys by slot: the place of a text among the positions.
    constexpr std::size_t kLevels = 3;
    std::string arena;
    arena.reserve(m * 16);
    std::vector<std::size_t> ends(m + 1, 0);
    KeyLevels levels(kLevels, std::vector<std::uint64_t>(m, 0));
    for (std::size_t slot = 0; slot < m; ++slot)
    {
        if (slot % kStopStride == 0 && Stopped(pStop))
            return;
        const std::size_t start = arena.size();
        AppendFolded(texts[std::size_t(positions[slot])], arena);
        ends[slot + 1] = arena.size();
        for (std::size_t level = 0; level < kLevels; ++level)
        {
            std::uint64_t key = 0;
            for (std::size_t b = 0; b < 8; ++b)
            {
                const std::size_t at = start + level * 8 + b;
                key = key << 8 | (at < arena.size() ? std::uint8_t(arena[at]) : 0);
            }
            levels[level][slot] = key;
        }
    }
    const std::string_view folded(arena);
    const TieLess tieLess = [&](long a, long b)
    {
        const auto ia = std::size_t(a);
        const auto ib = std::size_t(b);
        return folded.substr(ends[ia], ends[ia + 1] - ends[ia]) <
               folded.substr(ends[ib], ends[ib + 1] - ends[ib]);
    };
    std::vector<long> bySlot(m);
    std::iota(bySlot.begin(), bySlot.end(), 0L);
    SortPositions(bySlot, levels, bAscending, tieLess, pStop);
    std::vector<long> sorted(m);
    for (std::size_t i = 0; i < m; ++i)
        sorted[i] = positions[std::size_t(bySlot[i])];
    positions.swap(sorted);
}

// A double as a key whose unsigned order is the numbers' order (0 and -0
// alike); NaN after +infinity.
std::uint64_t OrderedBits(double value, bool bNaN)
{
    if (bNaN)
        return std::numeric_limits<std::uint64_t>::max();
    if (value == 0)
        value = 0;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return bits >> 63 ? ~bits : bits | (std::uint64_t(1) << 63);
}

// The order of the column's values of its kind (rank RankValue); others
// are placed by the caller.
void SortValues(std::vector<long>& positions, const std::vector<QString>& texts, GridSortKind kind,
                bool bAscending, std::vector<Rank>& ranks, StopFlag pStop)
{
    const std::size_t n = texts.size();
    ranks.assign(n, RankEmpty);
    switch (kind)
    {
    case GridSortKind::Number:
    {
        KeyLevels levels(1, std::vector<std::uint64_t>(n, 0));
        std::vector<long long> integers(n, 0);
        std::string bytes;
        for (std::size_t i = 0; i < n; ++i)
        {
            if (i % kStopStride == 0 && Stopped(pStop))
                return;
            const NumberKey key = NumberKeyOf(texts[i], bytes);
            ranks[i] = key.rank;
            levels[0][i] = OrderedBits(key.value, key.bNaN);
            // Doubles hold integers exactly only up to 2^53: beyond, equal
            // doubles order by their 64-bit values.
            integers[i] = key.bExactInteger      ? key.integer
                          : key.value >= 9.2e18  ? std::numeric_limits<long long>::max()
                          : key.value <= -9.2e18 ? std::numeric_limits<long long>::min()
                                                 : static_cast<long long>(key.value);
        }
        std::erase_if(positions, [&](long i) { return ranks[std::size_t(i)] != RankValue; });
        SortPositions(
            positions, levels, bAscending,
            [&](long a, long b) { return integers[std::size_t(a)] < integers[std::size_t(b)]; },
            pStop);
        return;
    }
    case GridSortKind::Date:
    {
        KeyLevels levels(2, std::vector<std::uint64_t>(n, 0));
        for (std::size_t i = 0; i < n; ++i)
        {
            if (i % kStopStride == 0 && Stopped(pStop))
                return;
            const DateKey key = DateKeyOf(texts[i]);
            ranks[i] = key.rank;
            levels[0][i] = std::uint64_t(key.seconds) ^ (std::uint64_t(1) << 63);
            levels[1][i] = std::uint64_t(key.nanoseconds);
        }
        std::erase_if(positions, [&](long i) { return ranks[std::size_t(i)] != RankValue; });
        SortPositions(positions, levels, bAscending, nullptr, pStop);
        return;
    }
    case GridSortKind::Text:
    default:
        for (std::size_t i = 0; i < n; ++i)
            ranks[i] = texts[i].isEmpty() ? RankEmpty : RankValue;
        std::erase_if(positions, [&](long i) { return ranks[std::size_t(i)] != RankValue; });
        SortTexts(positions, texts, bAscending, pStop);
        return;
    }
}

} // namespace

bool IsNumberText(const QString& text)
{
    std::string bytes;
    bool bInteger = false;
    return ToAscii(text, bytes) && MatchNumber(bytes, bInteger);
}

bool IsDateTimeText(const QString& text)
{
    DateKey key;
    return !text.isEmpty() && DateReader(text).Read(key);
}

GridSortKind ColumnSortKind(const std::vector<QString>& texts, bool bNumberField, bool bDateField,
                            const std::atomic<bool>* pStop)
{
    if (bNumberField)
        return GridSortKind::Number;
    if (bDateField)
        return GridSortKind::Date;
    bool bAny = false;
    bool bNumbers = true;
    bool bDates = true;
    std::size_t seen = 0;
    for (const QString& text : texts)
    {
        if (seen++ % kStopStride == 0 && Stopped(pStop))
            return GridSortKind::Text;
        if (text.isEmpty())
            continue;
        bAny = true;
        if (bNumbers)
            bNumbers = IsNumberText(text);
        if (bDates)
            bDates = IsDateTimeText(text);
        if (!bNumbers && !bDates)
            return GridSortKind::Text;
    }
    if (!bAny)
        return GridSortKind::Text;
    return bNumbers ? GridSortKind::Number : GridSortKind::Date;
}

std::vector<long> GridSortOrder(const std::vector<QString>& texts, GridSortKind kind,
                                bool bAscending, const std::atomic<bool>* pStop)
{
    std::vector<long> values(texts.size());
    std::iota(values.begin(), values.end(), 0L);
    std::vector<Rank> ranks;
    SortValues(values, texts, kind, bAscending, ranks, pStop);
    if (Stopped(pStop))
        return {};
    std::vector<long> empty;
    std::vector<long> others;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (ranks[i] == RankEmpty)
            empty.push_back(long(i));
        else if (ranks[i] == RankOther)
            others.push_back(long(i));
    SortTexts(others, texts, bAscending, pStop);
    if (Stopped(pStop))
        return {};
    // Empty cells are the smallest values, texts of another kind the largest.
    std::vector<long> order;
    order.reserve(texts.size());
    const std::array<const std::vector<long>*, 3> parts =
        bAscending ? std::array<const std::vector<long>*, 3>{&empty, &values, &others}
                   : std::array<const std::vector<long>*, 3>{&others, &values, &empty};
    for (const std::vector<long>* part : parts)
        order.insert(order.end(), part->begin(), part->end());
    return order;
}
