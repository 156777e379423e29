#include "platform/grid/detail/CellStore.h"

#include <algorithm>
#include <cstring>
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

} // namespace

// A block's texts live in chunks of at most 1 MB (a longer text gets a chunk
// of its own), so the arena grows without copying what it holds: a cell's
// position is the chunk number (12 bits) and the offset in it (20 bits).
struct CellStore::Block
{
    static constexpr std::size_t kOffsetBits = 20;
    static constexpr std::size_t kChunkBytes = std::size_t(1) << kOffsetBits;
    static constexpr std::size_t kMaxChunks = (std::size_t(1) << (32 - kOffsetBits)) - 1;

    std::vector<std::uint32_t> index;
    std::vector<std::vector<char>> chunks;
    std::size_t bytes = 0;
    std::size_t garbage = 0;

    char* At(std::uint32_t position)
    {
        return chunks[position >> kOffsetBits].data() + (position & (kChunkBytes - 1));
    }
    const char* At(std::uint32_t position) const
    {
        return chunks[position >> kOffsetBits].data() + (position & (kChunkBytes - 1));
    }

    // Gives the spare room of the last chunk back (a copy of at most 1 MB).
    void TrimLastChunk()
    {
        if (!chunks.empty())
            chunks.back().shrink_to_fit();
    }

    std::uint32_t Append(const char* data, std::size_t n)
    {
        char* out = nullptr;
        const std::uint32_t position = AppendSpace(n, out);
        std::memcpy(out, data, n);
        return position;
    }

    // Makes room for n bytes at the end of the arena: their position, and
    // where to write them.
    std::uint32_t AppendSpace(std::size_t n, char*& out)
    {
        if (chunks.empty() || chunks.back().capacity() - chunks.back().size() < n)
        {
            if (chunks.size() >= kMaxChunks)
                throw std::length_error("grid cell block holds too much text");
            TrimLastChunk();
            // Chunks double with the block, from 4 KB to 1 MB.
            const std::size_t size = std::clamp(bytes, std::size_t(4096), kChunkBytes);
            chunks.emplace_back().reserve(std::max(n, size));
        }
        std::vector<char>& chunk = chunks.back();
        const std::size_t offset = chunk.size();
        const auto position = std::uint32_t((chunks.size() - 1) << kOffsetBits | offset);
        chunk.resize(offset + n);
        out = chunk.data() + offset;
        bytes += n;
        return position;
    }

    void Compact()
    {
        Block packed;
        for (std::uint32_t& position : index)
        {
            if (position == kEmpty)
                continue;
            const char* p = At(position);
            position = packed.Append(p, ReadHeader(p).TotalBytes());
        }
        packed.TrimLastChunk();
        chunks.swap(packed.chunks);
        bytes = packed.bytes;
        garbage = 0;
    }

    std::size_t MemoryBytes() const
    {
        std::size_t total = sizeof(Block) + index.capacity() * sizeof(std::uint32_t) +
                            chunks.capacity() * sizeof(chunks[0]);
        for (const std::vector<char>& chunk : chunks)
            total += chunk.capacity();
        return total;
    }
};

CellStore::CellStore() = default;
CellStore::~CellStore() = default;

long CellStore::Rows() const
{
    std::lock_guard guard(m_lock);
    return m_nRows;
}

long CellStore::Cols() const
{
    std::lock_guard guard(m_lock);
    return m_nCols;
}

long CellStore::RowsWritten() const
{
    std::lock_guard guard(m_lock);
    return m_nRowsWritten;
}

void CellStore::SetRows(long nRows)
{
    nRows = std::max(0L, nRows);
    std::lock_guard guard(m_lock);
    if (nRows < m_nRowsWritten)
    {
        const std::size_t keepBlocks = std::size_t((nRows + kBlockRows - 1) / kBlockRows);
        if (m_blocks.size() > keepBlocks)
            m_blocks.resize(keepBlocks);
        if (nRows % kBlockRows != 0 && keepBlocks > 0 && m_blocks[keepBlocks - 1])
        {
            Block& block = *m_blocks[keepBlocks - 1];
            const auto from = std::size_t(nRows % kBlockRows) * std::size_t(m_nCols);
            for (std::size_t slot = from; slot < block.index.size(); ++slot)
            {
                if (block.index[slot] == kEmpty)
                    continue;
                block.garbage += ReadHeader(block.At(block.index[slot])).TotalBytes();
                block.index[slot] = kEmpty;
            }
            block.Compact();
        }
        if (m_lastAppendBlock >= m_blocks.size())
            m_lastAppendBlock = SIZE_MAX;
        m_nRowsWritten = nRows;
        m_bCellsChanged = true;
    }
    m_nRows = nRows;
    NotifyLocked();
}

