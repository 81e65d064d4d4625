#pragma once

// SemanticsConfiguration: what a render object says about itself for accessibility and for
// diagnostics that name the control under a pointer or the focus. Render objects fill it in
// RenderObject::describeSemanticsConfiguration; a semantics tree (and tests) walk the render
// tree with visitChildrenForSemantics and merge what they find.
//
//   void describeSemanticsConfiguration(SemanticsConfiguration& config) const override {
//     config.isButton = true;
//     config.label = _label;
//     config.onTap = _onTap;          // an action makes the node tappable
//   }

#include <functional>
#include <optional>
#include <string>

namespace korvel::toolkit::ui {

struct SemanticsConfiguration {
  // This object starts a node of its own instead of merging into its parent's.
  bool isSemanticBoundary = false;
  // Descendants are left out (decorative parts, or a control that speaks for them).
  bool excludesDescendants = false;
  // Children keep nodes of their own instead of merging into this one.
  bool explicitChildNodes = false;

  std::string label;
  std::string value;
  std::string hint;
  std::string tooltip;

  bool isButton = false;
  bool isLink = false;
  bool isHeader = false;
  bool isImage = false;
  bool isTextField = false;
  bool isObscured = false;
  bool isReadOnly = false;
  bool isFocusable = false;
  bool isFocused = false;
  bool isSelected = false;
  bool isHidden = false;
  // Changes are announced (status lines, snack bars).
  bool isLiveRegion = false;
  // Present for controls that have the state.
  std::optional<bool> isEnabled;
  std::optional<bool> isChecked;
  std::optional<bool> isToggled;

  std::function<void()> onTap;
  std::function<void()> onLongPress;
  std::function<void()> onIncrease;
  std::function<void()> onDecrease;
  std::function<void()> onDismiss;

  bool hasTapAction() const { return static_cast<bool>(onTap); }
  bool hasLongPressAction() const { return static_cast<bool>(onLongPress); }
  // Whether anything at all was said.
  bool isEmpty() const {
    return label.empty() && value.empty() && hint.empty() && tooltip.empty() && !isButton && !isLink && !isHeader &&
           !isImage && !isTextField && !isFocusable && !isLiveRegion && !isEnabled && !isChecked && !isToggled &&
           !onTap && !onLongPress && !onIncrease && !onDecrease && !onDismiss && !isSemanticBoundary &&
           !excludesDescendants && !isHidden;
  }

  // Every descendant's description merges into this object's node (a tile whose icon,
  // text and switch speak as one control). isEmpty() leaves it out: it adds no content.
  bool isMergingSemanticsOfDescendants = false;
};

}  // namespace korvel::toolkit::ui
