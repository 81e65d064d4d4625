#pragma once

// DropdownButton: a field showing the chosen item; a tap opens the list of items in the
// nearest Overlay, just under the field and as wide as it. Disabled items are shown
// greyed and take no taps; a tap on an enabled one calls onChanged with its index and
// closes the list, as does a tap outside it.
//
//   DropdownButton::create({.items = {{.label = "WireGuard"}, {.label = "OpenVPN", .enabled = false}},
//                           .selectedIndex = _protocol, .onChanged = [&](int i) { setState([&] { _protocol = i; }); },
//                           .hint = tr("choose_protocol")})
//
// A null onChanged disables the field. Without an Overlay above, the list does not open.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

struct DropdownMenuItem {
  std::string label;
  bool enabled = true;
  bool operator==(const DropdownMenuItem&) const = default;
};

struct DropdownButtonProps {
  KeyRef key;
  std::vector<DropdownMenuItem> items;
  std::optional<int> selectedIndex;
  std::function<void(int)> onChanged;
  // Shown while nothing is selected.
  std::string hint;
  double height = 48;
};

class DropdownButton final : public PropsWidget<DropdownButton, StatefulWidget, DropdownButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
