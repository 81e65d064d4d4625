// Scrolling the message list to its newest message. Each request raises _followGeneration
// and runs one step after each drawn frame until it stops: the first measured step goes to
// the end (a jump or a 200 ms ease-out), later steps follow the end while the list still
// grows (a reply's late layout) and stop once the user scrolls, after three steps without
// growth, or after 60 steps.

#include "app/features/assistant/workspace/zel_workspace_state.h"

#include <chrono>
#include <cmath>

#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_position.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr int kMaxSteps = 60;
constexpr int kMaxStableSteps = 2;
constexpr auto kFollowAnimation = std::chrono::milliseconds(200);

bool near(double a, double b) { return std::abs(a - b) < 0.5; }

}  // namespace

void ZelWorkspaceState::_bottom(bool jump) {
  const int serial = ++_followGeneration;
  const Weak weak = weak_from_this();
  _binding->addPostFrameCallback([weak, serial, jump](ui::MonoTime) {
    if (auto self = alive(weak)) self->_followStep(serial, 1, jump, std::nullopt, 0);
  });
  _binding->scheduleFrame();
}

// lastExtent is none until the first measured step.
void ZelWorkspaceState::_followStep(int serial, int step, bool jump, std::optional<double> lastExtent,
                                    int stableSteps) {
  if (_followGeneration != serial || step > kMaxSteps) return;
  const Weak weak = weak_from_this();
  auto again = [this, weak, serial, step, jump](std::optional<double> extent, int stable) {
    _binding->addPostFrameCallback([weak, serial, step, jump, extent, stable](ui::MonoTime) {
      if (auto self = alive(weak)) self->_followStep(serial, step + 1, jump, extent, stable);
    });
    _binding->scheduleFrame();
  };
  if (!_scroll->hasClients() || !_scroll->position().hasContentDimensions()) {
    again(lastExtent, stableSteps);
    return;
  }
  ui::ScrollPosition& position = _scroll->position();
  const double extent = position.maxScrollExtent();
  if (!lastExtent) {
    if (jump) {
      position.jumpTo(extent);
    } else {
      _scroll->animateTo(extent, kFollowAnimation, ui::Curves::easeOut).ignore();
    }
    again(extent, 0);
    return;
  }
  using Activity = ui::ScrollPosition::Activity;
  const Activity activity = position.activity();
  if (activity == Activity::dragging || activity == Activity::ballistic) return;  // the user scrolls
  const bool atEnd = near(position.pixels(), extent);
  if (!near(*lastExtent, extent)) {
    if (!atEnd) position.jumpTo(extent);
    again(extent, 0);
    return;
  }
  if (activity != Activity::animating && !atEnd) return;  // the user moved away
  if (stableSteps + 1 > kMaxStableSteps) return;
  again(extent, stableSteps + 1);
}

}  // namespace korvel::app
