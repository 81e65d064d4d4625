/*
 * Scans resolv.conf text line by line and then RES_OPTIONS, passing both through readOptions,
 * which overwrites the same ResolverRetries. That order alone makes the later setting win.
 */
#include "platform/toolkit/io/net/resolver_retries.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "lib/text/trim.h"

namespace korvel::toolkit::io::net {

namespace {

constexpr int kMaxTimeoutSeconds = 30;
constexpr int kMaxAttempts = 5;

// The options of one "options" line's rest, or of RES_OPTIONS.
void readOptions(std::string_view options, ResolverRetries& out) {
  while (!options.empty()) {
    const std::size_t end = options.find_first_of(" \t");
    const std::string_view option = options.substr(0, end);
    // Trimming the rest skips runs of blanks, so each round starts at an option or ends the loop.
    options = end == std::string_view::npos ? std::string_view() : text::trimSpacesAndTabs(options.substr(end));
    // Gives the number after the name, or none when no digits follow or the value overflows an
    // int, which leaves the earlier setting. Text after the digits is ignored: "timeout:3x" gives
    // 3.
    const auto number = [&](std::string_view name) -> std::optional<int> {
      if (!option.starts_with(name)) return std::nullopt;
      int value = 0;
      const std::string_view digits = option.substr(name.size());
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (ec != std::errc() || ptr == digits.data()) return std::nullopt;
      return value;
    };
    if (auto seconds = number("timeout:")) {
      // Out-of-range values are pulled in, not dropped: 0 becomes 1 and 99 becomes 30.
      out.timeout = std::chrono::seconds(std::clamp(*seconds, 1, kMaxTimeoutSeconds));
    } else if (auto attempts = number("attempts:")) {
      out.attempts = std::clamp(*attempts, 1, kMaxAttempts);
    }
  }
}

}  // namespace

ResolverRetries resolverRetries(std::string_view resolvConf, const char* resOptions) {
  ResolverRetries out;
  while (!resolvConf.empty()) {
    const std::size_t end = resolvConf.find('\n');
    const std::string_view line = text::trimSpacesAndTabs(resolvConf.substr(0, end));
    resolvConf = end == std::string_view::npos ? std::string_view() : resolvConf.substr(end + 1);
    constexpr std::string_view kOptions = "options";
    // Needs a blank after the keyword, so a longer word that merely begins with "options" is not
    // taken.
    if (line.starts_with(kOptions) && line.size() > kOptions.size() &&
        (line[kOptions.size()] == ' ' || line[kOptions.size()] == '\t')) {
      readOptions(text::trimSpacesAndTabs(line.substr(kOptions.size())), out);
    }
  }
  if (resOptions != nullptr) readOptions(text::trimSpacesAndTabs(resOptions), out);
  return out;
}

}  // namespace korvel::toolkit::io::net
