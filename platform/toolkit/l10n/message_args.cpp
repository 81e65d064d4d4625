/*
 * Scans the text from left to right, copying plain stretches and filled placeholders into a
 * separate string. Inserted values are not scanned again.
 */
#include "platform/toolkit/l10n/message_args.h"

#include <algorithm>
#include <cctype>

namespace korvel::toolkit::l10n {

namespace {

// The cast matters for UTF-8 text: its bytes can be negative as plain char, and isalnum is
// undefined for such values.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

std::string formatMessage(std::string_view text, const Args& args) {
  std::string out;
  out.reserve(text.size());
  std::size_t nextPositional = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    const std::size_t close = text.find('}', open + 1);
    const std::string_view name =
        close == std::string_view::npos ? std::string_view{} : text.substr(open + 1, close - open - 1);
    // An empty name passes all_of, which is how "{}" counts as a placeholder.
    const bool placeholder = close != std::string_view::npos && std::all_of(name.begin(), name.end(), isNameChar);
    // Only the brace is copied and the scan resumes right after it, so a later placeholder still
    // works: "{a {name}" with name Ada gives "{a Ada".
    if (!placeholder) {
      out += '{';
      i = open + 1;
      continue;
    }
    const std::string* value = nullptr;
    if (name.empty()) {
      if (nextPositional < args.positionalValues().size()) value = &args.positionalValues()[nextPositional++];
    } else if (const auto found = args.named().find(name); found != args.named().end()) {
      value = &found->second;
    }
    if (value != nullptr) {
      out += *value;
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    i = close + 1;
  }
  if (i < text.size()) out.append(text.substr(i));
  return out;
}

}  // namespace korvel::toolkit::l10n
