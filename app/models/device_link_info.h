#pragma once

// DeviceLinkInfo: what the backend says about a device link that waits for this signed-in
// device ("/device-link/info"): where the sign-in comes from, when it was asked for, its
// status, its kind ("login" for a login approval, "device" for a QR sign-in) and, for number
// matching, the numbers to offer. Every scalar is taken as text whatever its JSON type.

#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct DeviceLinkInfo {
  std::string platform;
  std::string appVersion;
  std::string install;
  std::string deviceName;
  std::string ip;
  std::string status;
  std::string city;
  std::string country;
  std::optional<time::WallTime> createdAt;
  std::string kind = "device";
  std::vector<std::string> matchOptions;
  bool matchRequired = false;

  static DeviceLinkInfo fromJson(const json::Json& data);

  bool isPending() const { return status == "pending"; }
  bool isLogin() const { return kind == "login"; }
  // City and country, the non-empty ones, joined by ", ".
  std::string place() const;
  // A login approval that asks to pick one of more than one number.
  bool needsMatch() const { return isLogin() && matchRequired && matchOptions.size() > 1; }
};

}  // namespace korvel::app
