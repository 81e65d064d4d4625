#pragma once

// EditableText: editable text on one line or several — the core of every text field. It draws through
// a TextPainter (RenderEditable), edits with the hardware keyboard and an input method, and
// sends every edit through the input formatters before it reaches the controller.
//
//   auto pin = std::make_shared<TextEditingController>();
//   EditableText::create({.controller = pin,
//                         .focusNode = pinFocus,
//                         .obscureText = true,
//                         .keyboardType = TextInputType::number,
//                         .inputFormatters = {FilteringTextInputFormatter::digitsOnly()},
//                         .onSubmitted = [&](const std::string& text) { unlock(text); }})
//
// Keys (down and repeat): typed characters; Backspace / Delete (the selection, else one
// user-perceived character); Left / Right (with Shift: extend) move on screen, not through
// the text's order: in mixed-direction text Left steps backwards through a left-to-right
// run and forwards through a right-to-left one, and without Shift a selection collapses to
// its edge on that side; Home / End go to the text's start and end; Ctrl (or Meta)
// with A select all, C copy, X cut, V paste (through the binding's Clipboard service; an
// obscured field neither copies nor cuts its secret); Enter submits (onSubmitted).
//
// Several lines (maxLines above 1): the text wraps at the field's width, the field is minLines
// lines tall and grows with its text up to maxLines, then scrolls so the caret stays in view.
// Enter breaks the line instead of submitting, Up / Down (with Shift: extend) go to the line
// above or below at the caret's place (the start above the first line, the end below the
// last), and pasted text keeps its line breaks. A tap puts the caret on the tapped line.
// Tab and Escape are left to the focus system.
//
// Focus: a tap puts the caret under it and takes the focus; a press outside drops it (a
// TapRegion around the field). While focused the field is the text input service's client
// (TextInputClient): the input method's composing text shows underlined and its commit
// replaces it. Losing the focus keeps the composing text as typed.
//
// Direction: textDirection, else the ambient Directionality; textAlign (start) resolves
// against it, so a right-to-left page shows its text and an empty field's caret at the right.
//
// Obscured text is drawn as one obscuringCharacter per user-perceived character (an emoji
// with a skin tone, a letter with its accent: one bullet each); the painted text and the
// semantics value hold only those, and the caret and selection map between bullets and text.
//
// Without a controller or focus node the field makes and owns its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/painting/text/text_align.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/services/text_input_client.h"
#include "platform/toolkit/ui/services/text_input_formatter.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::toolkit::ui {

class RenderEditable;
class WidgetsBinding;

struct EditableTextProps {
  KeyRef key;
  std::shared_ptr<TextEditingController> controller;
  FocusNodePtr focusNode;
  std::optional<TextStyle> style;
  Color cursorColor{0xFF1F6FEB};
  Color selectionColor{0x661F6FEB};
  // Unset: the ambient Directionality.
  std::optional<TextDirection> textDirection;
  TextAlign textAlign = TextAlign::start;
  // The field's height in lines: minLines while the text is shorter, growing up to maxLines.
  // maxLines 1 is a single line that scrolls sideways.
  int minLines = 1;
  int maxLines = 1;
  bool obscureText = false;
  // Shown once per user-perceived character of the secret; one character itself.
  std::string obscuringCharacter = "\u2022";
  bool readOnly = false;
  bool autofocus = false;
  bool autocorrect = true;
  bool enableSuggestions = true;
  TextInputType keyboardType = TextInputType::text;
  TextInputAction textInputAction = TextInputAction::done;
  // Told to the input method; enforce it with a LengthLimitingTextInputFormatter.
  std::optional<int> maxLength;
  std::vector<TextInputFormatterPtr> inputFormatters;
  std::function<void(const std::string&)> onChanged;
  std::function<void(const std::string&)> onSubmitted;
  // Drops the focus on a press outside the field.
  bool unfocusOnTapOutside = true;
};

class EditableText final : public PropsWidget<EditableText, StatefulWidget, EditableTextProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

// The state, for tests and for fields built on it.
class EditableTextState : public State<EditableText>, public TextInputClient {
 public:
  virtual TextEditingController& controller() = 0;
  virtual FocusNode& focusNode() = 0;
  // The box drawn last (null before the first frame).
  virtual std::shared_ptr<RenderEditable> renderEditable() const = 0;
};

// The binding's clipboard service, an InMemoryClipboard installed when there is none.
Clipboard& clipboardOf(WidgetsBinding& binding);

}  // namespace korvel::toolkit::ui
