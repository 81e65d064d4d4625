#include "platform/toolkit/ui/testing/widget_tester.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "lib/text/utf16.h"
#include "platform/toolkit/ui/backend/gui_application.h"
#include "platform/toolkit/ui/gestures/recognizers/gesture_constants.h"
#include "platform/toolkit/ui/rendering/box/render_box.h"

namespace korvel::toolkit::ui {
namespace {

// Moves of fling and timedDrag come at a display's rate.
constexpr Duration kMoveInterval = std::chrono::microseconds(16'667);

MediaQueryData dataFor(const WidgetTesterOptions& options) {
  MediaQueryData data = options.platform;
  data.size = options.size;
  data.devicePixelRatio = options.devicePixelRatio;
  return data;
}

}  // namespace

std::filesystem::path screenshotDirectory() {
  if (const char* dir = std::getenv("KORVEL_UI_SCREENSHOT_DIR"); dir != nullptr && *dir != 0) return dir;
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  return (ec ? std::filesystem::temp_directory_path() : cwd) / "ui-screenshots";
}

WidgetTester::WidgetTester(WidgetTesterOptions options)
    : _ownClock(std::make_unique<time::VirtualClock>()), _clock(*_ownClock) {
  setUp(options);
}

WidgetTester::WidgetTester(time::VirtualClock& clock, WidgetTesterOptions options) : _clock(clock) { setUp(options); }

void WidgetTester::setUp(const WidgetTesterOptions& options) {
  ensureGuiApplication();
  if (options.fonts) {
    _previousFonts = FontRegistry::current();
    FontRegistry::setCurrent(options.fonts);
  }
  _executor = std::make_unique<async::VirtualExecutor>(_clock);
  _view = std::make_unique<HeadlessView>(*_executor, dataFor(options));
  _view->setBackground(options.background);
  const char* whole = std::getenv("KORVEL_UI_WHOLE_FRAMES");
  _view->retainedFrame().setRetained(options.retainFrames.value_or(!(whole != nullptr && std::string(whole) == "1")));
  _background = options.background;
}

WidgetTester::~WidgetTester() {
  // The tree goes first (states dispose and may post), then what it ran on.
  _view.reset();
  _executor->runUntilIdle();
  _executor.reset();
  if (_previousFonts) FontRegistry::setCurrent(*_previousFonts);
}

// ---- frames ----

bool WidgetTester::hasScheduledFrame() const { return _view->binding().scheduler().hasScheduledFrame(); }

void WidgetTester::pumpWidget(WidgetPtr widget, std::optional<Size> size) {
  if (size && *size != _view->mediaQueryData().size) {
    MediaQueryData data = _view->mediaQueryData();
    data.size = *size;
    _view->setMediaQueryData(std::move(data));
  }
  _view->binding().attachRootWidget(std::move(widget));
  pump();
}

void WidgetTester::pump(Duration duration) {
  _executor->runUntilIdle();
  if (duration > Duration::zero()) _executor->advance(duration);
  if (hasScheduledFrame()) {
    FrameScheduler& frames = _view->binding().scheduler();
    const std::uint64_t before = frames.frameCount();
    _executor->advanceUntil([&] { return frames.frameCount() != before; }, frames.frameInterval() * 2);
  }
  _executor->runUntilIdle();
}

int WidgetTester::pumpAndSettle(Duration step, Duration timeout) {
  if (step <= Duration::zero()) throw std::invalid_argument("pumpAndSettle needs a positive step");
  const time::MonoTime deadline = now() + timeout;
  int pumps = 0;
  pump();
  ++pumps;
  while (hasScheduledFrame()) {
    if (now() >= deadline) {
      throw std::runtime_error("pumpAndSettle: frames still requested after " +
                               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()) +
                               " ms (an endless animation?)");
    }
    pump(step);
    ++pumps;
  }
  return pumps;
}

// ---- the tree ----

std::vector<Element*> WidgetTester::elements(const Finder& finder) const {
  return finder.evaluate(_view->binding().rootElement());
}

Element& WidgetTester::element(const Finder& finder) const {
  const auto found = elements(finder);
  if (found.size() != 1) {
    throw std::runtime_error("expected exactly one element for " + finder.description() + ", found " +
                             std::to_string(found.size()));
  }
  return *found.front();
}

RenderObject& WidgetTester::renderObject(const Finder& finder) const {
  RenderObject* object = element(finder).findRenderObject();
  if (object == nullptr) throw std::runtime_error(finder.description() + " has no render object");
  return *object;
}

// ---- geometry ----

Rect WidgetTester::getRect(const Finder& finder) const {
  auto* box = dynamic_cast<RenderBox*>(&renderObject(finder));
  if (box == nullptr) throw std::runtime_error(finder.description() + " is not a box");
  if (!box->hasSize()) throw std::runtime_error(finder.description() + " has not been laid out");
  return box->globalRect();
}

Size WidgetTester::getSize(const Finder& finder) const {
  auto* box = dynamic_cast<RenderBox*>(&renderObject(finder));
  if (box == nullptr) throw std::runtime_error(finder.description() + " is not a box");
  if (!box->hasSize()) throw std::runtime_error(finder.description() + " has not been laid out");
  return box->size();
}

std::vector<std::shared_ptr<RenderObject>> WidgetTester::hitTestPath(Offset position) {
  return _view->binding().hitTestAt(position);
}

bool WidgetTester::isHitTestable(const Finder& finder) {
  RenderObject* target = &renderObject(finder);
  const auto path = hitTestPath(getCenter(finder));
  return std::any_of(path.begin(), path.end(), [&](const auto& hit) { return hit.get() == target; });
}

// ---- gestures ----

void WidgetTester::sendPointerEvent(const PointerEvent& event) {
  _view->sendPointerEvent(event);
  _executor->runUntilIdle();
}

TestGesture WidgetTester::startGesture(Offset position, PointerDeviceKind kind, int buttons) {
  return TestGesture(*this, nextPointer(), position, kind, buttons);
}

void WidgetTester::tapAt(Offset position) {
  auto gesture = startGesture(position);
  gesture.up();
}

void WidgetTester::longPressAt(Offset position) {
  auto gesture = startGesture(position);
  _executor->advance(kLongPressTimeout + std::chrono::milliseconds(20));
  gesture.up();
}

void WidgetTester::dragFrom(Offset start, Offset offset) {
  auto gesture = startGesture(start);
  // Fractions of the offset at which the touch slop (on either axis) and then the pan
  // slop (distance) are just passed, so that axis drags and pans both start before the
  // last move and report it.
  std::vector<double> stops;
  const double longest = std::max(std::abs(offset.dx), std::abs(offset.dy));
  if (longest > kTouchSlop + 1) stops.push_back((kTouchSlop + 1) / longest);
  if (offset.distance() > kPanSlop + 1) stops.push_back((kPanSlop + 1) / offset.distance());
  std::sort(stops.begin(), stops.end());
  for (double f : stops) gesture.moveTo(start + offset * f);
  gesture.moveTo(start + offset);
  gesture.up();
}

void WidgetTester::moveInSteps(TestGesture& gesture, Offset offset, int steps, Duration every) {
  const Offset start = gesture.position();
  for (int i = 1; i <= steps; ++i) {
    _executor->advance(every);
    gesture.moveTo(start + offset * (double(i) / steps));
  }
}

void WidgetTester::flingFrom(Offset start, Offset offset, double speed) {
  if (!(speed > 0)) throw std::invalid_argument("fling needs a positive speed");
  const double seconds = offset.distance() / speed;
  const int steps = std::max(2, int(std::ceil(seconds / std::chrono::duration<double>(kMoveInterval).count())));
  const Duration every = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds / steps));
  auto gesture = startGesture(start);
  moveInSteps(gesture, offset, steps, every);
  gesture.up();
}

