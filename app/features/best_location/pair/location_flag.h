#pragma once

// LocationFlag: the flag the best-location page draws beside a location or a country: the
// round flag of a two-letter country code (any case); for any other code an empty square
// of the same size, or, with `globe`, a round dot with a globe icon at 70 % of the size
// (the custom exit rows and the pick sheet).
//
//   LocationFlag::create({.code = country.flag, .size = 22, .globe = true})

#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct LocationFlagProps {
  toolkit::ui::KeyRef key;
  std::optional<std::string> code;
  double size = 22;
  bool globe = false;
};

class LocationFlag final : public toolkit::ui::PropsWidget<LocationFlag, toolkit::ui::StatelessWidget, LocationFlagProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
  // Whether the code is drawn as a flag: it has two letters.
  bool showsFlag() const;
};

}  // namespace korvel::app
