#include "app/services/notifications/blocked/custody/blocked_os_notice.h"

#include <cstddef>
#include <optional>

#include "lib/crypto/hex.h"
#include "lib/json/json.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/utf16.h"

namespace korvel::app {

namespace {

constexpr std::size_t kMaxTitleUnits = 128;
constexpr std::size_t kMaxBodyUnits = 768;
// A block-rule payload is about 150 bytes; longer texts are not looked into.
constexpr std::size_t kMaxPayloadBytes = 4096;

bool hasUnits(const std::string& text, std::size_t most) {
  const std::size_t units = text::utf16Length(text);
  return units >= 1 && units <= most;
}

// Lower-case 8-4-4-4-12 hexadecimal digits.
bool isLowerNoticeId(const std::string& text) {
  static constexpr std::size_t kGroups[] = {8, 4, 4, 4, 12};
  std::size_t at = 0;
  for (std::size_t group = 0; group < std::size(kGroups); ++group) {
    if (group > 0) {
      if (at >= text.size() || text[at] != '-') return false;
      ++at;
    }
    if (at + kGroups[group] > text.size() || !crypto::isLowerHex(std::string_view(text).substr(at, kGroups[group]),
                                                                  kGroups[group])) {
      return false;
    }
    at += kGroups[group];
  }
  return at == text.size();
}

}  // namespace

bool BlockedOsNotice::valid() const {
  return isBlockedId(id) && isLowerNoticeId(noticeId) && hasUnits(title, kMaxTitleUnits) &&
         hasUnits(body, kMaxBodyUnits) && hasUnits(actionTitle, kMaxTitleUnits);
}

std::string BlockedOsNotice::payload() const {
  json::Json value = json::Json::object();
  value["kind"] = kPayloadKind;
  value["owner_epoch"] = owner ? owner->ownerEpoch() : std::string();
  value["notice_id"] = noticeId;
  // The epoch is hex and the notice id checked by valid(); a text that is not UTF-8 still
  // gives a payload rather than none.
  return json::writeCompact(value, json::Utf8Policy::ReplaceInvalid).value();
}

bool BlockedOsNotice::isBlockedPayload(const std::string& payload) {
  const std::optional<json::Json> value = json::readBounded(payload, kMaxPayloadBytes);
  return value && value->is_object() && json::isText(json::presentMember(*value, "kind"), kPayloadKind);
}

}  // namespace korvel::app
