#include "platform/grid/detail/CellStore.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace grid::detail
{

namespace
{

constexpr long kBlockRows = 1024;
constexpr std::uint32_t kEmpty = UINT32_MAX;
// Once a block's dead bytes pass both this size and half its bytes, the
// block is compacted.
constexpr std::size_t kCompactFloor = 64 * 1024;

bool FitsLatin1(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
}

std::size_t VarintSize(std::uint64_t value)
{
    std::size_t n = 1;
    while (value >= 0x80)
    {
        value >>= 7;
        ++n;
    }
    return n;
}

// The header is (length << 1 | wide) as a little-endian base-128 number.
struct CellHeader
{
    std::uint64_t length = 0;
    bool wide = false;
    std::size_t headerBytes = 0;

    std::size_t TotalBytes() const { return headerBytes + length * (wide ? 2 : 1); }
};

CellHeader ReadHeader(const char* p)
{
    std::uint64_t value = 0;
    int shift = 0;
    std::size_t n = 0;
    for (;;)
    {
        const auto byte = static_cast<unsigned char>(p[n++]);
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
        shift += 7;
    }
    return {value >> 1, (value & 1) != 0, n};
}

std::size_t EncodedSize(const QString& text, bool wide)
{
    const auto length = std::uint64_t(text.size());
    return VarintSize(length << 1 | (wide ? 1 : 0)) + length * (wide ? 2 : 1);
}

void Encode(char* p, const QString& text, bool wide)
{
    std::uint64_t value = std::uint64_t(text.size()) << 1 | (wide ? 1 : 0);
    while (value >= 0x80)
    {
        *p++ = char((value & 0x7F) | 0x80);
        value >>= 7;
    }
    *p++ = char(value);
    if (wide)
        std::memcpy(p, text.constData(), std::size_t(text.size()) * 2);
    else
        for (QChar c : text)
            *p++ = char(c.unicode());
}

// Texts up to this length are encoded in one pass (EncodeOnePass).
constexpr std::size_t kOnePassLength = 4096;

// Writes text after a header of headerBytes bytes (its length's, which is
// the same for both forms) as Latin-1 bytes while checking they all fit;
// when one does not, writes it again as UTF-16 over them. Needs room for the
// UTF-16 form; answers the bytes written.
std::size_t EncodeOnePass(char* p, const QString& text, std::size_t headerBytes)
{
    const auto length = std::size_t(text.size());
    const char16_t* source = reinterpret_cast<const char16_t*>(text.constData());
    auto* out = reinterpret_cast<unsigned char*>(p + headerBytes);
    char16_t high = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        out[i] = static_cast<unsigned char>(source[i]);
        high |= source[i];
    }
    const bool wide = high >= 0x100;
    if (wide)
        std::memcpy(out, source, length * 2);
    std::uint64_t value = std::uint64_t(length) << 1 | (wide ? 1 : 0);
    while (value >= 0x80)
    {
        *p++ = char((value & 0x7F) | 0x80);
        value >>= 7;
    }
    *p = char(value);
    return headerBytes + length * (wide ? 2 : 1);
}

QString Decode(const char* p)
{
    const CellHeader header = ReadHeader(p);
    const char* data = p + header.headerBytes;
    if (!header.wide)
        return QString::fromLatin1(data, qsizetype(header.length));
    QString text(qsizetype(header.length), Qt::Uninitialized);
    std::memcpy(text.data(), data, header.length * 2);
    return text;
}

// The bytes of the cell at p, header included.
std::size_t CellBytes(const char* p)
{
    return ReadHeader(p).TotalBytes();
}

// The bytes of a row record of cols cells at p.
std::size_t RecordBytes(const char* p, long cols)
{
    const char* cell = p;
    for (long c = 0; c < cols; ++c)
        cell += CellBytes(cell);
    return std::size_t(cell - p);
}

// The worst-case bytes a text takes, and whether it is encoded in one pass
// (room for its UTF-16 form) or measured first.
std::size_t RoomFor(const QString& text)
{
    const auto length = std::size_t(text.size());
    if (length <= kOnePassLength)
        return VarintSize(std::uint64_t(length) << 1) + 2 * length;
    return EncodedSize(text, !FitsLatin1(text));
}

// Writes text at p in the room RoomFor gave it; answers the bytes used.
std::size_t EncodeCell(char* p, const QString& text)
{
    const auto length = std::size_t(text.size());
    if (length <= kOnePassLength)
        return EncodeOnePass(p, text, VarintSize(std::uint64_t(length) << 1));
    const bool wide = !FitsLatin1(text);
    Encode(p, text, wide);
    return EncodedSize(text, wide);
}

} // namespace

