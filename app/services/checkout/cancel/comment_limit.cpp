/*
 * Cuts text to the byte limit after replacing ill-formed bytes, since each replacement may
 * lengthen the text past it.
 */
#include "app/services/checkout/cancel/comment_limit.h"

#include "lib/text/utf8.h"

namespace korvel::app {

std::string truncateUtf8(std::string_view text) {
  if (text.size() <= kCommentByteLimit && text::isValidUtf8(text)) return std::string(text);
  const std::string valid = text::validUtf8(text);
  return std::string(text::utf8PrefixWithin(valid, kCommentByteLimit));
}

}  // namespace korvel::app
