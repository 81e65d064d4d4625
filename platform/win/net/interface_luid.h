#pragma once

// InterfaceLuid: a network interface's locally unique identifier, the 64-bit value by which
// the IP helper, the interface DNS settings and the filtering platform's local-interface
// condition name one interface. 0 names none.
//
//   InterfaceLuid tunnel{0x0006'0000'0100'0000};
//   if (!tunnel) ...;                      // no interface

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace korvel::platform::win {

struct InterfaceLuid {
  std::uint64_t value = 0;

  explicit operator bool() const { return value != 0; }
  friend auto operator<=>(const InterfaceLuid&, const InterfaceLuid&) = default;
};

}  // namespace korvel::platform::win

template <>
struct std::hash<korvel::platform::win::InterfaceLuid> {
  std::size_t operator()(const korvel::platform::win::InterfaceLuid& luid) const noexcept {
    return std::hash<std::uint64_t>{}(luid.value);
  }
};