// A block's rows are records in chunks of at most 1 MB (a longer record gets
// a chunk of its own), so the arena grows without copying what it holds: a
// record's position is the chunk number (12 bits) and the offset in it (20
// bits). A record holds each of the row's cells in column order, an empty
// one as a zero-length header; a cell is found by stepping over the cells
// before it. Room is handed out unwritten (the encoder fills it, nothing
// zeroes it first). Chunks for rows written the first time (a fill) and for
// a rebuild are pieces of the store's arena, where each gives its spare room
// back in place and the next follows it; chunks for rewritten rows and
// packed blocks come from malloc, whose freed room is used again, as a
// rewrite's dead room in the arena would not be.
struct CellStore::Block
{
    static constexpr std::size_t kOffsetBits = 20;
    static constexpr std::size_t kChunkBytes = std::size_t(1) << kOffsetBits;
    static constexpr std::size_t kMaxChunks = (std::size_t(1) << (32 - kOffsetBits)) - 1;

    struct Chunk
    {
        char* data = nullptr;
        std::size_t size = 0;
        std::size_t capacity = 0;
        bool pooled = false; // a piece of the arena, else malloc'd
    };

    explicit Block(CellArena& cellArena) : arena(cellArena) {}
    ~Block() { FreeChunks(); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    CellArena& arena;
    // The record position of each row reached so far (kEmpty for a row
    // with no record); room for the whole block is reserved up front.
    std::vector<std::uint32_t> rows;
    std::vector<Chunk> chunks;
    std::size_t bytes = 0;
    std::size_t garbage = 0;

    void FreeChunks()
    {
        // Last first, so each piece is the arena's newest and its room
        // can be taken again at once.
        for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk)
            if (chunk->pooled)
                arena.Free(chunk->data, chunk->capacity);
            else
                std::free(chunk->data);
        chunks.clear();
    }

    char* At(std::uint32_t position)
    {
        return chunks[position >> kOffsetBits].data + (position & (kChunkBytes - 1));
    }
    const char* At(std::uint32_t position) const
    {
        return chunks[position >> kOffsetBits].data + (position & (kChunkBytes - 1));
    }

    std::uint32_t Record(std::size_t row) const { return row < rows.size() ? rows[row] : kEmpty; }

    void SetRecord(std::size_t row, std::uint32_t position)
    {
        if (row >= rows.size())
            rows.resize(row + 1, kEmpty);
        rows[row] = position;
    }

    // Gives the spare room of the last chunk back.
    void TrimLastChunk()
    {
        if (chunks.empty())
            return;
        Chunk& chunk = chunks.back();
        if (chunk.size == chunk.capacity || chunk.size == 0)
            return;
        if (chunk.pooled)
            arena.Shrink(chunk.data, chunk.capacity, chunk.size);
        else if (char* shrunk = static_cast<char*>(std::realloc(chunk.data, chunk.size)))
            chunk.data = shrunk;
        else
            return;
        chunk.capacity = chunk.size;
    }

    std::uint32_t Append(const char* data, std::size_t n, bool pooled)
    {
        const std::uint32_t position = Reserve(n, n, pooled);
        std::memcpy(At(position), data, n);
        Commit(n);
        return position;
    }

