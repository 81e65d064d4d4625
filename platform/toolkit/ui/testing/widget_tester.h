#pragma once

// WidgetTester: drives a widget tree on virtual time, headless, the way a user would.
//
//   WidgetTester tester;                                 // 400 x 720, ratio 1, own VirtualClock
//   tester.pumpWidget(MyPage::create({}));               // mount and draw the first frame
//   tester.tap(find::byKey(connectKey));
//   tester.pump();                                       // the next frame
//   tester.pump(300ms);                                  // virtual time moves, frames on the way
//   tester.pumpAndSettle();                              // until no frame is requested
//   tester.drag(find::byKey(sheet), {0, -200});
//   tester.fling(find::byKey(list), {0, -300}, 1500);    // 1500 px/s
//   tester.sendKeyEvent(LogicalKey::tab);
//   tester.enterText(find::byType<TextField>(), "alice@example.org");
//   Rect r = tester.getRect(find::text("Buy"));
//   tester.hitTestPath({20, 30});                        // render objects, innermost first
//   tester.screenshot("home");                           // <screenshot dir>/home.png
//
// Time: the tester's VirtualExecutor runs the binding; frames happen on the scheduler's
// grid when virtual time reaches them. pump(d) moves time by d (drawing every frame due on
// the way) and then, when a frame is still requested, on to that frame (at most one
// frame interval more), so each pump ends with a drawn frame when one was asked for.
//
// Gestures send pointer events through the binding with time stamps on the virtual clock.
// tap: down and up at the same instant. longPress: down, kLongPressTimeout + 20 ms, up.
// drag: down, a move just past the touch slop (and the pan slop when the offset is long
// enough), then the rest, all at one instant, so no fling. A drag recognizer alone in the
// arena wins at the down and sees the whole offset; one competing (with a tap, say) wins
// past the slop and, with the default start behaviour, sees the offset minus the slop. fling: moves at
// 60 Hz at the given speed, up right after the last one: a fling of about that velocity.
// timedDrag: moves at 60 Hz spread over the given duration. Each gesture uses a new
// pointer id. Posted work is run (runUntilIdle) after every event.
//
// Lookups that need exactly one element (tap, getRect, ...) throw std::runtime_error
// naming the finder when there are none or several.
//
// Screenshots go to screenshotDirectory(): $KORVEL_UI_SCREENSHOT_DIR, else
// "ui-screenshots" under the working directory (CTest runs tests in the build tree).

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/ui/backend/headless_view.h"
#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/ui/gestures/pointer_event.h"
#include "platform/toolkit/ui/painting/font_registry.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/test_gesture.h"

namespace korvel::toolkit::ui {

using namespace std::chrono_literals;

struct WidgetTesterOptions {
  Size size{400, 720};
  double devicePixelRatio = 1.0;
  // The rest of the media query (paddings, text scale); its size and ratio are replaced.
  MediaQueryData platform;
  // What frames are cleared to (screenshots of a tree that paints no background).
  std::optional<Color> background = Color(0xFFFFFFFF);
  // The font registry text is laid out with while the tester lives (the previous current
  // one comes back afterwards); unset keeps FontRegistry::current().
  std::shared_ptr<const FontRegistry> fonts;
  // Frames repaint only what changed (RetainedFrame); false paints every frame whole.
  // Unset: retained unless KORVEL_UI_WHOLE_FRAMES=1 (to compare figures and pixels with
  // and without retained frames in one build).
  std::optional<bool> retainFrames;
};

// The directory screenshots are written to (see above).
std::filesystem::path screenshotDirectory();

class WidgetTester {
 public:
  explicit WidgetTester(WidgetTesterOptions options = {});
  // On a clock the test shares with other parts (the app's services, the sim host).
  explicit WidgetTester(time::VirtualClock& clock, WidgetTesterOptions options = {});
  ~WidgetTester();
  WidgetTester(const WidgetTester&) = delete;
  WidgetTester& operator=(const WidgetTester&) = delete;

  time::VirtualClock& clock() { return _clock; }
  async::VirtualExecutor& executor() { return *_executor; }
  HeadlessView& view() { return *_view; }
  WidgetsBinding& binding() { return _view->binding(); }
  time::MonoTime now() const { return _clock.now(); }

  // ---- frames ----
  // Shows `widget` as the whole UI, optionally at a new view size, and pumps a frame.
  void pumpWidget(WidgetPtr widget, std::optional<Size> size = std::nullopt);
  void pump(Duration duration = Duration::zero());
  // Pumps `step` at a time while frames are requested; answers the number of pumps.
  // Throws std::runtime_error when frames are still requested after `timeout`.
  int pumpAndSettle(Duration step = 100ms, Duration timeout = std::chrono::minutes(10));
  // Runs posted work without moving time.
  void idle() { _executor->runUntilIdle(); }
  bool hasScheduledFrame() const;

