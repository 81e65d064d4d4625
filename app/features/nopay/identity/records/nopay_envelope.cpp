#include "app/features/nopay/identity/records/nopay_envelope.h"

#include <memory>

#include "app/features/nopay/models/json/nopay_format_exception.h"
#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/models/replies/nopay_nested_records.h"
#include "lib/json/writer.h"

namespace korvel::app {

std::optional<NopayEnvelope> NopayEnvelope::tryFromJson(const json::Json& object) {
  if (!jString(object, "payload") || !jString(object, "signature")) return std::nullopt;
  return NopayEnvelope(object);
}

NopayEnvelope NopayEnvelope::fromJson(const json::Json& object) {
  std::optional<NopayEnvelope> envelope = tryFromJson(object);
  if (!envelope) throw NopayFormatException(kFormatError);
  return std::move(*envelope);
}

std::string NopayEnvelope::toJsonString() const {
  // Texts that came through the bounded reader are valid UTF-8; anything else is replaced
  // rather than handed to the runner broken.
  json::Result<std::string> text = json::writeCompact(_object, json::Utf8Policy::ReplaceInvalid);
  return text ? std::move(text.value()) : std::string("{}");
}

namespace detail {

std::shared_ptr<const NopayEnvelope> readEnvelope(const json::Json& object) {
  return std::make_shared<const NopayEnvelope>(NopayEnvelope::fromJson(object));
}

}  // namespace detail

}  // namespace korvel::app
