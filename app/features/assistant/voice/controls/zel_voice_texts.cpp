/*
 * Looks up voice texts by key, falling back from the translation to built-in English and then to
 * the key, and joins a failure's label with its shortened detail.
 */
#include "app/features/assistant/voice/controls/zel_voice_texts.h"

#include <array>
#include <utility>

#include "lib/text/trim.h"
#include "lib/text/utf16.h"

namespace korvel::app {

namespace {

// The keys are also what the engine reports as errorKey, so renaming one here loses its English
// fallback.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kBuiltIn{{
    {"zel_voice_dictate", "Dictate message"},
    {"zel_voice_stop", "Stop voice"},
    {"zel_voice_read", "Read Zel's reply"},
    {"zel_voice_pause", "Pause reading"},
    {"zel_voice_resume", "Resume reading"},
    {"zel_voice_unavailable", "Voice is unavailable on this device. You can type your message."},
    {"zel_voice_error", "Voice could not start. Check device permissions and try again."},
    {"zel_voice_listening", "Listening…"},
    {"zel_voice_reading", "Reading reply…"},
}};

}  // namespace

std::string zelTriggerLabel(const toolkit::l10n::Localizations& texts, std::string_view key, std::string_view english) {
  // tr answers with the key itself when it has no entry, which is how a missing translation is
  // noticed.
  std::string translated = texts.tr(key);
  if (translated != key) return translated;
  return std::string(english.empty() ? key : english);
}

std::string zelVoiceLabel(const toolkit::l10n::Localizations& texts, std::string_view key) {
  std::string_view english;
  for (const auto& [k, text] : kBuiltIn) {
    if (k == key) english = text;
  }
  return zelTriggerLabel(texts, key, english);
}

std::string zelVoiceFailureMessage(const std::string& label, const std::optional<std::string>& detail) {
  if (!detail) return label;
  const std::string_view trimmed = text::trim(*detail);
  if (trimmed.empty()) return label;
  std::string shown(text::utf16PrefixWithin(trimmed, kVoiceFailureDetailUnits));
  // Both sizes are in bytes; a shorter prefix means the 300-unit limit cut something off.
  if (shown.size() < trimmed.size()) shown += "…";
  return label + "\n" + shown;
}

}  // namespace korvel::app