    // Makes room for up to n bytes at the end of the arena and answers
    // their position; Commit then takes the bytes written there. firstHint
    // sizes the block's first chunk (the bytes a like block took); pooled
    // takes a new chunk from the arena. A malloc'd chunk can move here
    // (realloc), so positions, not pointers, outlive a call.
    std::uint32_t Reserve(std::size_t n, std::size_t firstHint, bool pooled)
    {
        // A record starts within the first 1 MB of a chunk, where its offset
        // fits; a record reserved at its widest may leave a chunk filled past
        // that, and then the next record starts a new chunk.
        if (chunks.empty() || chunks.back().capacity - chunks.back().size < n ||
            chunks.back().size >= kChunkBytes)
        {
            if (chunks.size() >= kMaxChunks)
                throw std::length_error("grid cell block holds too much text");
            TrimLastChunk();
            // Chunks double with the block, from 4 KB to 1 MB; the first
            // takes the size a like block needed, so a fill in order
            // mostly needs one chunk a block.
            const std::size_t size =
                std::clamp(chunks.empty() ? firstHint : bytes, std::size_t(4096), kChunkBytes);
            const std::size_t capacity = std::max(n, size);
            // Room for the chunk's entry first, so a failed push cannot
            // lose the bytes.
            if (chunks.size() == chunks.capacity())
                chunks.reserve(std::max<std::size_t>(4, chunks.size() * 2));
            char* data =
                pooled ? arena.Allocate(capacity) : static_cast<char*>(std::malloc(capacity));
            if (!data)
                throw std::bad_alloc();
            chunks.push_back({data, 0, capacity, pooled});
        }
        return std::uint32_t((chunks.size() - 1) << kOffsetBits | chunks.back().size);
    }

    void Commit(std::size_t n)
    {
        chunks.back().size += n;
        bytes += n;
    }

    void Compact(long cols)
    {
        Block packed(arena);
        for (std::uint32_t& position : rows)
        {
            if (position == kEmpty)
                continue;
            const char* p = At(position);
            position = packed.Append(p, RecordBytes(p, cols), false);
        }
        packed.TrimLastChunk();
        chunks.swap(packed.chunks);
        bytes = packed.bytes;
        garbage = 0;
    }

    std::size_t MemoryBytes() const
    {
        // Pooled chunks are counted with the arena.
        std::size_t total = sizeof(Block) + rows.capacity() * sizeof(std::uint32_t) +
                            chunks.capacity() * sizeof(Chunk);
        for (const Chunk& chunk : chunks)
            if (!chunk.pooled)
                total += chunk.capacity;
        return total;
    }
};

namespace
{

std::atomic<CellStore::DestroyHook> g_destroyHook{nullptr};
std::atomic<CellStore::WriteHook> g_writeHook{nullptr};

} // namespace

CellStore::CellStore() = default;

CellStore::~CellStore()
{
    if (const DestroyHook hook = g_destroyHook.load())
        hook();
}

void CellStore::SetDestroyHook(DestroyHook hook)
{
    g_destroyHook = hook;
}

long CellStore::Rows() const
{
    return m_nRows.load();
}

long CellStore::Cols() const
{
    return m_nColsSeen.load();
}

long CellStore::RowsWritten() const
{
    return m_nRowsWrittenSeen.load();
}

void CellStore::PublishCountsLocked()
{
    m_nColsSeen = m_nCols;
    m_nRowsWrittenSeen = m_nRowsWritten;
}

void CellStore::SetRows(long nRows)
{
    nRows = std::max(0L, nRows);
    std::lock_guard guard(m_lock);
    if (nRows < m_nRowsWritten)
    {
        // Rows dropped must take their own records with them.
        if (!m_places.empty())
            RebuildLocked(m_nCols, nullptr, 0);
        m_read = {};
        const std::size_t keepBlocks = std::size_t((nRows + kBlockRows - 1) / kBlockRows);
        if (m_blocks.size() > keepBlocks)
            m_blocks.resize(keepBlocks);
        if (nRows % kBlockRows != 0 && keepBlocks > 0 && m_blocks[keepBlocks - 1])
        {
            Block& block = *m_blocks[keepBlocks - 1];
            const auto keep = std::size_t(nRows % kBlockRows);
            for (std::size_t r = keep; r < block.rows.size(); ++r)
                if (block.rows[r] != kEmpty)
                    block.garbage += RecordBytes(block.At(block.rows[r]), m_nCols);
            if (block.rows.size() > keep)
                block.rows.resize(keep);
            block.Compact(m_nCols);
        }
        if (m_lastAppendBlock >= m_blocks.size())
            m_lastAppendBlock = SIZE_MAX;
        m_nRowsWritten = nRows;
        MarkChangedLocked(0, LONG_MAX);
    }
    m_nRows = nRows;
    PublishCountsLocked();
    NotifyLocked();
}

