#pragma once

// ArtLoop: runs a value from 0 to 1 over `period`, again and again, while `running`, and
// rebuilds what `builder` makes of it on every frame. With the platform's disable-animations
// setting the loop stands still and the builder gets the still frame 0.25; when the setting
// goes, the loop goes on from where it stopped. A loop that stops keeps its value.
//
// With `followPeriod` a new period applies at once (a running loop goes on from its present
// value at the new pace); without it the loop keeps the period of its first build.
//
//   ArtLoop::create({.period = 1700ms, .running = true, .followPeriod = true,
//                    .builder = [](BuildContext&, double t) { return paintedArt(t); }})

#include <chrono>
#include <functional>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ArtLoopProps {
  toolkit::ui::KeyRef key;
  std::chrono::milliseconds period{1000};
  bool running = false;
  bool followPeriod = true;
  std::function<toolkit::ui::WidgetPtr(toolkit::ui::BuildContext&, double)> builder;
};

class ArtLoop final : public toolkit::ui::PropsWidget<ArtLoop, toolkit::ui::StatefulWidget, ArtLoopProps> {
 public:
  static constexpr double kStillFrame = 0.25;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
