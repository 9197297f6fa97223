// Bounded little-endian reading and writing over a known length. A read or
// write past the end fails (and sets the failed flag) instead of going on,
// so a parser of outside bytes checks once, after its reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace plat {

// Position, bounds and the failed flag that the reader and the writer share.
template <class Byte>
class ByteCursor {
 public:
  bool Seek(std::size_t offset) {
    if (offset > m_data.size()) return Fail();
    m_pos = offset;
    return true;
  }
  std::size_t Offset() const { return m_pos; }
  std::size_t Size() const { return m_data.size(); }
  std::size_t Remaining() const { return m_data.size() - m_pos; }
  bool Has(std::size_t n) const { return n <= Remaining(); }
  bool Failed() const { return m_failed; }
  bool Ok() const { return !m_failed; }

 protected:
  explicit ByteCursor(std::span<Byte> data) : m_data(data) {}
  bool Fail() {
    m_failed = true;
    return false;
  }

  std::span<Byte> m_data;
  std::size_t m_pos = 0;
  bool m_failed = false;
};

class ByteReader : public ByteCursor<const std::uint8_t> {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : ByteCursor(data) {}
  ByteReader(const void* data, std::size_t size) : ByteCursor({static_cast<const std::uint8_t*>(data), size}) {}

  // Each returns 0 (or false) and marks the reader failed when fewer bytes
  // remain than asked for; the position then stays where it was.
  std::uint8_t U8() { return std::uint8_t(Take(1)); }
  std::uint16_t U16() { return std::uint16_t(Take(2)); }
  std::uint32_t U32() { return std::uint32_t(Take(4)); }
  // Big-endian forms, for the codestream formats that use them.
  std::uint16_t U16Be() { return std::uint16_t(Take(2, true)); }
  std::uint32_t U32Be() { return std::uint32_t(Take(4, true)); }
  std::uint64_t U64() { return Take(8); }
  std::int16_t I16() { return std::int16_t(U16()); }
  std::int32_t I32() { return std::int32_t(U32()); }
  bool Bytes(void* out, std::size_t n) {
    if (!Has(n)) return Fail();
    std::memcpy(out, m_data.data() + m_pos, n);
    m_pos += n;
    return true;
  }
  // The next n bytes as a view, or an empty view when they are not there.
  std::span<const std::uint8_t> View(std::size_t n) {
    if (!Has(n)) return Fail(), std::span<const std::uint8_t>{};
    const auto v = m_data.subspan(m_pos, n);
    m_pos += n;
    return v;
  }
  bool Skip(std::size_t n) {
    if (!Has(n)) return Fail();
    m_pos += n;
    return true;
  }

 private:
  std::uint64_t Take(std::size_t n, bool bigEndian = false) {
    if (!Has(n)) return Fail(), 0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(m_data[m_pos + i]) << (8 * (bigEndian ? n - 1 - i : i));
    m_pos += n;
    return v;
  }
};

class ByteWriter : public ByteCursor<std::uint8_t> {
 public:
  explicit ByteWriter(std::span<std::uint8_t> data) : ByteCursor(data) {}
  ByteWriter(void* data, std::size_t size) : ByteCursor({static_cast<std::uint8_t*>(data), size}) {}

  bool U8(std::uint8_t v) { return Put(v, 1); }
  bool U16(std::uint16_t v) { return Put(v, 2); }
  bool U32(std::uint32_t v) { return Put(v, 4); }
  bool U64(std::uint64_t v) { return Put(v, 8); }
  bool I32(std::int32_t v) { return Put(std::uint32_t(v), 4); }
  bool Bytes(const void* in, std::size_t n) {
    if (!Has(n)) return Fail();
    if (n) std::memcpy(m_data.data() + m_pos, in, n);
    m_pos += n;
    return true;
  }
  bool Zeros(std::size_t n) {
    if (!Has(n)) return Fail();
    std::memset(m_data.data() + m_pos, 0, n);
    m_pos += n;
    return true;
  }

 private:
  bool Put(std::uint64_t v, std::size_t n) {
    if (!Has(n)) return Fail();
    for (std::size_t i = 0; i < n; ++i) m_data[m_pos + i] = std::uint8_t(v >> (8 * i));
    m_pos += n;
    return true;
  }
};

// Single reads at a fixed offset: 0 when the value does not lie wholly
// inside `data`.
inline std::uint16_t ReadLe16At(std::span<const std::uint8_t> data, std::size_t offset) {
  ByteReader r(data);
  return r.Seek(offset) ? r.U16() : 0;
}
inline std::uint32_t ReadLe32At(std::span<const std::uint8_t> data, std::size_t offset) {
  ByteReader r(data);
  return r.Seek(offset) ? r.U32() : 0;
}
// Single write at a fixed offset; false (nothing written) when it does not fit.
inline bool WriteLe32At(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t v) {
  ByteWriter w(data);
  return w.Seek(offset) && w.U32(v);
}
inline bool WriteLe16At(std::span<std::uint8_t> data, std::size_t offset, std::uint16_t v) {
  ByteWriter w(data);
  return w.Seek(offset) && w.U16(v);
}

}  // namespace plat
