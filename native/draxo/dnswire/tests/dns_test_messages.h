#pragma once

// Raw DNS messages for the tests, written byte by byte.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace korvel::core::dnswire::testing {

using Wire = std::vector<std::byte>;

inline void put(Wire& w, std::initializer_list<int> bytes) {
  for (int b : bytes) w.push_back(std::byte{static_cast<std::uint8_t>(b)});
}

inline void putLabel(Wire& w, const std::string& label) {
  w.push_back(std::byte{static_cast<std::uint8_t>(label.size())});
  for (char c : label) w.push_back(std::byte{static_cast<std::uint8_t>(c)});
}

// ID 0x1234, the given flags, QDCOUNT, ANCOUNT 0, NSCOUNT 0, ARCOUNT.
inline Wire header(int flags2, int flags3 = 0, int qdcount = 1, int arcount = 0) {
  Wire w;
  put(w, {0x12, 0x34, flags2, flags3, qdcount >> 8, qdcount & 0xFF, 0, 0, 0, 0, arcount >> 8, arcount & 0xFF});
  return w;
}

// A query (RD set) for the labels, QTYPE A, QCLASS IN.
inline Wire query(std::initializer_list<std::string> labels, int flags2 = 0x01, int qdcount = 1, int qtype = 1,
                  int qclass = 1) {
  Wire w = header(flags2, 0, qdcount);
  for (const auto& l : labels) putLabel(w, l);
  put(w, {0, qtype >> 8, qtype & 0xFF, qclass >> 8, qclass & 0xFF});
  return w;
}

}  // namespace korvel::core::dnswire::testing
