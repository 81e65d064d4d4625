/*
 * Assembles the snapshot replies by hand, which fixes the key order and lets the log's JSON go in
 * without being parsed again.
 */
#include "native/draxo/notice/history/history_reply.h"

#include "lib/json/json.h"
#include "lib/json/writer.h"

namespace korvel::core::notice {

namespace {

std::string quoted(std::string_view text) {
  auto written = json::writeCompact(json::Json(std::string(text)), json::Utf8Policy::ReplaceInvalid);
  // Invalid UTF-8 is replaced, and a failed write still yields an empty JSON string, so the reply
  // stays well formed.
  return written ? *written : std::string("\"\"");
}

}  // namespace

std::string supportedHistoryReply(std::string_view profileScope, std::string_view generation,
                                  std::string_view eventsJson) {
  std::string out = R"({"schema_version":1,"supported":true)";
  if (!profileScope.empty()) out += ",\"profile_scope\":" + quoted(profileScope);
  if (!generation.empty()) out += ",\"generation\":" + quoted(generation);
  out += ",\"events\":";
  // The events text is not checked, so it must already be a JSON array.
  out += eventsJson.empty() ? std::string_view("[]") : eventsJson;
  out += '}';
  return out;
}

std::string unsupportedHistoryReply() { return R"({"schema_version":1,"supported":false,"events":[]})"; }

}  // namespace korvel::core::notice
