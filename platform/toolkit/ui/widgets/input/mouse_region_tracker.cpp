#include "platform/toolkit/ui/widgets/input/mouse_region_tracker.h"

#include <algorithm>
#include <exception>

#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

namespace {

bool hovers(PointerDeviceKind kind) { return kind != PointerDeviceKind::touch; }

RenderMouseRegion* regionOf(const std::weak_ptr<RenderObject>& weak) {
  auto strong = weak.lock();
  if (!strong || !strong->attached()) return nullptr;
  return static_cast<RenderMouseRegion*>(strong.get());
}

void callGuarded(const RenderMouseRegion::Callback& fn, const PointerEvent& event) {
  if (!fn) return;
  const auto callback = fn;  // the region may be reconfigured by its own callback
  try {
    callback(event);
  } catch (...) {
    async::reportUnhandledError(std::current_exception(), "mouse region callback");
  }
}

}  // namespace

MouseTracker::MouseTracker(WidgetsBinding& binding) : _binding(binding) {
  _route = binding.pointers().router().addGlobalRoute([this](const PointerEvent& e) { handlePointerEvent(e); });
  _frameCallback = binding.scheduler().addPersistentFrameCallback([this](MonoTime) { recheck(); });
}

MouseTracker::~MouseTracker() {
  _binding.pointers().router().removeGlobalRoute(_route);
  _binding.scheduler().removePersistentFrameCallback(_frameCallback);
}

std::vector<MouseTracker::Hit> MouseTracker::hitRegions(Offset position) const {
  std::vector<Hit> out;
  const auto& view = _binding.renderView();
  if (!view) return out;
  HitTestResult result;
  view->hitTest(result, position);
  for (const HitTestEntry& entry : result.path()) {
    auto target = entry.target();
    if (auto* region = dynamic_cast<RenderMouseRegion*>(target.get())) {
      out.push_back(Hit{std::static_pointer_cast<RenderObject>(region->shared_from_this()), entry.transform()});
    }
  }
  return out;
}

void MouseTracker::handlePointerEvent(const PointerEvent& event) {
  if (!hovers(event.kind) || event.type == PointerEventType::scroll) return;
  _devices[event.pointer].last = event;
  update(event.pointer, hitRegions(event.position), event, event.type == PointerEventType::hover);
}

void MouseTracker::handleMouseLeave(PointerId mouse, time::MonoTime at) {
  auto it = _devices.find(mouse);
  if (it == _devices.end()) return;
  PointerEvent leave = it->second.last;
  leave.type = PointerEventType::hover;
  leave.timeStamp = at;
  leave.delta = {};
  update(mouse, {}, leave, false);
  _devices.erase(mouse);
}

void MouseTracker::recheck() {
  // By id: a callback may make a mouse leave (and its entry go) while we walk.
  std::vector<PointerId> mice;
  for (const auto& [mouse, device] : _devices) mice.push_back(mouse);
  for (PointerId mouse : mice) {
    auto it = _devices.find(mouse);
    if (it == _devices.end()) continue;
    PointerEvent again = it->second.last;
    again.type = PointerEventType::hover;
    again.delta = {};
    again.timeStamp = _binding.executor().now();
    update(mouse, hitRegions(again.position), again, false);
  }
}

void MouseTracker::update(PointerId mouse, std::vector<Hit> now, const PointerEvent& event, bool hover) {
  const auto in = [](const std::vector<Hit>& hits, const RenderMouseRegion* region) {
    return std::any_of(hits.begin(), hits.end(), [&](const Hit& h) { return regionOf(h.region) == region; });
  };
  // The device's record is looked up again after the callbacks, which may remove it.
  const std::vector<Hit> before = std::move(_devices[mouse].regions);
  _devices[mouse].regions = now;

  for (const Hit& old : before) {  // innermost first
    RenderMouseRegion* region = regionOf(old.region);
    if (region == nullptr || in(now, region)) continue;
    // In the region's coordinates as they are now (it may have moved since it was entered).
    const auto viewToLocal = region->getTransformTo(nullptr).inverted();
    callGuarded(region->onExit, event.transformed(viewToLocal.value_or(old.viewToLocal)));
  }
  for (auto it = now.rbegin(); it != now.rend(); ++it) {  // outermost first
    RenderMouseRegion* region = regionOf(it->region);
    if (region != nullptr && !in(before, region)) callGuarded(region->onEnter, event.transformed(it->viewToLocal));
  }
  if (hover) {
    for (const Hit& hit : now) {
      if (RenderMouseRegion* region = regionOf(hit.region))
        callGuarded(region->onHover, event.transformed(hit.viewToLocal));
    }
  }

  MouseCursor cursor = MouseCursor::basic;
  for (const Hit& hit : now) {
    RenderMouseRegion* region = regionOf(hit.region);
    if (region != nullptr && region->cursor != MouseCursor::defer) {
      cursor = region->cursor;
      break;
    }
  }
  auto it = _devices.find(mouse);
  if (it == _devices.end() || cursor == it->second.cursor) return;
  it->second.cursor = cursor;
  if (_cursorHandler) _cursorHandler(mouse, cursor);
}

MouseCursor MouseTracker::cursorFor(PointerId mouse) const {
  auto it = _devices.find(mouse);
  return it == _devices.end() ? MouseCursor::basic : it->second.cursor;
}

std::vector<RenderMouseRegion*> MouseTracker::regionsUnder(PointerId mouse) const {
  std::vector<RenderMouseRegion*> out;
  auto it = _devices.find(mouse);
  if (it == _devices.end()) return out;
  for (const Hit& hit : it->second.regions) {
    if (RenderMouseRegion* region = regionOf(hit.region)) out.push_back(region);
  }
  return out;
}

}  // namespace korvel::toolkit::ui
