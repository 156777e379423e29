#include "platform/grid/detail/CellArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>

namespace grid::detail
{

namespace
{

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kFirstSlab = std::size_t(64) << 10;
constexpr std::size_t kLargestSlab = std::size_t(32) << 20;
// From this size on a mapping is huge-page aligned and advised.
constexpr std::size_t kHugeSlab = std::size_t(4) << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit)
{
    return (n + unit - 1) / unit * unit;
}

// A fresh private mapping of size bytes (a multiple of the page); large ones
// start on a huge-page boundary (the spare head and tail are unmapped) and
// are offered for huge pages, which the kernel may or may not grant.
char* MapSlab(std::size_t size)
{
    const bool huge = size >= kHugeSlab;
    const std::size_t mapped = huge ? size + kHugePage : size;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    auto* base = static_cast<char*>(p);
    if (!huge)
        return base;
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    auto* aligned = reinterpret_cast<char*>(RoundUp(address, kHugePage));
    const auto head = std::size_t(aligned - base);
    if (head > 0)
        munmap(base, head);
    if (mapped - head > size)
        munmap(aligned + size, mapped - head - size);
    // Only a hint: without huge pages the mapping works the same.
    madvise(aligned, size, MADV_HUGEPAGE);
    return aligned;
}

} // namespace

CellArena::~CellArena()
{
    for (auto& [base, slab] : m_slabs)
        munmap(base, slab.size);
}

char* CellArena::Allocate(std::size_t n)
{
    if (m_current == m_slabs.end() || m_current->second.size - m_current->second.top < n)
    {
        // Mappings double with what the store holds, so their number stays
        // small for a large grid and their size small for a small one.
        std::size_t size = std::clamp(RoundUp(m_nHeld, kPage), kFirstSlab, kLargestSlab);
        size = std::max(size, RoundUp(n, size >= kHugeSlab ? kHugePage : kPage));
        char* base = MapSlab(size);
        // The mapping left behind keeps its live pieces; it goes with the
        // last of them (Free).
        m_current = m_slabs.emplace(base, Slab{size, 0, 0}).first;
    }
    Slab& slab = m_current->second;
    char* piece = m_current->first + slab.top;
    slab.top += n;
    slab.live += n;
    m_nHeld += n;
    return piece;
}

void CellArena::Shrink(char* piece, std::size_t size, std::size_t newSize)
{
    if (newSize >= size)
        return;
    const auto slab = SlabOf(piece);
    const std::size_t cut = size - newSize;
    slab->second.live -= cut;
    if (piece + size == slab->first + slab->second.top)
    {
        slab->second.top -= cut;
        m_nHeld -= cut;
    }
}

void CellArena::Free(char* piece, std::size_t size)
{
    if (!piece)
        return;
    const auto slab = SlabOf(piece);
    slab->second.live -= size;
    if (piece + size == slab->first + slab->second.top)
    {
        slab->second.top -= size;
        m_nHeld -= size;
    }
    if (slab->second.live == 0)
        Unmap(slab);
}

std::size_t CellArena::HeldBytes() const
{
    return m_nHeld;
}

CellArena::Slabs::iterator CellArena::SlabOf(char* piece)
{
    // The mapping that starts at or before the piece holds it.
    auto slab = m_slabs.upper_bound(piece);
    return std::prev(slab);
}

void CellArena::Unmap(Slabs::iterator slab)
{
    m_nHeld -= slab->second.top;
    munmap(slab->first, slab->second.size);
    if (slab == m_current)
        m_current = m_slabs.end();
    m_slabs.erase(slab);
}

} // namespace grid::detail
