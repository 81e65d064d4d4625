#include "testing/control_client/control_requests.h"

#include <cctype>

#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/trim.h"

namespace korvel::testing {

namespace {

// The text form the app gives an id: a JSON text as it is, null as empty, others as JSON.
std::string idText(const json::Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_null()) return {};
  return id.dump();
}

std::string compact(const json::Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  return text.ok() ? text.value() : value.dump();
}

bool isMethodName(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
  }
  return true;
}

}  // namespace

std::optional<ControlRequest> makeControlRequest(std::string_view raw, int sequence, std::string& failure) {
  const std::string text(text::trim(raw));
  const std::string fresh = std::to_string(sequence);
  if (!text.empty() && (text.front() == '{' || text.front() == '[')) {
    json::Result<json::Json> parsed = json::parse(text);
    if (!parsed.ok() || !parsed.value().is_object()) return ControlRequest{"", text};  // the app refuses it
    json::Json request = parsed.value();
    auto named = request.find("method");
    const std::string method = named != request.end() && named->is_string() ? named->get<std::string>() : "";
    auto id = request.find("id");
    if (id == request.end() || idText(*id).empty()) {
      request["id"] = fresh;
      return ControlRequest{fresh, compact(request), method};
    }
    return ControlRequest{idText(*id), compact(request), method};
  }
  const std::size_t space = text.find(' ');
  const std::string method = text.substr(0, space);
  if (!isMethodName(method)) {
    failure = "not a method name or a JSON request: " + text;
    return std::nullopt;
  }
  json::Json request = json::Json::object();
  request["id"] = fresh;
  request["method"] = method;
  if (space != std::string::npos) {
    json::Result<json::Json> params = json::parse(text::trim(std::string_view(text).substr(space + 1)));
    if (!params.ok() || !params.value().is_object()) {
      failure = "the params of " + method + " must be a JSON object";
      return std::nullopt;
    }
    request["params"] = params.value();
  }
  return ControlRequest{fresh, compact(request), method};
}

std::optional<ControlReply> readControlReply(std::string_view line) {
  json::Result<json::Json> parsed = json::parse(line);
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  const json::Json& reply = parsed.value();
  ControlReply out;
  if (auto id = reply.find("id"); id != reply.end()) out.id = idText(*id);
  if (auto ok = reply.find("ok"); ok != reply.end() && ok->is_boolean()) out.ok = ok->get<bool>();
  out.event = reply.contains("event");
  return out;
}

}  // namespace korvel::testing
