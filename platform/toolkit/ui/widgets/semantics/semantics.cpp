#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::toolkit::ui {

SemanticsConfiguration Semantics::configuration() const {
  SemanticsConfiguration config;
  config.isSemanticBoundary = props.container;
  config.explicitChildNodes = props.explicitChildNodes;
  config.excludesDescendants = props.excludeSemantics;
  config.label = props.label;
  config.value = props.value;
  config.hint = props.hint;
  config.tooltip = props.tooltip;
  config.isButton = props.button;
  config.isLink = props.link;
  config.isHeader = props.header;
  config.isImage = props.image;
  config.isTextField = props.textField;
  config.isObscured = props.obscured;
  config.isReadOnly = props.readOnly;
  config.isFocusable = props.focusable;
  config.isFocused = props.focused;
  config.isSelected = props.selected;
  config.isHidden = props.hidden;
  config.isLiveRegion = props.liveRegion;
  config.scopesRoute = props.scopesRoute;
  config.namesRoute = props.namesRoute;
  config.isEnabled = props.enabled;
  config.isChecked = props.checked;
  config.isToggled = props.toggled;
  config.onTap = props.onTap;
  config.onLongPress = props.onLongPress;
  config.onIncrease = props.onIncrease;
  config.onDecrease = props.onDecrease;
  config.onDismiss = props.onDismiss;
  return config;
}

}  // namespace korvel::toolkit::ui
