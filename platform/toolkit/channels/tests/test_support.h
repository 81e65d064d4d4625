#pragma once

#include "platform/toolkit/channels/bytes.h"
#include "platform/toolkit/channels/encodable_value.h"
#include "platform/toolkit/channels/method_outcome.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace korvel::toolkit::channels {

// Readable values in GoogleTest failure messages.
inline void PrintTo(const EncodableValue& v, std::ostream* os) {
  *os << valueTypeName(v.type()) << " " << v.debugString();
}
inline void PrintTo(const MethodOutcome& o, std::ostream* os) { *os << o.debugString(); }

}  // namespace korvel::toolkit::channels

namespace korvel::toolkit::channels::testing {

// "03 05 00 00 00" -> bytes; spaces are ignored.
inline Bytes hex(std::string_view text) {
  Bytes out;
  int nibbles = 0;
  unsigned acc = 0;
  for (char c : text) {
    unsigned v;
    if (c >= '0' && c <= '9') {
      v = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      v = static_cast<unsigned>(c - 'A' + 10);
    } else {
      continue;
    }
    acc = acc * 16 + v;
    if (++nibbles == 2) {
      out.push_back(static_cast<std::uint8_t>(acc));
      nibbles = 0;
      acc = 0;
    }
  }
  return out;
}

inline std::string toHex(const Bytes& bytes) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", bytes[i]);
    out += buf;
  }
  return out;
}

}  // namespace korvel::toolkit::channels::testing
