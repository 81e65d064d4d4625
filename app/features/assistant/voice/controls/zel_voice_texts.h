#pragma once

// The voice controls' and the trigger's texts: a translation key's text, or, where the
// translation files have no entry for it, the built-in English text; and the message a
// voice failure shows.
//
//   zelVoiceLabel(texts, "zel_voice_dictate")                       // "Dictate message"
//   zelTriggerLabel(texts, "zel_badge_unread", "New replies from Zel")
//   zelVoiceFailureMessage("Voice could not start.", " HTTP 503 ")   // "Voice could not start.\nHTTP 503"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The longest detail under a failure's message, in UTF-16 code units.
inline constexpr std::size_t kVoiceFailureDetailUnits = 300;

// The key's translation; its built-in English text when the translation is the key itself;
// else the key.
std::string zelVoiceLabel(const toolkit::l10n::Localizations& texts, std::string_view key);
// The same with the English text given by the caller.
std::string zelTriggerLabel(const toolkit::l10n::Localizations& texts, std::string_view key, std::string_view english);

// The label, and when the detail is not blank a line break and the detail (trimmed), cut
// to its first 300 UTF-16 code units followed by "…" when it is longer.
std::string zelVoiceFailureMessage(const std::string& label, const std::optional<std::string>& detail);

}  // namespace korvel::app
