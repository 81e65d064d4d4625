/*
 * Turns platform and install channel codes into display names by searching two small constant
 * tables. Both public functions share one lookup, which lowercases the input but not the table, so
 * a new row needs a lowercase name or it will never match.
 */
#include "app/services/account/device_labels.h"

#include <array>
#include <utility>

#include "lib/text/ascii_case.h"

namespace korvel::app {

namespace {

using Row = std::pair<std::string_view, std::string_view>;

template <std::size_t N>
std::string labelOf(const std::array<Row, N>& rows, std::string_view value) {
  const std::string lower = text::asciiLower(value);
  for (const auto& [name, shown] : rows) {
    if (name == lower) return std::string(shown);
  }
  // Returns the caller's own spelling, not the lowercased copy: "FreeBSD" stays "FreeBSD".
  return std::string(value);
}

constexpr std::array<Row, 7> kPlatforms{{
    {"ios", "iOS"}, {"android", "Android"}, {"macos", "macOS"}, {"windows", "Windows"},
    {"linux", "Linux"}, {"tvos", "Apple TV"}, {"androidtv", "Android TV"},
}};

constexpr std::array<Row, 9> kInstalls{{
    {"appstore", "App Store"}, {"testflight", "TestFlight"}, {"simulator", "Simulator"},
    {"dmg", "DMG"}, {"play", "Google Play"}, {"amazon", "Amazon Appstore"},
    {"apk", "APK"}, {"setup", "Installer"}, {"linux", "Linux"},
}};

}  // namespace

std::string platformLabel(std::string_view platform) { return labelOf(kPlatforms, platform); }

std::string installLabel(std::string_view install) { return labelOf(kInstalls, install); }

}  // namespace korvel::app
