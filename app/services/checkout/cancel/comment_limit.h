#pragma once

// The cancellation comment's limit: what the backend receives is at most 500 bytes of UTF-8,
// cut on code point boundaries. The comment field keeps what is typed within the same limit
// (CommentByteLimitFormatter), so what the user sees is what is sent.
//
//   truncateUtf8(std::string(600, 'a')).size() == 500
//   truncateUtf8(300 times "é") == 250 times "é"            // 500 bytes, never half a letter

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::app {

inline constexpr std::size_t kCommentByteLimit = 500;

// The text unchanged when its UTF-8 form fits the limit; otherwise the longest run of its
// first code points that fits. An ill-formed byte sequence counts as the three bytes of the
// replacement character it is sent as, and comes back as that character.
std::string truncateUtf8(std::string_view text);

}  // namespace korvel::app
