#include "app/services/checkout/cancel/cancel_reason_body.h"

#include <string_view>

#include "app/services/checkout/cancel/comment_limit.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::app {

std::optional<json::Json> cancelReasonBody(const std::optional<std::string>& reason,
                                           const std::optional<std::string>& comment) {
  // A body must be valid UTF-8 to be written as JSON: ill-formed bytes become U+FFFD.
  const std::string trimmedReason = text::validUtf8(text::trimUnicodeSpace(reason.value_or("")));
  const std::string cutComment = truncateUtf8(text::trimUnicodeSpace(comment.value_or("")));
  if (trimmedReason.empty() && cutComment.empty()) return std::nullopt;
  json::Json body = json::Json::object();
  if (!trimmedReason.empty()) body["reason"] = trimmedReason;
  if (!cutComment.empty()) body["comment"] = cutComment;
  return body;
}

}  // namespace korvel::app
