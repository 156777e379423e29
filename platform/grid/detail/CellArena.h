// The memory a cell store keeps its row records in: a few large mappings
// handed out front to back, so a fill writes its records one after another
// instead of asking malloc for each block's chunks. Every first touch of a
// fresh page costs a fault, which on a virtual machine dwarfs writing the
// page; mappings of 4 MB and more are therefore placed on 2 MB boundaries
// and offered to the kernel for huge pages, so a million-row fill takes a
// few hundred faults instead of tens of thousands. Mappings start at 64 KB
// and grow with what the store holds (up to 32 MB each), so a small grid
// keeps a small footprint. A mapping goes back to the system when its last
// piece is freed.
//
// Threads: none of its own; the owning store's lock guards every call.
// Allocate throws std::bad_alloc when the system refuses a mapping.
#pragma once

#include <cstddef>
#include <map>

namespace grid::detail
{

class CellArena
{
public:
    CellArena() = default;
    ~CellArena();
    CellArena(const CellArena&) = delete;
    CellArena& operator=(const CellArena&) = delete;

    // n bytes, not zeroed and not aligned beyond one byte.
    char* Allocate(std::size_t n);
    // Gives back the end of a piece of size bytes from newSize on; the room
    // is reused at once when the piece is the last one handed out.
    void Shrink(char* piece, std::size_t size, std::size_t newSize);
    void Free(char* piece, std::size_t size);

    // Bytes handed out and not yet reused: live pieces plus the freed ones
    // whose mapping still holds other pieces.
    std::size_t HeldBytes() const;
    // The mappings made so far and not given back (their number).
    std::size_t Mappings() const { return m_slabs.size(); }

private:
    struct Slab
    {
        std::size_t size = 0;
        std::size_t top = 0;
        std::size_t live = 0;
    };
    using Slabs = std::map<char*, Slab>;

    Slabs::iterator SlabOf(char* piece);
    void Unmap(Slabs::iterator slab);

    // Mappings by their start; m_current is the one handed out from.
    Slabs m_slabs;
    Slabs::iterator m_current = m_slabs.end();
    std::size_t m_nHeld = 0;
};

} // namespace grid::detail
