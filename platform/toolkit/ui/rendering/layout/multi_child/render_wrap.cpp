#include "platform/toolkit/ui/rendering/layout/multi_child/render_wrap.h"

#include <algorithm>
#include <vector>

#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/layout/multi_child/run_alignment.h"

namespace korvel::toolkit::ui {

namespace {
constexpr double kFitTolerance = 1e-10;
}

struct RenderWrap::Run {
  double main = 0;   // children plus spacing
  double cross = 0;  // the tallest child
  std::vector<RenderBox*> children;
  std::vector<Size> sizes;
};

struct RenderWrap::Layout {
  std::vector<Run> runs;
  Size size;
  double mainExtent = 0;   // the wrap's main extent (after constraining)
  double crossExtent = 0;  // the wrap's cross extent
  double runsMain = 0;     // the longest run
  double runsCross = 0;    // all runs with run spacing
};

RenderWrap::RenderWrap(WrapSettings settings) : _settings(settings) {}
RenderWrap::~RenderWrap() = default;

void RenderWrap::setSettings(const WrapSettings& settings) {
  if (settings == _settings) return;
  _settings = settings;
  markNeedsLayout();
}

RenderWrap::Layout RenderWrap::computeRuns(
    const BoxConstraints& constraints,
    const std::function<Size(RenderBox&, const BoxConstraints&)>& layoutChild) const {
  const bool horizontal = isHorizontal();
  const double limit = horizontal ? constraints.maxWidth : constraints.maxHeight;
  const BoxConstraints childConstraints = horizontal
                                              ? BoxConstraints{0, constraints.maxWidth, 0, BoxConstraints::kInfinity}
                                              : BoxConstraints{0, BoxConstraints::kInfinity, 0, constraints.maxHeight};
  Layout layout;
  Run run;
  for (const auto& child : children()) {
    const Size s = layoutChild(*child, childConstraints);
    const double main = horizontal ? s.width : s.height;
    const double cross = horizontal ? s.height : s.width;
    if (!run.children.empty() && run.main + _settings.spacing + main > limit + kFitTolerance) {
      layout.runs.push_back(std::move(run));
      run = Run();
    }
    if (!run.children.empty()) run.main += _settings.spacing;
    run.main += main;
    run.cross = std::max(run.cross, cross);
    run.children.push_back(child.get());
    run.sizes.push_back(s);
  }
  if (!run.children.empty()) layout.runs.push_back(std::move(run));

  for (std::size_t i = 0; i < layout.runs.size(); ++i) {
    layout.runsMain = std::max(layout.runsMain, layout.runs[i].main);
    layout.runsCross += layout.runs[i].cross + (i > 0 ? _settings.runSpacing : 0);
  }
  layout.size = constraints.constrain(horizontal ? Size(layout.runsMain, layout.runsCross)
                                                 : Size(layout.runsCross, layout.runsMain));
  layout.mainExtent = horizontal ? layout.size.width : layout.size.height;
  layout.crossExtent = horizontal ? layout.size.height : layout.size.width;
  return layout;
}

void RenderWrap::performLayout() {
  const Layout layout = computeRuns(constraints(), [](RenderBox& child, const BoxConstraints& c) {
    child.layout(c, /*parentUsesSize=*/true);
    return child.size();
  });
  setSize(layout.size);
  _runCount = layout.runs.size();
  _hasVisualOverflow =
      layout.runsMain > layout.mainExtent + kFitTolerance || layout.runsCross > layout.crossExtent + kFitTolerance;

  const bool horizontal = isHorizontal();
  const bool flipMain =
      horizontal ? _settings.textDirection == TextDirection::rtl : _settings.verticalDirection == VerticalDirection::up;
  const bool flipCross =
      horizontal ? _settings.verticalDirection == VerticalDirection::up : _settings.textDirection == TextDirection::rtl;

  const RunSpacing runs = distributeRunSpace(_settings.runAlignment, layout.crossExtent - layout.runsCross,
                                             layout.runs.size(), _settings.runSpacing);
  double crossPosition = flipCross ? layout.crossExtent - runs.leading : runs.leading;
  for (const Run& run : layout.runs) {
    if (flipCross) crossPosition -= run.cross;
    const RunSpacing within =
        distributeRunSpace(_settings.alignment, layout.mainExtent - run.main, run.children.size(), _settings.spacing);
    double mainPosition = flipMain ? layout.mainExtent - within.leading : within.leading;
    for (std::size_t i = 0; i < run.children.size(); ++i) {
      const Size s = run.sizes[i];
      const double main = horizontal ? s.width : s.height;
      const double cross = horizontal ? s.height : s.width;
      double inRun = 0;
      switch (_settings.crossAxisAlignment) {
        case WrapCrossAlignment::start:
          inRun = 0;
          break;
        case WrapCrossAlignment::end:
          inRun = run.cross - cross;
          break;
        case WrapCrossAlignment::center:
          inRun = (run.cross - cross) / 2;
          break;
      }
      // Flipped runs grow from the other side, so "start" is at their far edge.
      if (flipCross) inRun = run.cross - cross - inRun;
      if (flipMain) mainPosition -= main;
      const double c = crossPosition + inRun;
      setOffsetOf(*run.children[i], horizontal ? Offset(mainPosition, c) : Offset(c, mainPosition));
      mainPosition = flipMain ? mainPosition - within.between : mainPosition + main + within.between;
    }
    crossPosition = flipCross ? crossPosition - runs.between : crossPosition + run.cross + runs.between;
  }
}

Size RenderWrap::computeDryLayout(const BoxConstraints& constraints) const {
  return computeRuns(constraints, [](RenderBox& child, const BoxConstraints& c) { return child.getDryLayout(c); }).size;
}

double RenderWrap::computeMinIntrinsicWidth(double height) const {
  if (!isHorizontal()) return computeDryLayout(BoxConstraints{0, BoxConstraints::kInfinity, 0, height}).width;
  double r = 0;
  for (const auto& child : children()) r = std::max(r, child->getMinIntrinsicWidth(BoxConstraints::kInfinity));
  return r;
}

double RenderWrap::computeMaxIntrinsicWidth(double height) const {
  if (!isHorizontal()) return computeDryLayout(BoxConstraints{0, BoxConstraints::kInfinity, 0, height}).width;
  double r = 0;
  for (const auto& child : children()) r += child->getMaxIntrinsicWidth(BoxConstraints::kInfinity);
  if (childCount() > 1) r += _settings.spacing * double(childCount() - 1);
  return r;
}

double RenderWrap::computeMinIntrinsicHeight(double width) const {
  if (isHorizontal()) return computeDryLayout(BoxConstraints{0, width, 0, BoxConstraints::kInfinity}).height;
  double r = 0;
  for (const auto& child : children()) r = std::max(r, child->getMinIntrinsicHeight(BoxConstraints::kInfinity));
  return r;
}

double RenderWrap::computeMaxIntrinsicHeight(double width) const {
  if (isHorizontal()) return computeDryLayout(BoxConstraints{0, width, 0, BoxConstraints::kInfinity}).height;
  double r = 0;
  for (const auto& child : children()) r += child->getMaxIntrinsicHeight(BoxConstraints::kInfinity);
  if (childCount() > 1) r += _settings.spacing * double(childCount() - 1);
  return r;
}

std::optional<double> RenderWrap::computeDistanceToActualBaseline(TextBaseline baseline) const {
  return defaultComputeDistanceToHighestActualBaseline(baseline);
}

void RenderWrap::paint(PaintingContext& context, Offset offset) {
  if (_hasVisualOverflow && _settings.clipBehavior != Clip::none) {
    context.pushClipRect(
        offset, Rect::fromOffsetSize({}, size()), [this](PaintingContext& c, Offset o) { defaultPaint(c, o); },
        _settings.clipBehavior);
  } else {
    defaultPaint(context, offset);
  }
}

}  // namespace korvel::toolkit::ui