void CellStore::SetCols(long nCols)
{
    nCols = std::max(0L, nCols);
    std::lock_guard guard(m_lock);
    if (nCols == m_nCols)
        return;
    RebuildLocked(nCols, nullptr, 0);
    m_bCellsChanged = true;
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
    const auto b = std::size_t(row / kBlockRows);
    if (b >= m_blocks.size() || !m_blocks[b])
        return {};
    const Block& block = *m_blocks[b];
    const std::uint32_t offset =
        block.index[std::size_t(row % kBlockRows) * std::size_t(m_nCols) + std::size_t(col)];
    return offset == kEmpty ? QString() : Decode(block.At(offset));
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
    for (long i = 0; i < count; ++i)
        StoreLocked(row, firstCol + i, texts[i]);
    m_nRowsWritten = std::max(m_nRowsWritten, row + 1);
    m_bCellsChanged = true;
    NotifyLocked();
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
        m_blocks[b] = std::make_unique<Block>();
        m_blocks[b]->index.assign(std::size_t(kBlockRows) * std::size_t(m_nCols), kEmpty);
    }
    return m_blocks[b].get();
}

void CellStore::StoreLocked(long row, long col, const QString& text)
{
    Block* block = BlockFor(row, !text.isEmpty());
    if (!block)
        return;
    std::uint32_t& offset =
        block->index[std::size_t(row % kBlockRows) * std::size_t(m_nCols) + std::size_t(col)];
    const std::size_t oldBytes = offset == kEmpty ? 0 : ReadHeader(block->At(offset)).TotalBytes();
    if (text.isEmpty())
    {
        block->garbage += oldBytes;
        offset = kEmpty;
        return;
    }
    const bool wide = !FitsLatin1(text);
    const std::size_t newBytes = EncodedSize(text, wide);
    if (newBytes <= oldBytes)
    {
        Encode(block->At(offset), text, wide);
        block->garbage += oldBytes - newBytes;
    }
    else
    {
        const auto b = std::size_t(row / kBlockRows);
        if (b != m_lastAppendBlock)
        {
            // Filling moves on block by block: give the spare growth room of
            // the block left behind back.
            if (m_lastAppendBlock < m_blocks.size() && m_blocks[m_lastAppendBlock])
                m_blocks[m_lastAppendBlock]->TrimLastChunk();
            m_lastAppendBlock = b;
        }
        // Encoded in place at the end of the arena, with no copy on the way.
        char* out = nullptr;
        const std::uint32_t newOffset = block->AppendSpace(newBytes, out);
        Encode(out, text, wide);
        block->garbage += oldBytes;
        offset = newOffset;
    }
    if (block->garbage > kCompactFloor && block->garbage * 2 > block->bytes)
        block->Compact();
}

void CellStore::ReorderRows(long first, const std::vector<long>& order)
{
    std::lock_guard guard(m_lock);
    RebuildLocked(m_nCols, &order, first);
    m_bCellsChanged = true;
    NotifyLocked();
}

void CellStore::RebuildLocked(long nCols, const std::vector<long>* order, long first)
{
    std::vector<std::unique_ptr<Block>> rebuilt;
    const long copyCols = std::min(nCols, m_nCols);
    const long rows = std::min(m_nRows, m_nRowsWritten);
    for (long r = 0; r < rows; ++r)
    {
        long source = r;
        if (order && r >= first && r - first < long(order->size()))
            source = (*order)[std::size_t(r - first)];
        const auto sb = std::size_t(source / kBlockRows);
        if (source < 0 || source >= rows || sb >= m_blocks.size() || !m_blocks[sb])
            continue;
        const Block& from = *m_blocks[sb];
        for (long c = 0; c < copyCols; ++c)
        {
            const std::uint32_t offset =
                from.index[std::size_t(source % kBlockRows) * std::size_t(m_nCols) +
                           std::size_t(c)];
            if (offset == kEmpty)
                continue;
            const auto b = std::size_t(r / kBlockRows);
            if (b >= rebuilt.size())
                rebuilt.resize(b + 1);
            if (!rebuilt[b])
            {
                rebuilt[b] = std::make_unique<Block>();
                rebuilt[b]->index.assign(std::size_t(kBlockRows) * std::size_t(nCols), kEmpty);
            }
            const char* p = from.At(offset);
            rebuilt[b]->index[std::size_t(r % kBlockRows) * std::size_t(nCols) + std::size_t(c)] =
                rebuilt[b]->Append(p, ReadHeader(p).TotalBytes());
        }
    }
    for (auto& block : rebuilt)
        if (block)
            block->TrimLastChunk();
    m_blocks.swap(rebuilt);
    m_lastAppendBlock = SIZE_MAX;
    m_nCols = nCols;
    // Rows written but left empty still count as written.
    m_nRowsWritten = nCols > 0 ? rows : 0;
}

std::size_t CellStore::MemoryBytes() const
{
    std::lock_guard guard(m_lock);
    std::size_t bytes = sizeof(*this) + m_blocks.capacity() * sizeof(m_blocks[0]);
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
    std::lock_guard guard(m_lock);
    m_bNotifyPending = false;
}

bool CellStore::TakeCellsChanged()
{
    std::lock_guard guard(m_lock);
    return std::exchange(m_bCellsChanged, false);
}

void CellStore::NotifyLocked()
{
    if (m_bNotifyPending || !m_onChange)
        return;
    m_bNotifyPending = true;
    m_onChange();
}

} // namespace grid::detail
