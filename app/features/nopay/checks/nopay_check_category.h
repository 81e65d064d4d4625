#pragma once

// The route check categories and the kinds of check run, with the words they are written as:
// each category has an event key (analytics events, the picker's failure lists) and a
// confirm key (the confirm request's "checks" member); a run kind has the word of the
// events' "run" member.
//
//   nopayCheckEventKey(NopayCheckCategory::localDirect);     // "ru_direct"
//   nopayCheckConfirmKey(NopayCheckCategory::localDirect);   // "local_direct"

#include <array>
#include <string_view>

namespace korvel::app {

// In result order. `speed` never has a result of its own; it is only named by skip rules and
// by the feed.
enum class NopayCheckCategory { foreign, video, social, messenger, localDirect, speed };

inline constexpr std::array<NopayCheckCategory, 5> kNopayResultCategories = {
    NopayCheckCategory::foreign, NopayCheckCategory::video, NopayCheckCategory::social,
    NopayCheckCategory::messenger, NopayCheckCategory::localDirect};

constexpr std::string_view nopayCheckEventKey(NopayCheckCategory category) {
  switch (category) {
    case NopayCheckCategory::foreign: return "foreign";
    case NopayCheckCategory::video: return "video";
    case NopayCheckCategory::social: return "social";
    case NopayCheckCategory::messenger: return "messenger";
    case NopayCheckCategory::localDirect: return "ru_direct";
    case NopayCheckCategory::speed: return "speed";
  }
  return "foreign";
}

constexpr std::string_view nopayCheckConfirmKey(NopayCheckCategory category) {
  return category == NopayCheckCategory::localDirect ? std::string_view("local_direct") : nopayCheckEventKey(category);
}

// Why a pass ran: the picker's first check of a route, after a route or exit switch, or a
// later re-check while the route stays.
enum class NopayCheckRunKind { initial, afterSwitch, change };

constexpr std::string_view nopayCheckRunWord(NopayCheckRunKind kind) {
  switch (kind) {
    case NopayCheckRunKind::initial: return "initial";
    case NopayCheckRunKind::afterSwitch: return "after_switch";
    case NopayCheckRunKind::change: return "change";
  }
  return "change";
}

}  // namespace korvel::app
