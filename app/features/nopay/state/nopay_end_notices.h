#pragma once

// NopayEndNotices: the test drive's end notices. kindOf reads "nopay_end:" followed by one of
// "warn", "end_keep", "end_extend", "remind_2h", "remind_1d"; anything else is none.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

class NopayEndNotices {
 public:
  static constexpr std::string_view kPrefix = "nopay_end:";
  static constexpr std::array<std::string_view, 5> kKinds = {"warn", "end_keep", "end_extend", "remind_2h",
                                                             "remind_1d"};

  static std::optional<std::string> kindOf(std::string_view payload) {
    if (payload.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const std::string_view kind = payload.substr(kPrefix.size());
    for (std::string_view known : kKinds) {
      if (kind == known) return std::string(kind);
    }
    return std::nullopt;
  }
};

}  // namespace korvel::app
