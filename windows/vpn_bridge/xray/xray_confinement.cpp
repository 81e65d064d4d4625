/*
 * Parses a configuration within a size limit, edits the parsed tree in place and writes it back as
 * compact JSON. Members are found through engineReadsAs, so the spellings it accepts are edited
 * alike. The inbounds, log, api and metrics edits start from top-level members, while the
 * masterkeylog removal walks the whole tree.
 */
#include "windows/vpn_bridge/xray/xray_confinement.h"

#include <vector>

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/ascii_case.h"

namespace korvel::runner::xray {

namespace {

using json::Json;

// Whether the engine reads member `key` as `name` (lower-case ASCII): any ASCII letter case,
// and the two characters outside ASCII that fold to an ASCII letter.
bool engineReadsAs(std::string_view key, std::string_view name) {
  // Counts the bytes of key matched so far; it never passes the end, so key.substr(at) stays in
  // range. For name "access", the key "acceſs" uses four, two and one bytes and ends at 7, its
  // full size.
  std::size_t at = 0;
  for (const char wanted : name) {
    if (at < key.size() && text::asciiLower(key[at]) == wanted) {
      ++at;
    } else if (wanted == 's' && key.substr(at).starts_with("\xC5\xBF")) {  // U+017F LATIN SMALL LETTER LONG S
      at += 2;
    } else if (wanted == 'k' && key.substr(at).starts_with("\xE2\x84\xAA")) {  // U+212A KELVIN SIGN
      at += 3;
    } else {
      return false;
    }
  }
  return at == key.size();
}

// The members of `object` that the engine reads as `name`, in document order.
std::vector<Json*> membersReadAs(Json& object, std::string_view name) {
  // The pointers lead into object itself, so they hold only until its members are added or
  // removed.
  std::vector<Json*> found;
  if (!object.is_object()) return found;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (engineReadsAs(it.key(), name)) found.push_back(&it.value());
  }
  return found;
}

void eraseMembersReadAs(Json& object, std::string_view name) {
  if (!object.is_object()) return;
  // Keys are copied first, because erasing during the walk would invalidate the iterator.
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (engineReadsAs(it.key(), name)) keys.push_back(it.key());
  }
  for (const auto& key : keys) object.erase(key);
}

void eraseEverywhere(Json& value, std::string_view name) {
  if (value.is_object()) {
    eraseMembersReadAs(value, name);
    for (auto& member : value) eraseEverywhere(member, name);
  } else if (value.is_array()) {
    for (auto& element : value) eraseEverywhere(element, name);
  }
}

void bindInboundsToLoopback(Json& document) {
  for (Json* inbounds : membersReadAs(document, "inbounds")) {
    if (!inbounds->is_array()) continue;
    for (auto& inbound : *inbounds) {
      if (!inbound.is_object()) continue;
      // Erasing first keeps a "Listen" from standing beside the new "listen", which the engine
      // would read as the same member.
      eraseMembersReadAs(inbound, "listen");
      inbound["listen"] = kLoopbackListen;
    }
  }
}

}  // namespace

std::optional<std::string> ConfineXrayConfig(std::string_view config, std::size_t maxBytes) {
  auto document = json::readBounded(config, maxBytes);
  if (!document || !document->is_object()) return std::nullopt;
  bindInboundsToLoopback(*document);
  for (Json* log : membersReadAs(*document, "log")) {
    eraseMembersReadAs(*log, "access");
    eraseMembersReadAs(*log, "error");
  }
  eraseMembersReadAs(*document, "api");
  eraseMembersReadAs(*document, "metrics");
  eraseEverywhere(*document, "masterkeylog");
  auto text = json::writeCompact(*document, json::Utf8Policy::RefuseInvalid);
  // A failed write gives the caller the same answer as unreadable input.
  if (!text) return std::nullopt;
  return std::move(text.value());
}

}  // namespace korvel::runner::xray
