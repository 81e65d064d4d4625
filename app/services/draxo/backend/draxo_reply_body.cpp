#include "app/services/draxo/backend/draxo_reply_body.h"

#include <string_view>

#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "lib/text/utf16.h"

namespace korvel::app {

namespace {

constexpr std::size_t kShownChars = 200;

// The first `limit` UTF-16 units of a text, never splitting a pair.
std::string firstUnits(std::string_view text, std::size_t limit) {
  const std::u16string units = text::utf16FromUtf8Lossy(text);
  if (units.size() <= limit) return std::string(text);
  std::size_t end = limit;
  if (end > 0 && text::isHighSurrogate(units[end - 1])) --end;
  return text::utf8FromUtf16Lossy(std::u16string_view(units).substr(0, end));
}

}  // namespace

json::Json decodeDraxoReplyBody(const json::Json& body) {
  if (!body.is_string()) return body;
  const std::string& raw = body.get_ref<const std::string&>();
  if (raw.size() > kMaxDraxoReplyChars) return body;
  const std::string_view stripped = text::trimUnicodeSpaceStart(raw);
  if (!stripped.starts_with('{')) return body;
  json::Result<json::Json> parsed = json::parseStrict(stripped);
  if (!parsed.ok()) return body;
  return std::move(parsed).value();
}

bool isDraxoDataReply(const json::Json& body) {
  if (!body.is_object()) return false;
  const auto data = body.find("data");
  return data != body.end() && data->is_object();
}

std::string draxoUnexpectedBody(const json::Json& body) {
  if (body.is_string()) {
    const std::string_view stripped = text::trimUnicodeSpaceStart(body.get_ref<const std::string&>());
    if (stripped.starts_with('{') || stripped.starts_with('[')) {
      return "json text " + std::to_string(text::utf16Length(body.get_ref<const std::string&>())) + " chars";
    }
    return firstUnits(stripped, kShownChars);
  }
  if (body.is_object()) return "map without data";
  if (body.is_null()) return "no body";
  return body.type_name();
}

}  // namespace korvel::app
