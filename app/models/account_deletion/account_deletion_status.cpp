/*
 * Reads one status answer for a running browser challenge, and accepts it only if it belongs to
 * the purpose the caller asked about.
 */
#include "app/models/account_deletion/account_deletion_status.h"

#include <array>

namespace korvel::app {

std::optional<AccountDeletionStatus> AccountDeletionStatus::fromJson(const json::Json& data, std::string_view purpose) {
  static constexpr std::array<std::string_view, 6> statuses = {"created",  "launched", "processing",
                                                               "verified", "consumed", "failed"};
  if (!data.is_object()) return std::nullopt;
  auto p = data.find("purpose");
  if (p == data.end() || !p->is_string() || p->get_ref<const std::string&>() != purpose) return std::nullopt;
  auto e = data.find("expires_in");
  if (e == data.end() || !e->is_number_integer()) return std::nullopt;
  const long long seconds = e->get<long long>();
  // Zero is allowed here, unlike at the start of a challenge, since a running one may have no time
  // left. The check on the wide type keeps the cast to int exact.
  if (seconds < 0 || seconds > 300) return std::nullopt;
  auto s = data.find("status");
  if (s == data.end() || !s->is_string()) return std::nullopt;
  for (std::string_view known : statuses) {
    if (s->get_ref<const std::string&>() == known) {
      return AccountDeletionStatus{.status = std::string(known), .expiresIn = static_cast<int>(seconds)};
    }
  }
  // A status outside the table refuses the whole answer, so callers need to handle only the six
  // known texts.
  return std::nullopt;
}

}  // namespace korvel::app
