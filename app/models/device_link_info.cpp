/*
 * Reads the description of a device link request and builds the place line shown for it. fromJson
 * starts from a default object and overwrites what it can read, so input that is not an object
 * gives the defaults.
 */
#include "app/models/device_link_info.h"

#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

namespace {

// Needs an object, which fromJson has checked before the first call; absent and null both give an
// empty text.
std::string textOf(const json::Json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end() || it->is_null()) return {};
  return json::valueText(*it);
}

std::string trimmedOf(const json::Json& data, const char* key) { return std::string(text::trim(textOf(data, key))); }

}  // namespace

DeviceLinkInfo DeviceLinkInfo::fromJson(const json::Json& data) {
  DeviceLinkInfo info;
  if (!data.is_object()) return info;
  info.platform = textOf(data, "platform");
  info.appVersion = textOf(data, "app_version");
  info.install = textOf(data, "install");
  info.deviceName = textOf(data, "device_name");
  info.ip = textOf(data, "ip");
  info.status = textOf(data, "status");
  info.city = trimmedOf(data, "city");
  info.country = trimmedOf(data, "country");
  // A text that does not parse leaves createdAt untouched.
  if (std::optional<time::MicroTime> at = time::parseIso8601(textOf(data, "created_at"))) {
    info.createdAt = time::toWallTime(*at);
  }
  // The comparison is exact, so "Login" or a missing kind becomes "device".
  info.kind = textOf(data, "kind") == "login" ? "login" : "device";
  if (auto options = data.find("match_options"); options != data.end() && options->is_array()) {
    for (const json::Json& option : *options) {
      if (option.is_null()) continue;
      // Options are converted to text before trimming, and blank ones are dropped; order and
      // duplicates are kept.
      std::string value(text::trim(json::valueText(option)));
      if (!value.empty()) info.matchOptions.push_back(std::move(value));
    }
  }
  if (auto required = data.find("match_required"); required != data.end() && required->is_boolean()) {
    info.matchRequired = required->get<bool>();
  }
  return info;
}

// The comma appears only when both parts are present: city "Oslo" alone gives "Oslo", and two
// empty parts give an empty text.
std::string DeviceLinkInfo::place() const {
  if (city.empty()) return country;
  if (country.empty()) return city;
  return city + ", " + country;
}

}  // namespace korvel::app
