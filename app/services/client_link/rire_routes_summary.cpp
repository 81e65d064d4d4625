/*
 * Reads a route summary and writes it back under the same three keys. Both lists pass through one
 * helper that normalises the codes or throws; the total comes last because its fallback needs the
 * list sizes after blanks are dropped.
 */
#include "app/services/client_link/rire_routes_summary.h"

#include "app/services/client_link/rire_link_fields.h"
#include "app/services/client_link/rire_link_format_exception.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

enum class Case { lower, upper };

// Order and duplicates are kept, so "de" and "DE" become two "DE" entries and count as two exits.
std::vector<std::string> codes(const json::Json& object, const char* key, Case wanted) {
  std::vector<std::string> out;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return out;
  if (!it->is_array()) throw RireLinkFormatException(std::string(key) + " is not a list");
  for (const json::Json& item : *it) {
    const std::string trimmed(text::trimUnicodeSpace(item.is_null() ? std::string() : json::valueText(item)));
    if (trimmed.empty()) continue;
    out.push_back(wanted == Case::lower ? text::asciiLower(trimmed) : text::asciiUpper(trimmed));
  }
  return out;
}

}  // namespace

RireRoutesSummary RireRoutesSummary::fromJson(const json::Json& object) {
  RireRoutesSummary summary;
  if (!object.is_object()) return summary;
  summary.entryCities = codes(object, "entry_cities", Case::lower);
  summary.exitCountries = codes(object, "exit_countries", Case::upper);
  const auto exits = static_cast<std::int64_t>(summary.exitCountries.size());
  const auto entries = static_cast<std::int64_t>(summary.entryCities.size());
  // Without entry cities the exits count alone: 0 and 3 give 3, where the product would be 0; 2
  // and 3 give 6. A readable total wins even when it disagrees with the lists.
  summary.totalRoutes = rire_link::integer(object, "total_routes").value_or(entries > 0 && exits > 0 ? entries * exits : exits);
  return summary;
}

json::Json RireRoutesSummary::toJson() const {
  return json::Json{{"entry_cities", entryCities}, {"exit_countries", exitCountries}, {"total_routes", totalRoutes}};
}

}  // namespace korvel::app
