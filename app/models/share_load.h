#pragma once

// ShareLoad: how loaded a shared service is, as the backend reports it under the service's
// "share_load". Only the sharing views read its members; a service carries the record as the
// backend sent it and writes it back unchanged.
//
//   std::optional<ShareLoad> load = ShareLoad::fromJson(service["share_load"]);

#include <optional>

#include "lib/json/json.h"

namespace korvel::app {

class ShareLoad {
 public:
  // None unless the value is an object.
  static std::optional<ShareLoad> fromJson(const json::Json& value) {
    if (!value.is_object()) return std::nullopt;
    ShareLoad load;
    load._record = value;
    return load;
  }
  const json::Json& toJson() const { return _record; }

  friend bool operator==(const ShareLoad&, const ShareLoad&) = default;

 private:
  ShareLoad() = default;
  json::Json _record;
};

}  // namespace korvel::app
