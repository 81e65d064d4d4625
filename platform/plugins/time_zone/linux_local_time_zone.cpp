#include "platform/plugins/time_zone/linux_local_time_zone.h"

#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The canonical IANA name of `name`, or nothing when ICU does not know it.
std::optional<std::string> canonicalZone(const std::string& name) {
  if (name.empty()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString canonical;
  UBool isSystem = false;
  icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(name), canonical, isSystem, status);
  if (U_FAILURE(status) || !isSystem) return std::nullopt;
  return utf8(canonical);
}

std::optional<std::string> environmentTz() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) return std::nullopt;
  return std::string(tz);
}

}  // namespace

LinuxLocalTimeZone::LinuxLocalTimeZone(toolkit::async::Executor& executor,
                                       std::function<std::optional<std::string>()> tzVariable)
    : _executor(executor), _tzVariable(tzVariable ? std::move(tzVariable) : environmentTz) {}

std::string LinuxLocalTimeZone::currentZoneName() const {
  if (std::optional<std::string> tz = _tzVariable()) {
    std::string name = *tz;
    if (!name.empty() && name.front() == ':') name.erase(0, 1);
    if (std::optional<std::string> zone = canonicalZone(name)) return *zone;
  }
  std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  if (host) {
    icu::UnicodeString id;
    host->getID(id);
    if (std::optional<std::string> zone = canonicalZone(utf8(id))) return *zone;
  }
  return "UTC";
}

toolkit::async::Future<std::string> LinuxLocalTimeZone::localTimeZone() { return answerWith(_executor, currentZoneName()); }

std::chrono::minutes LinuxLocalTimeZone::utcOffsetAt(time::WallTime at) const {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(currentZoneName())));
  if (!zone) return std::chrono::minutes{0};
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  int32_t raw = 0;
  int32_t daylight = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffset(static_cast<UDate>(millis), false, raw, daylight, status);
  if (U_FAILURE(status)) return std::chrono::minutes{0};
  return std::chrono::duration_cast<std::chrono::minutes>(std::chrono::milliseconds(raw + daylight));
}

toolkit::async::Future<std::vector<std::string>> LinuxLocalTimeZone::availableTimeZones() {
  std::vector<std::string> names;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> zones(
      icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL_LOCATION, nullptr, nullptr, status));
  if (U_SUCCESS(status) && zones) {
    while (const icu::UnicodeString* id = zones->snext(status)) {
      if (U_FAILURE(status)) break;
      names.push_back(utf8(*id));
    }
  }
  return answerWith(_executor, std::move(names));
}

}  // namespace korvel::plugins
