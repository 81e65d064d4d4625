// The shape tests of what a Draxo protocol entry's "config_json" may hold: a signed profile
// envelope or an enrolment descriptor. They decide whether the entry counts as configured;
// the envelope's signature is verified only when a tunnel starts.

#include <cstddef>

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

constexpr std::size_t kMaxDescriptorChars = 4096;

std::optional<json::Json> objectOf(std::optional<std::string_view> text, std::size_t maxChars) {
  if (!text || text->size() > maxChars) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(*text);
  if (!parsed || !parsed.value().is_object()) return std::nullopt;
  return std::move(parsed).value();
}

bool isNumberOne(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number() && it->get<double>() == 1.0;
}

}  // namespace

bool DraxoVPNProtocol::hasEnvelope(std::optional<std::string_view> text) { return isDraxoEnvelope(text); }

bool DraxoVPNProtocol::isEnrollmentDescriptor(std::optional<std::string_view> text) {
  const std::optional<json::Json> descriptor = objectOf(text, kMaxDescriptorChars);
  if (!descriptor || !isNumberOne(*descriptor, "profile_schema_version")) return false;
  const auto protocol = descriptor->find("protocol");
  const auto required = descriptor->find("enrollment_required");
  return protocol != descriptor->end() && *protocol == "korvel-draxo" && required != descriptor->end() &&
         required->is_boolean() && required->get<bool>();
}

}  // namespace korvel::app