void CellStore::SetCols(long nCols)
{
    nCols = std::max(0L, nCols);
    std::lock_guard guard(m_lock);
    if (nCols == m_nCols)
        return;
    RebuildLocked(nCols, nullptr, 0);
    MarkChangedLocked(0, LONG_MAX);
    PublishCountsLocked();
    NotifyLocked();
}

QString CellStore::Text(long row, long col) const
{
    std::lock_guard guard(m_lock);
    return TextLocked(row, col);
}

QString CellStore::TextLocked(long row, long col) const
{
    if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols)
        return {};
    row = PlaceOf(row);
    const auto b = std::size_t(row / kBlockRows);
    if (b >= m_blocks.size() || !m_blocks[b])
        return {};
    const Block& block = *m_blocks[b];
    const std::uint32_t position = block.Record(std::size_t(row % kBlockRows));
    if (position == kEmpty)
        return {};
    // Cells of a row are mostly read left to right (painting, copying,
    // exporting): the walk goes on from the cell read last.
    const char* cell = block.At(position);
    long at = 0;
    if (m_read.row == row && m_read.col <= col)
    {
        cell = m_read.cell;
        at = m_read.col;
    }
    for (; at < col; ++at)
        cell += CellBytes(cell);
    m_read = {row, col, cell};
    return Decode(cell);
}

std::vector<QString> CellStore::ColumnTexts(long col, long first, long last) const
{
    std::vector<QString> texts;
    if (last < first)
        return texts;
    texts.reserve(std::size_t(last - first + 1));
    std::lock_guard guard(m_lock);
    for (long row = first; row <= last; ++row)
        texts.push_back(TextLocked(row, col));
    return texts;
}

void CellStore::RowTexts(long row, std::vector<QString>& texts) const
{
    std::lock_guard guard(m_lock);
    texts.resize(std::size_t(m_nCols));
    for (long col = 0; col < m_nCols; ++col)
        texts[std::size_t(col)] = TextLocked(row, col);
}

bool CellStore::SetText(long row, long col, const QString& text)
{
    return SetRowTexts(row, col, &text, 1);
}

bool CellStore::SetRowTexts(long row, long firstCol, const QString* texts, long count)
{
    std::lock_guard guard(m_lock);
    if (row < 0 || firstCol < 0 || count < 0 || row >= m_nRows || firstCol + count > m_nCols)
        return false;
    StoreRowLocked(PlaceOf(row), firstCol, texts, count);
    m_nRowsWritten = std::max(m_nRowsWritten, row + 1);
    MarkChangedLocked(row, row);
    PublishCountsLocked();
    NotifyLocked();
    if (const WriteHook hook = g_writeHook.load())
        hook();
    return true;
}

CellStore::Block* CellStore::BlockFor(long row, bool create)
{
    const auto b = std::size_t(row / kBlockRows);
    if (b >= m_blocks.size())
    {
        if (!create)
            return nullptr;
        m_blocks.resize(b + 1);
    }
    if (!m_blocks[b] && create)
    {
        m_blocks[b] = std::make_unique<Block>(m_arena);
        m_blocks[b]->rows.reserve(std::size_t(kBlockRows));
    }
    return m_blocks[b].get();
}

