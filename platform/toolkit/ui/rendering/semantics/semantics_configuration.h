#pragma once

// SemanticsConfiguration: what a render object says about itself for accessibility and for
// diagnostics that name the control under a pointer or the focus. Render objects fill it in
// RenderObject::describeSemanticsConfiguration; the semantics tree (semantics_node.h) walks
// the render tree with visitChildrenForSemantics and folds what it finds into nodes.
//
//   void describeSemanticsConfiguration(SemanticsConfiguration& config) const override {
//     config.isButton = true;
//     config.label = _label;
//     config.onTap = _onTap;          // an action makes the node tappable
//   }

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/text_direction.h"

namespace korvel::toolkit::ui {

struct SemanticsConfiguration {
  // This object starts a node of its own instead of folding into the node above it.
  bool isSemanticBoundary = false;
  // Descendants are left out (decorative parts, or a control that speaks for them).
  bool excludesDescendants = false;
  // Descendants that say something get nodes of their own instead of folding into this
  // object's node (a dialog whose title and buttons are separate things).
  bool explicitChildNodes = false;
  // Drops the nodes painted before this object up to the nearest node (a modal barrier
  // hides the page under it from readers).
  bool isBlockingSemanticsOfPreviouslyPaintedNodes = false;

  std::string label;
  std::string value;
  std::string hint;
  std::string tooltip;
  // The reading direction of label, value and hint.
  std::optional<TextDirection> textDirection;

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
  // The subtree is a route of its own (a dialog, a sheet)...
  bool scopesRoute = false;
  // ...and this node's label is that route's name (a dialog's title).
  bool namesRoute = false;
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
           !excludesDescendants && !isHidden && !scopesRoute && !namesRoute && !isSelected && !isObscured &&
           !isReadOnly && !isFocused;
  }

  // Every descendant's description merges into this object's node (a tile whose icon,
  // text and switch speak as one control). isEmpty() leaves it out: it adds no content.
  bool isMergingSemanticsOfDescendants = false;
};

}  // namespace korvel::toolkit::ui
