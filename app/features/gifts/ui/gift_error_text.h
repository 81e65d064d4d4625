#pragma once

// giftErrorText: the text a gift screen shows for a failure, from its code and the server's
// message, first rule that applies:
//   1. a gift error code ("gift_not_found", ...): the text of "gift_err_" + the code;
//   2. a promo refusal code: the text of the code itself;
//   3. "gift_bad_response", or no message: the text of "gift_err_generic";
//   4. the server's message as it came.
//
//   giftErrorText(texts, failure.code(), failure.message())

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The gift error codes the app has texts for.
bool isGiftErrorCode(std::string_view code);

std::string giftErrorText(const toolkit::l10n::Localizations& texts, const std::optional<std::string>& code,
                          const std::optional<std::string>& message);

}  // namespace korvel::app