  // ---- the tree ----
  Element& element(const Finder& finder) const;
  std::vector<Element*> elements(const Finder& finder) const;
  template <class W>
  const W& widget(const Finder& finder) const {
    const auto* w = dynamic_cast<const W*>(element(finder).widget().get());
    if (w == nullptr) throw std::runtime_error("the widget of " + finder.description() + " is not of the asked type");
    return *w;
  }
  template <class S>
  S& state(const Finder& finder) const {
    auto* s = dynamic_cast<S*>(element(finder).stateBase());
    if (s == nullptr) throw std::runtime_error(finder.description() + " has no state of the asked type");
    return *s;
  }
  // The element's render object (its own or the nearest below it).
  RenderObject& renderObject(const Finder& finder) const;

  // ---- geometry (view coordinates, after layout) ----
  Rect getRect(const Finder& finder) const;
  Size getSize(const Finder& finder) const;
  Offset getCenter(const Finder& finder) const { return getRect(finder).center(); }
  Offset getTopLeft(const Finder& finder) const { return getRect(finder).topLeft(); }
  Offset getTopRight(const Finder& finder) const { return getRect(finder).topRight(); }
  Offset getBottomLeft(const Finder& finder) const { return getRect(finder).bottomLeft(); }
  Offset getBottomRight(const Finder& finder) const { return getRect(finder).bottomRight(); }
  // The render objects under `position`, innermost first, the view last.
  std::vector<std::shared_ptr<RenderObject>> hitTestPath(Offset position);
  // Whether a pointer at the finder's centre would reach its render object.
  bool isHitTestable(const Finder& finder);

  // ---- gestures ----
  TestGesture startGesture(Offset position, PointerDeviceKind kind = PointerDeviceKind::touch,
                           int buttons = kPrimaryButton);
  void tap(const Finder& finder) { tapAt(getCenter(finder)); }
  void tapAt(Offset position);
  void longPress(const Finder& finder) { longPressAt(getCenter(finder)); }
  void longPressAt(Offset position);
  void drag(const Finder& finder, Offset offset) { dragFrom(getCenter(finder), offset); }
  void dragFrom(Offset start, Offset offset);
  // `speed` in logical pixels per second (positive).
  void fling(const Finder& finder, Offset offset, double speed) { flingFrom(getCenter(finder), offset, speed); }
  void flingFrom(Offset start, Offset offset, double speed);
  void timedDrag(const Finder& finder, Offset offset, Duration duration) {
    timedDragFrom(getCenter(finder), offset, duration);
  }
  void timedDragFrom(Offset start, Offset offset, Duration duration);
  // A mouse wheel turn (scroll event) at `position`; positive dy scrolls towards the bottom.
  void scrollAt(Offset position, Offset scrollDelta);
  void sendPointerEvent(const PointerEvent& event);

  // ---- keys ----
  // Down then up; answers whether the down was handled.
  bool sendKeyEvent(LogicalKey key, int modifiers = 0);
  bool sendKeyDownEvent(LogicalKey key, int modifiers = 0);
  bool sendKeyRepeatEvent(LogicalKey key, int modifiers = 0);
  bool sendKeyUpEvent(LogicalKey key, int modifiers = 0);
  bool sendKey(const KeyEvent& event);

  // ---- text input ----
  HeadlessTextInput& textInput() { return _view->textInput(); }
  // Taps the field, then has the input method replace its whole text with `text` in one
  // commit (through the field's formatters) and pumps. Throws std::runtime_error when the
  // tap did not connect a text input client (not a field, or a read-only one).
  void enterText(const Finder& field, const std::string& text);
  // Hands `composition` to the connected client and pumps; throws without one.
  void compose(const TextComposition& composition);

  // ---- screenshots ----
  // Writes the last frame to screenshotDirectory()/<name>.png and answers the path;
  // throws std::runtime_error when there is no frame or the file cannot be written.
  std::filesystem::path screenshot(const std::string& name) const;
  // The tree painted whole now, as a first frame would be (for comparing with frame()).
  QImage paintWhole() const;

 private:
  friend class TestGesture;
  PointerId nextPointer() { return _nextPointer++; }
  void setUp(const WidgetTesterOptions& options);
  // Moves a gesture by `offset` in `steps` equal moves, `every` apart.
  void moveInSteps(TestGesture& gesture, Offset offset, int steps, Duration every);

  std::unique_ptr<time::VirtualClock> _ownClock;
  time::VirtualClock& _clock;
  std::unique_ptr<async::VirtualExecutor> _executor;
  std::unique_ptr<HeadlessView> _view;
  std::optional<Color> _background;
  PointerId _nextPointer = 1;
  std::optional<std::shared_ptr<const FontRegistry>> _previousFonts;
};

}  // namespace korvel::toolkit::ui
