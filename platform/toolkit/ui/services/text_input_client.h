#pragma once

// TextInputClient: what an editable text (the text field) offers the platform's input
// method, and TextInputConfiguration, how it wants to be edited.
//
//   class EditableTextState : public TextInputClient {
//     TextInputSnapshot snapshot() const override { return {text, cursor, anchor, composing}; }
//     Rect caretRect() const override { return caretInViewCoordinates(); }
//     void applyComposition(const TextComposition& c) override { ...edit, then notify... }
//   };
//
// Offsets are UTF-16 code units, the unit input methods count in (a code point beyond the
// BMP counts two).
//
// An input method edits in one step that may both commit and compose. The client first
// removes the composing text (if any) and the selection (as typing would), then replaces
// the replacementLength units that start replacementStart units from the cursor (zero and
// zero: nothing, insert at the cursor) with `commitText`, placing the cursor after it;
// then it shows `preeditText` at the cursor as the new composing text (empty: composing
// ends). Applying it in one call keeps formatters from ever seeing a half-applied state.

#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/rect.h"

namespace korvel::toolkit::ui {

// A range of UTF-16 offsets, start <= end.
struct TextRange {
  int start = 0;
  int end = 0;
  bool isCollapsed() const { return start == end; }
  int length() const { return end - start; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The editable text as the input method sees it.
struct TextInputSnapshot {
  // The whole text (UTF-8), composing text included.
  std::string text;
  // Selection: the cursor is where it is extended, the anchor where it started (equal
  // when nothing is selected).
  int cursor = 0;
  int anchor = 0;
  // The composing range within `text`, when composing.
  std::optional<TextRange> composing;
  friend bool operator==(const TextInputSnapshot&, const TextInputSnapshot&) = default;
};

struct TextComposition {
  // Text to commit (may be empty: the composition only changes, or is cancelled).
  std::string commitText;
  // What the commit replaces: from replacementStart units after the cursor (negative:
  // before it), replacementLength units. Zero and zero: inserted at the cursor.
  int replacementStart = 0;
  int replacementLength = 0;
  // The new composing text; empty ends composing.
  std::string preeditText;
  // The caret inside the preedit text (UTF-16 offset); none: at its end.
  std::optional<int> preeditCursor;
  friend bool operator==(const TextComposition&, const TextComposition&) = default;
};

enum class TextInputType { text, multiline, number, decimal, phone, emailAddress, url, visiblePassword };

enum class TextInputAction { none, done, go, search, send, next, previous, newline };

struct TextInputConfiguration {
  TextInputType inputType = TextInputType::text;
  // Passwords: the input method neither shows nor learns the text.
  bool obscureText = false;
  bool enableSuggestions = true;
  bool autocorrect = true;
  TextInputAction inputAction = TextInputAction::done;
  // None: unlimited (UTF-16 units).
  std::optional<int> maxLength;
  friend bool operator==(const TextInputConfiguration&, const TextInputConfiguration&) = default;
};

class TextInputClient {
 public:
  virtual ~TextInputClient() = default;

  virtual TextInputConfiguration configuration() const { return {}; }
  virtual TextInputSnapshot snapshot() const = 0;
  // The caret (or the composing text's end) in view coordinates, logical pixels: where
  // the input method puts its candidate window.
  virtual Rect caretRect() const = 0;
  virtual void applyComposition(const TextComposition& composition) = 0;
  // The input method's action key (Enter on a single-line field).
  virtual void performAction(TextInputAction) {}
  // The platform dropped the connection (the window lost focus for good).
  virtual void connectionClosed() {}
};

}  // namespace korvel::toolkit::ui
