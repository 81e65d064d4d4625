#pragma once

// The input formatter of the cancellation comment field: keeps the typed comment within the
// byte limit that truncateUtf8 cuts it to when it is sent, so that what the user sees is
// what is sent.
//
//   TextField::create({.key = "cancel-reason-comment",
//                      .inputFormatters = {std::make_shared<detail::Utf8LengthLimit>()}});
//
// While an input method composes, an edit passes unchanged (its composing text may pass the
// limit); the first edit after it commits is cut or refused. An edit that fits passes. One
// that does not is refused when the old text is at least as long (in UTF-16 units) as the
// cut, so a character typed into a full field changes nothing; a longer paste becomes the
// cut with the caret at its end.

#include <cstddef>

#include "app/services/checkout/cancel/comment_limit.h"
#include "platform/toolkit/ui/services/text_input_formatter.h"

namespace korvel::app::detail {

class Utf8LengthLimit final : public toolkit::ui::TextInputFormatter {
 public:
  // The limit is that of truncateUtf8, the cut of what is sent.
  static constexpr std::size_t limit() { return kCommentByteLimit; }

  toolkit::ui::TextEditingValue formatEditUpdate(const toolkit::ui::TextEditingValue& oldValue,
                                                 const toolkit::ui::TextEditingValue& newValue) const override;
};

}  // namespace korvel::app::detail
