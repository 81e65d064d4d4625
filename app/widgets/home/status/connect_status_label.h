#pragma once

// ConnectStatusLabel: the connect status label under the home screen's ring, in three
// variants: a, one line with a dot and the phase's text; b, a status line (unless
// showStatus is off) above a large connect or disconnect button in the danger style; c, a
// card with a lock icon, a title, a subline with the place and the connected time, and the
// button in the normal style. Variant off draws nothing. The button never acts while the
// phase is busy, nor without onPressed.
//
// The connected time counts from the moment this label first showed the phase on; any
// other phase resets it. Only variant c ticks (a one-second redraw while on).
//
//   ConnectStatusLabel::create({.variant = ConnectLabelVariant::c, .phase = phase,
//                               .city = "Berlin", .onPressed = press})

#include <functional>
#include <optional>
#include <string>

#include "app/models/connect_label.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ConnectStatusLabelProps {
  toolkit::ui::KeyRef key;
  ConnectLabelVariant variant = ConnectLabelVariant::b;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
  std::optional<std::string> city;
  std::function<void()> onPressed;
  // Variant b: the status line stands above the button.
  bool showStatus = true;
  // Variant b: the status line's colour comes from the dark palette whatever the theme.
  bool darkStateColors = false;
};

class ConnectStatusLabel final
    : public toolkit::ui::PropsWidget<ConnectStatusLabel, toolkit::ui::StatefulWidget, ConnectStatusLabelProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The label's two palettes (dark when the theme is dark, light otherwise).
struct ConnectLabelPalette {
  toolkit::ui::Color on, off, busy, onButtonText, outline, quietFill, quietText, primaryFill, danger, mutedText,
      cardBackground;
  static const ConnectLabelPalette& dark();
  static const ConnectLabelPalette& light();
  toolkit::ui::Color stateColour(ConnectLabelPhase phase) const;
};

// The translation key of each text of the label for a phase (with an empty city meaning none).
struct ConnectLabelTexts {
  std::string lineA, statusB, titleC, subC, button;
};
ConnectLabelTexts connectLabelTextKeys(ConnectLabelPhase phase, bool hasCity);

}  // namespace korvel::app
