/*
 * Reads the measurement feed's reply into speed-test requests and an automatic-test setting, and
 * turns that setting into a short stored text and back. Both parsers take their input from the
 * same payload object. They differ in what bad input costs: a faulty request entry is skipped by
 * itself, while a faulty configuration gives the disabled one as a whole.
 */
#include "app/services/quality/speed/measurement_request.h"

#include <algorithm>
#include <cmath>

#include "app/services/quality/speed/telemetry_sampling.h"
#include "lib/text/number_text.h"
#include "lib/text/split.h"
#include "lib/time/iso8601.h"
#include "lib/time/local_time.h"

namespace korvel::app {

namespace {

// Gives none for a missing key, a fraction or 5.0, zero, a negative number or one above INT64_MAX.
// Unsigned values are compared before the cast, because a huge one would turn negative if it were
// read as signed first.
std::optional<std::int64_t> positiveInteger(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v < 1 || v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  const auto v = it->get<std::int64_t>();
  if (v < 1) return std::nullopt;
  return v;
}

// An ISO 8601 date and time; one without a zone designator is the device's local time.
std::optional<time::WallTime> expiry(const std::string& text) {
  const std::optional<time::MicroTime> at = time::parseIso8601Local(text);
  if (!at) return std::nullopt;
  return time::toWallTime(*at);
}

}  // namespace

// A key at the top wins: with {"requests": [], "data": {...}} the outer object is used and "data"
// is not looked into. Without either key an object under "data" is taken, and failing that the
// body itself. The result is a copy, independent of the body.
std::optional<json::Json> MeasurementRequest::_payload(const std::optional<json::Json>& body) {
  if (!body || !body->is_object()) return std::nullopt;
  if (body->contains("requests") || body->contains("auto_speed_test")) return *body;
  auto data = body->find("data");
  if (data != body->end() && data->is_object()) return *data;
  return *body;
}

// An entry whose expiry has already passed is still returned, since nothing here compares it with
// the clock.
std::vector<MeasurementRequest> MeasurementRequest::parseBody(const std::optional<json::Json>& body) {
  std::vector<MeasurementRequest> requests;
  const std::optional<json::Json> payload = _payload(body);
  if (!payload) return requests;
  auto list = payload->find("requests");
  if (list == payload->end() || !list->is_array()) return requests;
  for (const json::Json& entry : *list) {
    // The limit counts accepted entries, so faulty ones at the front do not use up places.
    if (requests.size() >= kMaxTaken) break;
    if (!entry.is_object()) continue;
    auto kind = entry.find("kind");
    if (kind == entry.end() || !kind->is_string() || kind->get<std::string>() != "speed_test") continue;
    const std::optional<std::int64_t> id = positiveInteger(entry, "id");
    if (!id) continue;
    auto expires = entry.find("expires_at");
    if (expires == entry.end() || !expires->is_string()) continue;
    const std::optional<time::WallTime> at = expiry(expires->get<std::string>());
    if (!at) continue;
    // A missing or unusable "service_id" does not drop the entry; it leaves serviceId empty.
    requests.push_back(MeasurementRequest{.id = *id, .expiresAt = *at, .serviceId = positiveInteger(entry, "service_id")});
  }
  return requests;
}

AutoSpeedTestConfig AutoSpeedTestConfig::parse(const std::optional<json::Json>& body) {
  const std::optional<json::Json> payload = _payloadOf(body);
  if (!payload) return disabled();
  auto config = payload->find("auto_speed_test");
  if (config == payload->end() || !config->is_object()) return disabled();
  auto enabled = config->find("enabled");
  if (enabled == config->end() || !enabled->is_boolean() || !enabled->get<bool>()) return disabled();
  auto pct = config->find("sample_pct");
  if (pct == config->end() || !pct->is_number()) return disabled();
  const double value = pct->get<double>();
  // Must come before the cast to int below, which is undefined for NaN. A finite value is rounded
  // and then clamped: 12.5 gives 13, 150 gives 100 and -3 gives 0.
  if (!std::isfinite(value)) return disabled();
  const double rounded = std::clamp(std::round(value), 0.0, 100.0);
  return AutoSpeedTestConfig{.enabled = true, .samplePercent = static_cast<int>(rounded)};
}

std::optional<json::Json> AutoSpeedTestConfig::_payloadOf(const std::optional<json::Json>& body) {
  return MeasurementRequest::_payload(body);
}

std::string AutoSpeedTestConfig::encode() const {
  return std::string(enabled ? "1" : "0") + ":" + std::to_string(samplePercent);
}

// Takes exactly two parts with "1" in front: "1:35" gives 35 percent, while "0:35", "1" and
// "1:2:3" all give the disabled configuration.
AutoSpeedTestConfig AutoSpeedTestConfig::decode(const std::optional<std::string>& stored) {
  if (!stored) return disabled();
  const std::vector<std::string_view> parts = text::split(*stored, ':');
  if (parts.size() != 2 || parts[0] != "1") return disabled();
  // Signs are let through here and the clamp below settles the range, so a parsed -5 becomes 0 and
  // 250 becomes 100.
  if (parts[1].empty() || parts[1].find_first_not_of("+-0123456789") != std::string_view::npos) return disabled();
  const std::optional<std::int64_t> pct = text::integerText(parts[1]);
  if (!pct) return disabled();
  return AutoSpeedTestConfig{.enabled = true, .samplePercent = static_cast<int>(std::clamp<std::int64_t>(*pct, 0, 100))};
}

bool AutoSpeedTestConfig::includes(const std::string& deviceHash) const {
  return enabled && TelemetrySampling::includes(deviceHash, samplePercent);
}

}  // namespace korvel::app
