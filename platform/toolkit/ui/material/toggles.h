#pragma once

// The on/off controls: Switch, Checkbox and the full-width CheckboxListTile. They keep no
// value of their own: a tap calls onChanged with the new value and the owner rebuilds
// them with it. A null onChanged shows them disabled.
//
//   Switch::create({.value = _autoConnect, .onChanged = [&](bool v) { setState([&] { _autoConnect = v; }); }})
//   CheckboxListTile::create({.title = Text::create({.data = tr("kill_switch")}), .value = on, .onChanged = set})
//
// The switch's thumb slides and grows over 200 ms (implicit animations); the checkbox
// paints its tick with a path. Readers hear a switch as toggled on or off, a checkbox (and
// the whole tile, with its title and subtitle as the label) as checked or not; disabled
// ones have no tap action.

#include <functional>
#include <optional>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct SwitchProps {
  KeyRef key;
  bool value = false;
  std::function<void(bool)> onChanged;
  std::optional<Color> activeColor;  // the track when on; unset: the theme's primary
  bool autofocus = false;
};

class Switch final : public PropsWidget<Switch, StatelessWidget, SwitchProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

struct CheckboxProps {
  KeyRef key;
  bool value = false;
  std::function<void(bool)> onChanged;
  std::optional<Color> activeColor;
  bool autofocus = false;
};

class Checkbox final : public PropsWidget<Checkbox, StatelessWidget, CheckboxProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

struct CheckboxListTileProps {
  KeyRef key;
  WidgetPtr title;
  WidgetPtr subtitle;
  bool value = false;
  std::function<void(bool)> onChanged;
  std::optional<Color> activeColor;
  bool autofocus = false;
};

// The whole tile is the tap target; the box sits at the end.
class CheckboxListTile final : public PropsWidget<CheckboxListTile, StatelessWidget, CheckboxListTileProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
