#pragma once

// NopayClientInfo: who is calling the test-drive API, built once at start-up. It fills the
// client headers of every call, the offer query and the start body.
//
//   NopayClientInfo info{.version = "3.4.0+512", .lang = "de", .osVersion = os};
//   info.build() == 512

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::app {

struct NopayClientInfo {
  std::string platform = "windows";
  // The app's version, "+", the build number.
  std::string version;
  // The install-channel word; this platform's install channel is always unknown.
  std::string install = "unknown";
  std::string lang = "en";
  // Cut to 32 UTF-8 bytes when built through make().
  std::string osVersion;

  std::int64_t build() const { return parseBuild(version); }

  // The info with the OS version clipped as the backend takes it.
  static NopayClientInfo make(std::string version, std::string install, std::string lang, std::string_view osVersion);

  // The decimal number after the first "+"; 0 without "+" or when the rest is no number.
  static std::int64_t parseBuild(std::string_view version);
};

}  // namespace korvel::app
