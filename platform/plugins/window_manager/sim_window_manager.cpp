/*
 * Keeps a window's state in memory and publishes an event when that state changes. Visibility and
 * focus changes go through setVisible and setFocused, which ignore repeats and anything after
 * destruction, so callers need not check first.
 */
#include "platform/plugins/window_manager/sim_window_manager.h"

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

using toolkit::async::Future;

void SimWindowManager::setVisible(bool visible) {
  if (_state.destroyed || _state.visible == visible) return;
  _state.visible = visible;
  _events.publish(visible ? WindowEvent::show : WindowEvent::hide);
  // A hidden window cannot keep the focus: hiding a focused one publishes hide, then blur.
  if (!visible) setFocused(false);
}

void SimWindowManager::setFocused(bool focused) {
  if (_state.destroyed || _state.focused == focused) return;
  _state.focused = focused;
  _events.publish(focused ? WindowEvent::focus : WindowEvent::blur);
}

Future<void> SimWindowManager::show() {
  setVisible(true);
  return answerWith(_executor);
}

Future<void> SimWindowManager::hide() {
  setVisible(false);
  return answerWith(_executor);
}

Future<void> SimWindowManager::focus() {
  // Ignored without an event while the window is hidden or minimized.
  if (_state.visible && !_state.minimized) setFocused(true);
  return answerWith(_executor);
}

Future<void> SimWindowManager::restore() {
  if (_state.minimized && !_state.destroyed) {
    _state.minimized = false;
    _events.publish(WindowEvent::restore);
  }
  // Also shows a window that was hidden without being minimized, but does not focus it.
  setVisible(true);
  return answerWith(_executor);
}

Future<void> SimWindowManager::minimize() {
  if (!_state.minimized && !_state.destroyed) {
    // visible stays as it was; just the focus is dropped.
    _state.minimized = true;
    _events.publish(WindowEvent::minimize);
    setFocused(false);
  }
  return answerWith(_executor);
}

Future<bool> SimWindowManager::isVisible() { return answerWith(_executor, _state.visible); }

Future<bool> SimWindowManager::isFocused() { return answerWith(_executor, _state.focused); }

Future<bool> SimWindowManager::isMinimized() { return answerWith(_executor, _state.minimized); }

Future<void> SimWindowManager::setSkipTaskbar(bool skip) {
  _state.skipTaskbar = skip;
  return answerWith(_executor);
}

Future<void> SimWindowManager::setPreventClose(bool prevent) {
  _state.preventClose = prevent;
  return answerWith(_executor);
}

Future<bool> SimWindowManager::isPreventClose() { return answerWith(_executor, _state.preventClose); }

void SimWindowManager::requestClose() {
  if (_state.destroyed) return;
  // Published before the preventClose check, so a prevented close is still reported.
  _events.publish(WindowEvent::close);
  if (_state.preventClose) return;
  // Must come before the destroyed flag, which would make setVisible return early and lose the
  // hide and blur events.
  setVisible(false);
  _state.destroyed = true;
}

Future<void> SimWindowManager::close() {
  requestClose();
  return answerWith(_executor);
}

// Unlike close, publishes no close event and disregards preventClose. A repeated call changes
// nothing.
Future<void> SimWindowManager::destroy() {
  setVisible(false);
  _state.destroyed = true;
  return answerWith(_executor);
}

}  // namespace korvel::plugins
