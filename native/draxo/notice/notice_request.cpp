#include "native/draxo/notice/notice_request.h"

#include "lib/json/reader.h"
#include "native/draxo/notice/notice_text.h"

namespace korvel::core::notice {
namespace {

// An absent member stays empty; one of another type fails the request.
bool readText(const json::Json& object, const char* key, std::string& dst) {
  const auto member = object.find(key);
  if (member == object.end()) return true;
  if (!member->is_string()) return false;
  dst = member->get<std::string>();
  return true;
}

}  // namespace

std::optional<NoticeRequest> decodeNoticeRequest(std::string_view text) {
  if (text.size() > kMaxNoticeRequestBytes) return std::nullopt;
  auto document = json::parseStrict(text);
  if (!document || !document->is_object()) return std::nullopt;
  const json::Json& object = *document;
  NoticeRequest request;
  if (!readText(object, "draxo_request", request.method) || !readText(object, "owner_epoch", request.owner) ||
      !readText(object, "command_nonce", request.command) || !readText(object, "auth_binding", request.auth)) {
    return std::nullopt;
  }
  if (const auto configuration = object.find("configuration"); configuration != object.end()) {
    request.configuration = *configuration;
  }
  if (!isLowerHex(request.owner, 64) || !isLowerHex(request.auth, 64) || !isLowerHex(request.command, 32)) {
    return std::nullopt;
  }
  return request;
}

}  // namespace korvel::core::notice
