#pragma once

// ViewWindow: the on-screen view, a QRasterWindow (Qt GUI only) of a logical size and
// device-pixel ratio. It turns Qt's events into the framework's and shows the frames the
// binding paints; WindowView (window_view.h) connects it to a WidgetsBinding.
//
//   ViewWindow window(executor, {.size = {400, 720}});
//   window.onPointerEvent = [&](const PointerEvent& e) { binding.handlePointerEvent(e); };
//   window.onKeyEvent = [&](const KeyEvent& e) { return focus.handleKeyEvent(e); };
//   window.onMetricsChanged = [&](const MediaQueryData& d) { binding.handleMetricsChanged(d); };
//   window.onLifecycleStateChanged = [&](AppLifecycleState s) { binding.handleAppLifecycleStateChanged(s); };
//   window.setExitRequestHook([&] { return exits.requestExit(); });   // asked on close
//   window.show();
//   window.present(frameImage);          // shown now and on every repaint
//
// Input:
//  - mouse presses, moves and releases become pointer events (QtPointerTranslator), wheel
//    turns scroll events; time stamps are the executor's clock. Losing focus, hiding or
//    closing cancels a press in progress and releases held keys (synthesized ups).
//  - keys go through translateQtKeyEvent; a key no handler took is left to Qt.
//  - input-method composition goes to the attached TextInputClient through the focus
//    object (textInput(), QtInputMethodBridge).
// Lifecycle: every change of visibility, minimising, exposure, activation or closing maps
// to a state (window_lifecycle.h); listeners see each state on the way.
// Close: the exit-request hook is asked first (ExitRequestGate); a refused close leaves
// the window as it was; an allowed one closes it and reports detached, then onClosed.
//
// The device-pixel ratio is the screen's unless overridden; frames are painted at it and
// Qt scales them to the backing store if the two differ. Everything runs on the GUI
// thread, which is the executor's.

#include <functional>
#include <optional>

#include <QImage>
#include <QRegion>
#include <QRasterWindow>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/backend/exit_request_gate.h"
#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/ui/services/keyboard_state.h"
#include "platform/toolkit/ui/backend/qt_input_method_bridge.h"
#include "platform/toolkit/ui/backend/qt_pointer_translation.h"
#include "platform/toolkit/ui/services/window_lifecycle.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/gestures/pointer_event.h"
#include "platform/toolkit/ui/widgets/ambient/media_query_data.h"

namespace korvel::toolkit::ui {

struct ViewWindowOptions {
  Size size{400, 720};
  // Unset: the screen's ratio.
  std::optional<double> devicePixelRatio;
  std::string title;
  // What the platform tells the tree besides size and ratio (text scale, paddings,
  // brightness, animations switched off).
  MediaQueryData platform;
};

class ViewWindow final : public QRasterWindow {
 public:
  ViewWindow(async::Executor& executor, ViewWindowOptions options = {});
  ~ViewWindow() override;

  // ---- hooks (set before show) ----
  std::function<void(const PointerEvent&)> onPointerEvent;
  // Answers whether the key was handled.
  std::function<bool(const KeyEvent&)> onKeyEvent;
  std::function<void(const MediaQueryData&)> onMetricsChanged;
  std::function<void(AppLifecycleState)> onLifecycleStateChanged;
  std::function<void(bool focused)> onFocusChanged;
  // After an allowed close, once detached has been reported.
  std::function<void()> onClosed;
  void setExitRequestHook(ExitRequestHook hook) { _exitGate.setHook(std::move(hook)); }

  // ---- view ----
  Size logicalSize() const;
  double effectiveDevicePixelRatio() const;
  void setDevicePixelRatioOverride(std::optional<double> ratio);
  // Text scale, paddings and the like.
  void setPlatformData(MediaQueryData platform);
  // The data the tree should see now: the platform's with this window's size and ratio.
  MediaQueryData mediaQueryData() const;

  // ---- state ----
  WindowCondition condition() const;
  AppLifecycleState lifecycleState() const { return _lifecycle; }
  bool exitRequestPending() const { return _exitGate.pending(); }
  bool isClosed() const { return _closed; }
  // The same as the user's close button: asks the hook, then closes or stays.
  void requestClose();

  // ---- frames ----
  // Shows `frame` (a view-sized image at the effective ratio) and keeps it for repaints.
  void present(QImage frame);
  // Takes over only `damage` (device pixels of `frame`) into the shown frame and repaints
  // that part of the window; a frame of another size is taken whole.
  void present(const QImage& frame, const QRegion& damage);
  const QImage& presentedFrame() const { return _frame; }

  // ---- text input ----
  QtInputMethodBridge& textInput() { return _textInput; }
  QObject* focusObject() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void exposeEvent(QExposeEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void handleMouse(QMouseEvent* event);
  void handleKey(QKeyEvent* event);
  // Recomputes the lifecycle state and reports the steps to it.
  void updateLifecycle();
  void notifyMetrics();
  // Ends input in progress: a pointer contact is cancelled, held keys are released.
  void dropInput();

  async::Executor& _executor;
  std::optional<double> _ratioOverride;
  MediaQueryData _platform;
  std::optional<MediaQueryData> _lastMetrics;
  QtPointerTranslator _pointer;
  QtInputMethodBridge _textInput;
  ExitRequestGate _exitGate;
  QImage _frame;
  AppLifecycleState _lifecycle = AppLifecycleState::hidden;
  bool _closed = false;
  bool _closeAllowed = false;
  // The keys held, to release them when the window loses the keyboard.
  KeyboardState _keys;
};

}  // namespace korvel::toolkit::ui
