#pragma once

// LinearProgressIndicator and CircularProgressIndicator: a determinate bar or ring
// (value 0..1) or, without a value, an indeterminate one that moves on a ticker.
//
//   LinearProgressIndicator::create({.value = 0.4})
//   CircularProgressIndicator::create({.color = Colors::white, .strokeWidth = 3})   // spinning
//
// The indeterminate motion ignores the "disable animations" switch: a spinner that stood
// still would look like a hang. It runs while the indicator is mounted and its TickerMode
// is on; a value given later stops it.
//
// For readers an indicator is a live region node (so progress and its end are announced)
// labelled semanticsLabel, with the value as a whole percentage ("40%") when determinate.

#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

struct LinearProgressIndicatorProps {
  KeyRef key;
  std::optional<double> value;
  std::optional<Color> color;            // unset: the theme's primary
  std::optional<Color> backgroundColor;  // unset: the theme's surfaceVariant
  double minHeight = 4;
  std::string semanticsLabel;
};

class LinearProgressIndicator final
    : public PropsWidget<LinearProgressIndicator, StatefulWidget, LinearProgressIndicatorProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

struct CircularProgressIndicatorProps {
  KeyRef key;
  std::optional<double> value;
  std::optional<Color> color;
  std::optional<Color> backgroundColor;  // unset: no track
  double strokeWidth = 4;
  double size = 36;
  std::string semanticsLabel;
};

class CircularProgressIndicator final
    : public PropsWidget<CircularProgressIndicator, StatefulWidget, CircularProgressIndicatorProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

// A determinate value as readers hear it: 0.4 gives "40%"; none gives "".
std::string progressSemanticsValue(std::optional<double> value);

}  // namespace korvel::toolkit::ui
