#include "lib/json/value_text.h"

#include "lib/json/writer.h"

namespace korvel::json {

std::string valueText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Strings inside containers may be ill-formed UTF-8 only when built in code; a text form
  // is still wanted then.
  Result<std::string> written = writeCompact(value, Utf8Policy::ReplaceInvalid);
  return written ? std::move(written).value() : std::string();
}

}  // namespace korvel::json
