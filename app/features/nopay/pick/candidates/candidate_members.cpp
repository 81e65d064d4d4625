#include "app/features/nopay/pick/candidates/candidate_members.h"

namespace korvel::app::detail {

json::Json optionalJson(const std::optional<std::int64_t>& value) { return value ? json::Json(*value) : json::Json(); }
json::Json optionalJson(const std::optional<bool>& value) { return value ? json::Json(*value) : json::Json(); }

}  // namespace korvel::app::detail
