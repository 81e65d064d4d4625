#pragma once

// RenderWrap: children in runs, like words in lines. A child goes on the current run while
// it fits in the main extent (with `spacing` between neighbours), else it starts a new run
// (`runSpacing` between runs). A child wider than the extent gets a run of its own.
//
//   auto chips = std::make_shared<RenderWrap>(WrapSettings{.spacing = 8, .runSpacing = 8});
//
// alignment places children within a run, runAlignment places the runs within the wrap's
// cross extent, crossAxisAlignment places a child within its run's height. Runs go from the
// start of the text direction (horizontal wraps) and downwards unless verticalDirection is
// up; a vertical wrap swaps the roles of the two.

#include "platform/toolkit/ui/foundation/axis.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/rendering/box/render_box_container.h"

namespace korvel::toolkit::ui {

enum class WrapAlignment { start, end, center, spaceBetween, spaceAround, spaceEvenly };
enum class WrapCrossAlignment { start, end, center };

struct WrapSettings {
  Axis direction = Axis::horizontal;
  WrapAlignment alignment = WrapAlignment::start;
  double spacing = 0;
  WrapAlignment runAlignment = WrapAlignment::start;
  double runSpacing = 0;
  WrapCrossAlignment crossAxisAlignment = WrapCrossAlignment::start;
  TextDirection textDirection = TextDirection::ltr;
  VerticalDirection verticalDirection = VerticalDirection::down;
  Clip clipBehavior = Clip::none;
  bool operator==(const WrapSettings&) const = default;
};

class RenderWrap : public RenderBoxContainer {
 public:
  explicit RenderWrap(WrapSettings settings = {});
  ~RenderWrap() override;

  const WrapSettings& settings() const { return _settings; }
  void setSettings(const WrapSettings& settings);
  // The number of runs of the last layout.
  std::size_t runCount() const { return _runCount; }
  bool hasVisualOverflow() const { return _hasVisualOverflow; }

  void paint(PaintingContext& context, Offset offset) override;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;

 private:
  struct Run;
  struct Layout;
  // The runs under `constraints`, measuring children with `layoutChild`.
  Layout computeRuns(const BoxConstraints& constraints,
                     const std::function<Size(RenderBox&, const BoxConstraints&)>& layoutChild) const;
  bool isHorizontal() const { return _settings.direction == Axis::horizontal; }

  WrapSettings _settings;
  std::size_t _runCount = 0;
  bool _hasVisualOverflow = false;
};

}  // namespace korvel::toolkit::ui
