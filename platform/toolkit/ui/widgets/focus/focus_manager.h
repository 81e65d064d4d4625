#pragma once

// FocusManager: the root of one view's focus tree. It knows the primary focus, routes key
// events along the focus chain, applies the default keyboard bindings (traversal by tab and
// arrows, activation) and decides whether focus highlights are shown. The binding owns one
// and feeds it the back end's key events (and its pointer router, for the highlight mode).
//
//   FocusManager& focus = binding.service<FocusManager>();   // or FocusManager focus(&executor);
//   focus.attachPointerRouter(pointers.router());   // pointer presses switch to touch mode
//   bool handled = focus.handleKeyEvent(event);     // the back end's key event
//   focus.primaryFocus();                           // the node with the primary focus, or null
//   focus.rootScope();                              // where every Focus widget's node hangs
//   focus.addListener([&] { ... });                 // the primary focus changed
//   focus.setHighlightStrategy(FocusHighlightStrategy::alwaysTraditional);   // a television
//   focus.highlightMode();  focus.addHighlightModeListener([](FocusHighlightMode) { ... });
//
// A key event goes, in order, to:
//  1. the hardware keyboard (its state, then its handlers: observers that see every key);
//  2. the focus chain: the primary focus, then each ancestor (onKeyEvent, see FocusNode);
//  3. when nobody in the chain consumed it (and nobody asked to skip the rest), the default
//     shortcuts (Shortcuts::defaults(): Tab and Shift+Tab move to the next and previous
//     control, arrows move in their direction, Enter, numpad Enter, Space, Select and the
//     game-pad A button activate) whose intents are invoked through the Actions around the
//     primary focus; traversal intents that no Actions take are done by the manager itself.
// The answer says whether the event was consumed.
//
// With the automatic strategy, the highlight mode starts as traditional (a desktop, no
// pointer used yet), becomes touch on every pointer press and traditional on every key
// press or repeat (modifier keys alone included, so Shift+Tab shows the ring at once).
//
// Focus listeners (the nodes' and the manager's) are told in a pass posted to `executor`
// after each change; without an executor they are told at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/ui/gestures/pointer_event.h"
#include "platform/toolkit/ui/gestures/pointer_router.h"
#include "platform/toolkit/ui/services/hardware_keyboard.h"
#include "platform/toolkit/ui/widgets/focus/focus_highlight.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"

namespace korvel::toolkit::ui {

class Intent;
class ShortcutMap;
class WidgetsBinding;

class FocusManager : public async::ChangeNotifier {
 public:
  explicit FocusManager(async::Executor* executor = nullptr);
  // The binding's service (binding.service<FocusManager>()): on its executor, watching its
  // pointer router.
  explicit FocusManager(WidgetsBinding& binding);
  ~FocusManager() override;
  FocusManager(const FocusManager&) = delete;
  FocusManager& operator=(const FocusManager&) = delete;

  FocusScopeNode& rootScope() { return *_rootScope; }
  const std::shared_ptr<FocusScopeNode>& rootScopePtr() const { return _rootScope; }
  // The node with the primary focus; null when nothing has it (the root scope itself may).
  FocusNode* primaryFocus() const { return _primary; }
  HardwareKeyboard& keyboard() { return _keyboard; }

  // ---- key events ----
  // See above.
  bool handleKeyEvent(const KeyEvent& event);
  // The bindings of step 3 (Shortcuts::defaults() unless replaced).
  const ShortcutMap& defaultShortcuts() const { return *_defaultShortcuts; }
  void setDefaultShortcuts(ShortcutMap shortcuts);

  // ---- highlight ----
  FocusHighlightMode highlightMode() const { return _highlightMode; }
  FocusHighlightStrategy highlightStrategy() const { return _highlightStrategy; }
  void setHighlightStrategy(FocusHighlightStrategy strategy);
  async::ChangeNotifier::ListenerId addHighlightModeListener(std::function<void(FocusHighlightMode)> listener);
  void removeHighlightModeListener(async::ChangeNotifier::ListenerId id);
  // Pointer input for the automatic strategy (a press switches to touch).
  void handlePointerEvent(const PointerEvent& event);
  // Sees every event of `router` through a global route, until detached or destroyed.
  void attachPointerRouter(PointerRouter& router);
  void detachPointerRouter();

  // ---- diagnostics ----
  // The primary focus and its ancestors, innermost first (empty without a primary focus).
  std::vector<FocusNode*> focusChain() const;

 private:
  friend class FocusNode;
  friend class FocusScopeNode;

  // Makes `node` the primary focus (null: nobody), updating the scopes' histories and
  // collecting the nodes whose focus changed.
  void setPrimaryFocus(FocusNode* node);
  // The focus was in `removed`'s subtree, which left the tree under `scope`: the focus goes
  // to the scope's previously focused member, else to the scope itself.
  void focusAfterRemoval(FocusScopeNode* scope);
  // A node left the tree or is going away: drop every reference to it.
  void forgetNode(FocusNode& node);
  void markDirty(FocusNode& node);
  void scheduleNotify();
  void notifyDirty();
  bool dispatchToFocusChain(const KeyEvent& event, bool& skipped);
  bool applyDefaultShortcuts(const KeyEvent& event);
  void updateHighlightMode(FocusHighlightMode inputMode);
  FocusHighlightMode effectiveMode(FocusHighlightMode lastInput) const;

  async::Executor* _executor;
  std::shared_ptr<FocusScopeNode> _rootScope;
  FocusNode* _primary = nullptr;
  // The primary focus and its ancestors when it was set (whose focus changes next time).
  std::vector<FocusNode*> _chain;
  std::vector<FocusNode*> _dirty;
  // The pass being delivered (entries of nodes that go meanwhile become null).
  std::vector<FocusNode*> _notifying;
  bool _notifyScheduled = false;
  bool _primaryChanged = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

  HardwareKeyboard _keyboard;
  std::unique_ptr<ShortcutMap> _defaultShortcuts;

  FocusHighlightStrategy _highlightStrategy = FocusHighlightStrategy::automatic;
  FocusHighlightMode _lastInputMode = FocusHighlightMode::traditional;
  FocusHighlightMode _highlightMode = FocusHighlightMode::traditional;
  async::ChangeNotifier _highlightNotifier;
  PointerRouter* _router = nullptr;
  PointerRouter::RouteId _routeId = 0;
};

}  // namespace korvel::toolkit::ui