void WidgetTester::timedDragFrom(Offset start, Offset offset, Duration duration) {
  const int steps = std::max(1, int(std::ceil(double(duration.count()) / double(kMoveInterval.count()))));
  auto gesture = startGesture(start);
  moveInSteps(gesture, offset, steps, duration / steps);
  gesture.up();
}

void WidgetTester::scrollAt(Offset position, Offset scrollDelta) {
  sendPointerEvent(PointerEvent::scroll(nextPointer(), position, scrollDelta, now(), PointerDeviceKind::mouse));
}

// ---- keys ----

bool WidgetTester::sendKey(const KeyEvent& event) {
  const bool handled = _view->sendKeyEvent(event);
  _executor->runUntilIdle();
  return handled;
}

bool WidgetTester::sendKeyDownEvent(LogicalKey key, int modifiers) { return sendKey(KeyEvent::down(key, now(), modifiers)); }
bool WidgetTester::sendKeyRepeatEvent(LogicalKey key, int modifiers) {
  return sendKey(KeyEvent::repeat(key, now(), modifiers));
}
bool WidgetTester::sendKeyUpEvent(LogicalKey key, int modifiers) { return sendKey(KeyEvent::up(key, now(), modifiers)); }

bool WidgetTester::sendKeyEvent(LogicalKey key, int modifiers) {
  const bool handled = sendKeyDownEvent(key, modifiers);
  sendKeyUpEvent(key, modifiers);
  return handled;
}

// ---- screenshots ----

std::filesystem::path WidgetTester::screenshot(const std::string& name) const {
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
    throw std::invalid_argument("screenshot name must be a plain file name: \"" + name + "\"");
  }
  if (_view->frame().isNull()) throw std::runtime_error("screenshot \"" + name + "\": no frame has been drawn");
  const auto path = screenshotDirectory() / (name + ".png");
  if (!_view->savePng(path)) throw std::runtime_error("screenshot: cannot write " + path.string());
  return path;
}

QImage WidgetTester::paintWhole() const { return _view->binding().renderView()->paintToImage(_background); }

void WidgetTester::enterText(const Finder& field, const std::string& text) {
  tap(field);
  pump();
  auto client = textInput().client();
  if (!client) throw std::runtime_error("enterText: " + field.description() + " connected no text input");
  const TextInputSnapshot before = client->snapshot();
  // From the start of the text to its end, whatever the cursor.
  compose({.commitText = text, .replacementStart = -before.cursor,
           .replacementLength = int(text::utf16Length(before.text))});
}

void WidgetTester::compose(const TextComposition& composition) {
  if (!textInput().compose(composition)) throw std::runtime_error("compose: no text input client is connected");
  idle();
  pump();
}

}  // namespace korvel::toolkit::ui
