#include "lib/netstack/tcp/tcp_options.h"

#include "lib/netstack/buffer/byte_view.h"
#include "lib/netstack/tcp/wire.h"

#include <algorithm>

namespace korvel::netstack::tcp {

namespace {

enum Kind : std::uint8_t {
  kEnd = 0,
  kNop = 1,
  kMss = 2,
  kWindowScale = 3,
  kSackPermitted = 4,
  kSack = 5,
  kTimestamps = 8,
};

using wire::put16;
using wire::put32;
using wire::put8;

// Bytes the fixed options take (everything but SACK blocks).
std::size_t fixedLength(const TcpOptions& o) {
  std::size_t n = 0;
  if (o.mss) n += 4;
  if (o.sackPermitted || o.timestamps) n += o.timestamps ? 12 : 4;
  if (o.windowScale) n += 4;
  return n;
}

std::size_t sackBlocksThatFit(const TcpOptions& o) {
  if (o.sack.empty()) return 0;
  const std::size_t used = fixedLength(o);
  if (used + 4 + 8 > kMaxOptionBytes) return 0;
  return std::min<std::size_t>(o.sack.size(), (kMaxOptionBytes - used - 4) / 8);
}

}  // namespace

TcpOptions parseOptions(std::span<const std::byte> bytes) {
  const ByteView view(bytes);
  TcpOptions o;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto kind = std::to_integer<std::uint8_t>(bytes[i]);
    if (kind == kEnd) break;
    if (kind == kNop) {
      ++i;
      continue;
    }
    if (i + 1 >= bytes.size()) break;
    const std::size_t len = std::to_integer<std::size_t>(bytes[i + 1]);
    if (len < 2 || i + len > bytes.size()) break;
    switch (kind) {
      case kMss:
        if (len == 4) o.mss = view.u16(i + 2);
        break;
      case kWindowScale:
        if (len == 3) o.windowScale = std::min(std::to_integer<std::uint8_t>(bytes[i + 2]), kMaxWindowScale);
        break;
      case kSackPermitted:
        if (len == 2) o.sackPermitted = true;
        break;
      case kSack:
        if ((len - 2) % 8 == 0) {
          for (std::size_t at = i + 2; at + 8 <= i + len; at += 8) {
            o.sack.push_back({view.u32(at), view.u32(at + 4)});
          }
        }
        break;
      case kTimestamps:
        if (len == 10) o.timestamps = Timestamps{view.u32(i + 2), view.u32(i + 6)};
        break;
      default:
        break;
    }
    i += len;
  }
  return o;
}

std::size_t optionsLength(const TcpOptions& o) {
  const std::size_t blocks = sackBlocksThatFit(o);
  return fixedLength(o) + (blocks ? 4 + 8 * blocks : 0);
}

void appendOptions(std::vector<std::byte>& out, const TcpOptions& o) {
  if (o.mss) {
    put8(out, kMss);
    put8(out, 4);
    put16(out, *o.mss);
  }
  if (o.sackPermitted && o.timestamps) {
    put8(out, kSackPermitted);
    put8(out, 2);
  } else if (o.sackPermitted) {
    put8(out, kNop);
    put8(out, kNop);
    put8(out, kSackPermitted);
    put8(out, 2);
  } else if (o.timestamps) {
    put8(out, kNop);
    put8(out, kNop);
  }
  if (o.timestamps) {
    put8(out, kTimestamps);
    put8(out, 10);
    put32(out, o.timestamps->value);
    put32(out, o.timestamps->echo);
  }
  if (o.windowScale) {
    put8(out, kNop);
    put8(out, kWindowScale);
    put8(out, 3);
    put8(out, std::min(*o.windowScale, kMaxWindowScale));
  }
  if (const std::size_t blocks = sackBlocksThatFit(o)) {
    put8(out, kNop);
    put8(out, kNop);
    put8(out, kSack);
    put8(out, static_cast<unsigned>(2 + 8 * blocks));
    for (std::size_t b = 0; b < blocks; ++b) {
      put32(out, o.sack[b].start);
      put32(out, o.sack[b].end);
    }
  }
}

}  // namespace korvel::netstack::tcp
