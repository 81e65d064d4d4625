#pragma once

// DomainConfigDocument: the parsed payload of the signed domain configuration: its version
// and its domain entries in document order. An entry that breaks a rule is skipped and the
// rest stays valid; a payload of the wrong schema, kind or shape gives no document.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/services/domain_config/domain_entry.h"
#include "lib/json/json.h"

namespace korvel::app {

struct DomainConfigDocument {
  static constexpr int kSchemaVersion = 1;
  static constexpr std::string_view kKind = "domain_config";

  std::int64_t version = 0;
  std::vector<DomainEntry> entries;

  static std::optional<DomainConfigDocument> tryParse(const json::Json& payload);
  // One host name: a leading "*." removed, the rest non-empty, at most 253 characters, at
  // least two labels of lower-case letters, digits and inner hyphens (1 to 63 each).
  static bool validHost(std::string_view host);
};

}  // namespace korvel::app
