#pragma once

// Helpers for text editing tests: typing through key events and entering text through the
// tester's input method, the way a user (or an input method) would.

#include <string>

#include "lib/text/utf16.h"
#include "platform/toolkit/ui/backend/headless_text_input.h"
#include "platform/toolkit/ui/testing/widget_tester.h"

namespace korvel::toolkit::ui::editing_testing {

// Key down and up for each character of `text` (ASCII: one key each; capitals with Shift).
inline void typeKeys(WidgetTester& tester, const std::string& text) {
  for (char c : text) {
    KeyEvent down = KeyEvent::down(LogicalKey::character(char32_t(static_cast<unsigned char>(c))), tester.now());
    down.character = std::string(1, c);
    tester.sendKey(down);
    tester.sendKey(KeyEvent::up(down.logicalKey, tester.now()));
  }
  tester.pump();
}

// Taps the field, then has the input method replace its whole text with `text` (one
// commit, through the formatters). False when the field did not connect to the input.
inline bool enterText(WidgetTester& tester, const Finder& field, const std::string& text) {
  tester.tap(field);
  tester.pump();
  auto client = tester.textInput().client();
  if (!client) return false;
  TextInputSnapshot s = client->snapshot();
  int length = int(text::utf16Length(s.text));
  tester.textInput().compose({.commitText = text, .replacementStart = -s.cursor, .replacementLength = length});
  tester.pump();
  return true;
}

}  // namespace korvel::toolkit::ui::editing_testing