void CellStore::StoreRowLocked(long row, long firstCol, const QString* texts, long count)
{
    m_read = {};
    const bool anyText =
        std::any_of(texts, texts + count, [](const QString& t) { return !t.isEmpty(); });
    Block* block = BlockFor(row, anyText);
    if (!block)
        return;
    const auto r = std::size_t(row % kBlockRows);
    const std::uint32_t oldPosition = block->Record(r);
    if (oldPosition == kEmpty && !anyText)
        return;
    const long lastCol = firstCol + count;
    // The room the new record may need: the new texts at their widest, the
    // kept cells as they are (a missing record's cells are one empty byte).
    std::size_t room = 0;
    std::size_t oldBytes = 0;
    if (oldPosition != kEmpty)
    {
        const char* cell = block->At(oldPosition);
        for (long c = 0; c < m_nCols; ++c)
        {
            const std::size_t n = CellBytes(cell);
            if (c < firstCol || c >= lastCol)
                room += n;
            oldBytes += n;
            cell += n;
        }
    }
    else
        room += std::size_t(m_nCols - count);
    for (long i = 0; i < count; ++i)
        room += RoomFor(texts[i]);

    const auto b = std::size_t(row / kBlockRows);
    if (b != m_lastAppendBlock)
    {
        // Filling moves on block by block: give the spare growth room of
        // the block left behind back, and size the next block's first
        // chunk by what this one took.
        if (m_lastAppendBlock < m_blocks.size() && m_blocks[m_lastAppendBlock])
        {
            Block& left = *m_blocks[m_lastAppendBlock];
            left.TrimLastChunk();
            m_nBlockBytesHint = left.bytes + left.bytes / 8;
        }
        m_lastAppendBlock = b;
    }
    const std::uint32_t position = block->Reserve(room, m_nBlockBytesHint, oldPosition == kEmpty);
    char* const start = block->At(position);
    char* out = start;
    // Read after Reserve: the old record's chunk may have moved.
    const char* old = oldPosition == kEmpty ? nullptr : block->At(oldPosition);
    for (long c = 0; c < m_nCols; ++c)
    {
        const std::size_t n = old ? CellBytes(old) : 0;
        if (c >= firstCol && c < lastCol)
            out += EncodeCell(out, texts[c - firstCol]);
        else if (old)
        {
            std::memcpy(out, old, n);
            out += n;
        }
        else
            *out++ = 0;
        if (old)
            old += n;
    }
    block->Commit(std::size_t(out - start));
    block->garbage += oldBytes;
    block->SetRecord(r, position);
    if (block->garbage > kCompactFloor && block->garbage * 2 > block->bytes)
        block->Compact(m_nCols);
}

