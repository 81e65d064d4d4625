#pragma once

// TextField: the themed text field — an EditableText in a decorated box with a label,
// a hint while empty, prefix and suffix icons, an error line and a length counter.
//
//   TextField::create({.controller = email,
//                      .decoration = {.labelText = "Email", .hintText = "you@example.org",
//                                     .prefixIcon = Icons::mail, .errorText = emailError},
//                      .keyboardType = TextInputType::emailAddress,
//                      .onSubmitted = [&](const std::string& t) { next(); }})
//   TextField::create({.decoration = {.labelText = "Code"}, .maxLength = 6,   // "0 / 6" below
//                      .inputFormatters = {FilteringTextInputFormatter::digitsOnly()}})
//   TextField::create({.controller = notes, .minLines = 3, .maxLines = 8})   // Enter: a new line
//
// maxLength adds a LengthLimitingTextInputFormatter (user-perceived characters) after the
// given formatters and shows the counter. The border takes the primary colour while focused
// and the error colour with an error text (which replaces the helper text).
//
// For readers the field is one text field node named by semanticsLabel (a label the page
// draws outside the field), else labelText, else hintText (the hint is then the name and
// not repeated as the hint), with the text as its value unless obscured, focused or not,
// and a tap action that focuses it; an error line is a live region.
//
// The text, the hint and the label follow the ambient Directionality. constraints size the
// visible box (the outline and its fill) with its content centred vertically, so a field
// can be made exactly as tall as a design asks and a ring drawn around it fits it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/decoration/border_radius.h"
#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/rendering/box/box_constraints.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::toolkit::ui {

enum class InputBorderKind { outline, underline, none };

struct InputDecoration {
  std::optional<std::string> labelText;
  std::optional<std::string> hintText;
  std::optional<std::string> helperText;
  std::optional<std::string> errorText;
  // The field's name for readers when its label is drawn outside the field.
  std::optional<std::string> semanticsLabel;
  std::optional<IconData> prefixIcon;
  // Any widget (a clear button, a visibility toggle).
  WidgetPtr suffixIcon;
  InputBorderKind border = InputBorderKind::outline;
  std::optional<Color> fillColor;
  // The visible box's size (unset: its content's), corners (unset: 8) and the space between
  // its edge and the content (unset: 12 at the sides, 10 above and below).
  std::optional<BoxConstraints> constraints;
  std::optional<BorderRadius> borderRadius;
  std::optional<EdgeInsets> contentPadding;
  // Hides the length counter even with maxLength.
  bool hideCounter = false;
};

struct TextFieldProps {
  KeyRef key;
  std::shared_ptr<TextEditingController> controller;
  FocusNodePtr focusNode;
  InputDecoration decoration;
  std::optional<TextStyle> style;
  // The text's height in lines (see EditableText): maxLines above 1 makes a field of several
  // lines that grows from minLines and breaks the line on Enter.
  int minLines = 1;
  int maxLines = 1;
  bool obscureText = false;
  bool readOnly = false;
  bool autofocus = false;
  // Told to the input method (never for a secret).
  bool autocorrect = true;
  bool enableSuggestions = true;
  TextInputType keyboardType = TextInputType::text;
  TextInputAction textInputAction = TextInputAction::done;
  std::vector<TextInputFormatterPtr> inputFormatters;
  // In user-perceived characters.
  std::optional<int> maxLength;
  std::function<void(const std::string&)> onChanged;
  std::function<void(const std::string&)> onSubmitted;
};

class TextField final : public PropsWidget<TextField, StatefulWidget, TextFieldProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
