/*
 * Reads or removes the lease members at the top level of an envelope's JSON object. Both functions
 * parse under the profile cache's size limit; text that does not parse to an object gives no
 * ticket from one and comes back unchanged from the other.
 */
#include "app/services/draxo/cache/draxo_lease_ticket.h"

#include "app/services/draxo/cache/draxo_cached_profile.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {

std::optional<json::Json> DraxoLeaseTicket::of(std::string_view envelope) {
  const std::optional<json::Json> parsed = json::readBounded(envelope, DraxoCachedProfile::kMaxEnvelopeChars);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto it = parsed->find("lease_ticket");
  if (it == parsed->end()) return std::nullopt;
  if (it->is_object() || (it->is_string() && !it->get<std::string>().empty())) return *it;
  return std::nullopt;
}

std::string DraxoLeaseTicket::stripFrom(std::string_view envelope) {
  std::optional<json::Json> parsed = json::readBounded(envelope, DraxoCachedProfile::kMaxEnvelopeChars);
  if (!parsed || !parsed->is_object() ||
      (!parsed->contains("lease_ticket") && !parsed->contains("lease_valid_until"))) {
    // Nothing to strip, so the exact bytes are kept instead of a re-encoding.
    return std::string(envelope);
  }
  parsed->erase("lease_ticket");
  parsed->erase("lease_valid_until");
  json::Result<std::string> text = json::writeCompact(*parsed, json::Utf8Policy::RefuseInvalid);
  // RefuseInvalid fails on invalid UTF-8 instead of altering it; the text then goes back as it
  // came, lease members included.
  return text.ok() ? std::move(text).value() : std::string(envelope);
}

}  // namespace korvel::app
