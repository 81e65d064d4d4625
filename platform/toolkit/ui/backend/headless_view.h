#pragma once

// HeadlessView: a UI without a window. A WidgetsBinding whose frames are painted into an
// image (Format_ARGB32_Premultiplied, logical size times the device-pixel ratio) on
// whatever Qt platform runs, normally the offscreen one. Tests (the widget tester), the
// benchmarks and the program's headless mode use it.
//
//   HeadlessView view(executor, {.size = {400, 720}, .devicePixelRatio = 2, .textScaleFactor = 1.3});
//   view.binding().attachRootWidget(MyPage::create({}));
//   executor.advance(20ms);                     // the frame runs on the scheduler's grid
//   view.frame();                                // 800 x 1440, devicePixelRatio 2
//   view.pixel({10, 10});                        // straight colour under a logical point
//   view.savePng(dir / "page.png");
//   view.sendKeyEvent(KeyEvent::down(LogicalKey::tab, executor.now()));
//   view.setLifecycleState(AppLifecycleState::hidden);   // frames stop, observers told
//   view.setPaintsFrames(false);                 // frames go on, nothing is painted
//
// The binding is current on the thread while the view lives (WidgetsBinding::current()).
// The view's text input service is a HeadlessTextInput (textInput()), installed in the
// binding as its TextInputService. A QGuiApplication must exist (fonts, text layout).

#include <filesystem>
#include <memory>
#include <optional>

#include <QImage>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/backend/exit_request_gate.h"
#include "platform/toolkit/ui/backend/headless_text_input.h"
#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/gestures/pointer_event.h"
#include "platform/toolkit/ui/widgets/ambient/media_query_data.h"
#include "platform/toolkit/ui/rendering/layers/retained_frame.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

class HeadlessView {
 public:
  // 400 x 720 at ratio 1 unless given.
  static MediaQueryData defaultData();

  explicit HeadlessView(async::Executor& executor, MediaQueryData data = defaultData(),
                        Duration frameInterval = FrameScheduler::kDefaultFrameInterval);
  ~HeadlessView();
  HeadlessView(const HeadlessView&) = delete;
  HeadlessView& operator=(const HeadlessView&) = delete;

  WidgetsBinding& binding() { return *_binding; }
  async::Executor& executor() const { return _executor; }

  // ---- metrics ----
  const MediaQueryData& mediaQueryData() const { return _binding->viewData(); }
  // A resize, a new ratio, text scale or padding: the root MediaQuery rebuilds.
  void setMediaQueryData(MediaQueryData data);
  // What the frame is cleared to before painting (transparent when unset).
  void setBackground(std::optional<Color> background) { _background = background; }

  // ---- frames ----
  // The last painted frame; a null image before the first.
  const QImage& frame() const { return _frame.image(); }
  std::uint64_t framesPainted() const { return _framesPainted; }
  // The frame's pixels are kept and repainted only where something changed; the damage
  // of the last frame, and the switch to paint every frame whole.
  const FrameDamage& lastDamage() const { return _frame.lastDamage(); }
  RetainedFrame& retainedFrame() { return _frame; }
  // Off: frames still build and lay out (and tickers, post-frame callbacks and input go
  // on), but nothing is painted and frame() keeps the last painted image; for a view whose
  // pixels nobody looks at (the program run headless). Turned on again, the next frame
  // (asked for at once) is painted whole.
  void setPaintsFrames(bool paints);
  bool paintsFrames() const { return _paintsFrames; }
  // The straight colour of the frame's device pixel under a logical point; transparent
  // outside the frame or before the first.
  Color pixel(Offset logical) const;
  Color devicePixel(int x, int y) const;
  // Writes the last frame as PNG, creating parent directories; false when there is no
  // frame or writing fails.
  bool savePng(const std::filesystem::path& path) const;

  // ---- input ----
  void sendPointerEvent(const PointerEvent& event);
  // Answers whether the focus system handled it.
  bool sendKeyEvent(const KeyEvent& event);
  HeadlessTextInput& textInput() { return *_textInput; }

  // ---- lifecycle ----
  // Steps through every state on the way (window_lifecycle.h).
  void setLifecycleState(AppLifecycleState state);
  // As if the user closed the window: asks the binding's AppExitCoordinator; an allowed
  // exit detaches the view. `decided` (optional) hears the answer. False while a request
  // is pending.
  bool requestExit(ExitRequestGate::Decided decided = nullptr);

 private:
  void paint(RenderView& view);

  async::Executor& _executor;
  std::shared_ptr<HeadlessTextInput> _textInput = std::make_shared<HeadlessTextInput>();
  std::unique_ptr<WidgetsBinding> _binding;
  std::unique_ptr<WidgetsBinding::CurrentScope> _current;
  ExitRequestGate _exitGate;
  std::optional<Color> _background;
  RetainedFrame _frame;
  bool _paintsFrames = true;
  std::uint64_t _framesPainted = 0;
};

// Writes `image` as PNG, creating parent directories; false when that fails.
bool saveImagePng(const QImage& image, const std::filesystem::path& path);

}  // namespace korvel::toolkit::ui
