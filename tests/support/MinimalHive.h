// A minimal Windows registry hive file, made from nothing, for tests that
// need a real hive: libhivex can open a hive and add keys and values to it
// (hivex_node_add_child, hivex_node_set_values, hivex_commit) but cannot
// create one. The file is the smallest one hivex accepts:
//   0x0000  base block (4096 bytes): "regf", sequence numbers 1 and 1,
//           version 1.3, primary file, root cell offset 0x20, one hive bin
//           of 0x1000 bytes, and the XOR checksum of its first 508 bytes;
//   0x1000  hive bin "hbin" of 0x1000 bytes holding, from its offset 0x20,
//           the root key cell ("nk", flags 0x2C: hive entry, no delete,
//           ASCII name; no subkeys, values or class), the security cell it
//           points at ("sk", a list of one, an empty self-relative security
//           descriptor), and one free cell for the rest of the bin.
// Header only; test code.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace testsupport
{
namespace detail
{
inline void PutU16(QByteArray& bytes, int offset, std::uint16_t value)
{
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

inline void PutU32(QByteArray& bytes, int offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

inline std::uint32_t GetU32(const QByteArray& bytes, int offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | std::uint8_t(bytes[offset + i]);
    return value;
}
} // namespace detail

// Writes the hive, its root key named rootName (ASCII); false when the
// file cannot be written.
inline bool WriteMinimalHive(const QString& path, const QByteArray& rootName)
{
    using detail::PutU16;
    using detail::PutU32;
    constexpr int kBin = 0x1000;
    QByteArray bytes(2 * kBin, '\0');

    bytes.replace(0, 4, "regf");
    PutU32(bytes, 0x04, 1); // sequence numbers: equal means the hive is clean
    PutU32(bytes, 0x08, 1);
    PutU32(bytes, 0x14, 1);    // major version
    PutU32(bytes, 0x18, 3);    // minor version
    PutU32(bytes, 0x1C, 0);    // primary file
    PutU32(bytes, 0x20, 1);    // direct memory load format
    PutU32(bytes, 0x24, 0x20); // root cell, relative to the first bin
    PutU32(bytes, 0x28, kBin); // size of the hive bins
    PutU32(bytes, 0x2C, 1);    // clustering factor

    bytes.replace(kBin, 4, "hbin");
    PutU32(bytes, kBin + 0x04, 0);    // offset of this bin
    PutU32(bytes, kBin + 0x08, kBin); // its size

    const int nkOffset = 0x20;
    const int nkSize = ((0x50 + int(rootName.size())) + 7) / 8 * 8;
    const int skOffset = nkOffset + nkSize;
    const int skSize = 48;
    const int nk = kBin + nkOffset;
    PutU32(bytes, nk, std::uint32_t(-nkSize)); // used cell: negative size
    bytes.replace(nk + 0x04, 2, "nk");
    PutU16(bytes, nk + 0x06, 0x2C);
    PutU32(bytes, nk + 0x14, 0);          // parent
    PutU32(bytes, nk + 0x20, 0xFFFFFFFF); // subkey list
    PutU32(bytes, nk + 0x24, 0xFFFFFFFF); // volatile subkey list
    PutU32(bytes, nk + 0x2C, 0xFFFFFFFF); // value list
    PutU32(bytes, nk + 0x30, std::uint32_t(skOffset));
    PutU32(bytes, nk + 0x34, 0xFFFFFFFF); // class name
    PutU16(bytes, nk + 0x4C, std::uint16_t(rootName.size()));
    bytes.replace(nk + 0x50, rootName.size(), rootName);

    const int sk = kBin + skOffset;
    PutU32(bytes, sk, std::uint32_t(-skSize));
    bytes.replace(sk + 0x04, 2, "sk");
    PutU32(bytes, sk + 0x08, std::uint32_t(skOffset)); // next and previous: itself
    PutU32(bytes, sk + 0x0C, std::uint32_t(skOffset));
    PutU32(bytes, sk + 0x10, 1);      // reference count
    PutU32(bytes, sk + 0x14, 20);     // descriptor length
    bytes[sk + 0x18] = 1;             // revision
    PutU16(bytes, sk + 0x1A, 0x8004); // self-relative, DACL present

    const int freeOffset = skOffset + skSize;
    PutU32(bytes, kBin + freeOffset, std::uint32_t(kBin - freeOffset)); // free: positive size

    std::uint32_t sum = 0;
    for (int offset = 0; offset < 0x1FC; offset += 4)
        sum ^= detail::GetU32(bytes, offset);
    if (sum == 0xFFFFFFFF)
        sum = 0xFFFFFFFE;
    else if (sum == 0)
        sum = 1;
    PutU32(bytes, 0x1FC, sum);

    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}
} // namespace testsupport