void CellStore::ReorderRows(long first, const std::vector<long>& order)
{
    std::lock_guard guard(m_lock);
    if (IsPermutation(first, order))
    {
        // Only the map changes: the records stay where they are.
        const std::size_t end = std::size_t(first) + order.size();
        if (m_places.size() < end)
        {
            const std::size_t from = m_places.size();
            m_places.resize(end);
            for (std::size_t row = from; row < end; ++row)
                m_places[row] = std::uint32_t(row);
        }
        std::vector<std::uint32_t> places(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            places[i] = m_places[std::size_t(order[i])];
        std::copy(places.begin(), places.end(), m_places.begin() + first);
        m_read = {};
    }
    else
        RebuildLocked(m_nCols, &order, first);
    MarkChangedLocked(first, first + long(order.size()) - 1);
    NotifyLocked();
}

bool CellStore::IsPermutation(long first, const std::vector<long>& order) const
{
    const long rows = std::min(m_nRows.load(), m_nRowsWritten);
    const auto count = long(order.size());
    if (first < 0 || count > rows - first || rows > long(UINT32_MAX))
        return false;
    std::vector<bool> seen(order.size(), false);
    for (const long row : order)
    {
        if (row < first || row - first >= count || seen[std::size_t(row - first)])
            return false;
        seen[std::size_t(row - first)] = true;
    }
    return true;
}

void CellStore::RebuildLocked(long nCols, const std::vector<long>* order, long first)
{
    m_read = {};
    std::vector<std::unique_ptr<Block>> rebuilt;
    const long copyCols = std::min(nCols, m_nCols);
    const long rows = std::min(m_nRows.load(), m_nRowsWritten);
    std::vector<char> record;
    for (long r = 0; r < rows; ++r)
    {
        long source = r;
        if (order && r >= first && r - first < long(order->size()))
            source = (*order)[std::size_t(r - first)];
        if (source < 0 || source >= rows)
            continue;
        source = PlaceOf(source);
        const auto sb = std::size_t(source / kBlockRows);
        if (sb >= m_blocks.size() || !m_blocks[sb])
            continue;
        const Block& from = *m_blocks[sb];
        const std::uint32_t position = from.Record(std::size_t(source % kBlockRows));
        if (position == kEmpty)
            continue;
        // The kept cells as they are, new columns empty; a row left with no
        // text keeps no record.
        const char* cell = from.At(position);
        const char* begin = cell;
        bool anyText = false;
        for (long c = 0; c < copyCols; ++c)
        {
            anyText = anyText || ReadHeader(cell).length > 0;
            cell += CellBytes(cell);
        }
        if (!anyText)
            continue;
        record.assign(begin, cell);
        record.resize(record.size() + std::size_t(nCols - copyCols), 0);
        const auto b = std::size_t(r / kBlockRows);
        if (b >= rebuilt.size())
            rebuilt.resize(b + 1);
        if (!rebuilt[b])
        {
            rebuilt[b] = std::make_unique<Block>(m_arena);
            rebuilt[b]->rows.reserve(std::size_t(kBlockRows));
        }
        rebuilt[b]->SetRecord(std::size_t(r % kBlockRows),
                              rebuilt[b]->Append(record.data(), record.size(), true));
    }
    for (auto& block : rebuilt)
        if (block)
            block->TrimLastChunk();
    m_blocks.swap(rebuilt);
    // The records are in row order now.
    std::vector<std::uint32_t>().swap(m_places);
    m_lastAppendBlock = SIZE_MAX;
    m_nCols = nCols;
    // Rows written but left empty still count as written.
    m_nRowsWritten = nCols > 0 ? rows : 0;
    PublishCountsLocked();
}

std::size_t CellStore::MemoryBytes() const
{
    std::lock_guard guard(m_lock);
    std::size_t bytes = sizeof(*this) + m_blocks.capacity() * sizeof(m_blocks[0]) +
                        m_arena.HeldBytes() + m_places.capacity() * sizeof(m_places[0]);
    for (const auto& block : m_blocks)
        if (block)
            bytes += block->MemoryBytes();
    return bytes;
}

void CellStore::SetChangeCallback(std::function<void()> onChange)
{
    std::lock_guard guard(m_lock);
    m_onChange = std::move(onChange);
    m_bNotifyPending = false;
}

void CellStore::AcknowledgeChange()
{
    m_bNotifyPending = false;
}

bool CellStore::TakeChangedRows(long& first, long& last)
{
    std::lock_guard guard(m_lock);
    return TakeChangedRowsLocked(first, last);
}

bool CellStore::TryTakeChangedRows(long& first, long& last, bool& bChanged)
{
    bChanged = false;
    std::unique_lock guard(m_lock, std::try_to_lock);
    if (!guard.owns_lock())
        return false;
    bChanged = TakeChangedRowsLocked(first, last);
    return true;
}

bool CellStore::TakeChangedRowsLocked(long& first, long& last)
{
    if (m_nChangedLast < m_nChangedFirst)
        return false;
    first = std::exchange(m_nChangedFirst, LONG_MAX);
    last = std::exchange(m_nChangedLast, -1);
    return true;
}

void CellStore::SetWriteHookForTesting(WriteHook hook)
{
    g_writeHook = hook;
}

void CellStore::MarkChangedLocked(long first, long last)
{
    m_nChangedFirst = std::min(m_nChangedFirst, first);
    m_nChangedLast = std::max(m_nChangedLast, last);
}

void CellStore::NotifyLocked()
{
    if (m_bNotifyPending || !m_onChange)
        return;
    m_bNotifyPending = true;
    m_onChange();
}

} // namespace grid::detail
