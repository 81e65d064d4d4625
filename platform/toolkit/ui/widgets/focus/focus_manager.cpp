#include "platform/toolkit/ui/widgets/focus/focus_manager.h"

#include <algorithm>
#include <exception>

#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/widgets/focus/shortcuts.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

const char* toString(FocusHighlightMode mode) {
  switch (mode) {
    case FocusHighlightMode::touch:
      return "touch";
    case FocusHighlightMode::traditional:
      return "traditional";
  }
  return "unknown";
}

FocusManager::FocusManager(async::Executor* executor)
    : _executor(executor),
      _rootScope(std::make_shared<FocusScopeNode>(FocusNode::Options{.debugLabel = "root"})),
      _defaultShortcuts(std::make_unique<ShortcutMap>(Shortcuts::defaults())) {
  _rootScope->setManagerOfRoot(this);
  _keyboard.setFallbackHandler([this](const KeyEvent& event) {
    bool skipped = false;
    if (dispatchToFocusChain(event, skipped)) return true;
    if (skipped) return false;
    return applyDefaultShortcuts(event);
  });
}

FocusManager::FocusManager(WidgetsBinding& binding) : FocusManager(&binding.executor()) {
  attachPointerRouter(binding.pointers().router());
}

FocusManager::~FocusManager() {
  *_alive = false;
  detachPointerRouter();
  _primary = nullptr;
  _chain.clear();
  _dirty.clear();
  std::fill(_notifying.begin(), _notifying.end(), nullptr);
  // The nodes still in the tree become roots of their own, managed by nobody.
  _rootScope->setManagerOfRoot(nullptr);
  for (FocusNode* child : _rootScope->_children) child->_parent = nullptr;
  _rootScope->_children.clear();
  _rootScope->_history.clear();
}

// ---- focus ----

void FocusManager::setPrimaryFocus(FocusNode* node) {
  std::vector<FocusNode*> chain;
  for (FocusNode* n = node; n != nullptr; n = n->_parent) chain.push_back(n);
  if (node == _primary && chain == _chain) return;

  const auto contains = [](const std::vector<FocusNode*>& v, FocusNode* n) {
    return std::find(v.begin(), v.end(), n) != v.end();
  };
  if (node != _primary) {
    if (_primary != nullptr) markDirty(*_primary);
    if (node != nullptr) markDirty(*node);
    _primaryChanged = true;
  }
  for (FocusNode* n : _chain) {
    if (!contains(chain, n)) markDirty(*n);
  }
  for (FocusNode* n : chain) {
    if (!contains(_chain, n)) markDirty(*n);
  }
  _primary = node;
  _chain = std::move(chain);

  // Every enclosing scope records the member on the path: the nested scope, or the node.
  if (node != nullptr) {
    FocusNode* member = node;
    for (FocusNode* a = node->_parent; a != nullptr; a = a->_parent) {
      if (!a->isScope()) continue;
      static_cast<FocusScopeNode*>(a)->pushMember(*member);
      member = a;
    }
  }
  scheduleNotify();
}

void FocusManager::focusAfterRemoval(FocusScopeNode* scope) {
  if (scope == nullptr || scope->manager() != this) {
    setPrimaryFocus(nullptr);
    return;
  }
  while (!scope->canRequestFocus() && scope->enclosingScope() != nullptr) scope = scope->enclosingScope();
  if (FocusNode* member = scope->focusedChild()) {
    member->doRequestFocus();
  } else {
    setPrimaryFocus(scope);
  }
}

void FocusManager::forgetNode(FocusNode& node) {
  if (_primary == &node) _primary = nullptr;
  _chain.erase(std::remove(_chain.begin(), _chain.end(), &node), _chain.end());
  _dirty.erase(std::remove(_dirty.begin(), _dirty.end(), &node), _dirty.end());
  std::replace(_notifying.begin(), _notifying.end(), &node, static_cast<FocusNode*>(nullptr));
}

void FocusManager::markDirty(FocusNode& node) {
  if (std::find(_dirty.begin(), _dirty.end(), &node) == _dirty.end()) _dirty.push_back(&node);
}

void FocusManager::scheduleNotify() {
  if (_executor == nullptr) {
    notifyDirty();
    return;
  }
  if (_notifyScheduled) return;
  _notifyScheduled = true;
  _executor->post([this, alive = std::weak_ptr<bool>(_alive)] {
    const auto live = alive.lock();
    if (!live || !*live) return;
    _notifyScheduled = false;
    notifyDirty();
  });
}

void FocusManager::notifyDirty() {
  _notifying = std::move(_dirty);
  _dirty.clear();
  const bool primaryChanged = _primaryChanged;
  _primaryChanged = false;
  const auto alive = _alive;
  for (std::size_t i = 0; i < _notifying.size(); ++i) {
    FocusNode* node = _notifying[i];
    if (node == nullptr) continue;
    try {
      node->notifyListeners();
    } catch (...) {
      async::reportUnhandledError(std::current_exception(), "focus listener");
    }
    if (!*alive) return;
  }
  _notifying.clear();
  if (primaryChanged) notifyListeners();
}

std::vector<FocusNode*> FocusManager::focusChain() const {
  std::vector<FocusNode*> chain;
  for (FocusNode* n = _primary; n != nullptr; n = n->_parent) chain.push_back(n);
  return chain;
}

// ---- keys ----

bool FocusManager::handleKeyEvent(const KeyEvent& event) {
  if (!event.isUp()) updateHighlightMode(FocusHighlightMode::traditional);
  return _keyboard.handleKeyEvent(event);
}

void FocusManager::setDefaultShortcuts(ShortcutMap shortcuts) {
  _defaultShortcuts = std::make_unique<ShortcutMap>(std::move(shortcuts));
}

bool FocusManager::dispatchToFocusChain(const KeyEvent& event, bool& skipped) {
  skipped = false;
  const std::vector<FocusNode*> chain = focusChain();
  const auto alive = _alive;
  for (FocusNode* node : chain) {
    // A handler may have moved the focus or removed nodes: only nodes still on the
    // current chain are asked.
    const auto current = focusChain();
    if (std::find(current.begin(), current.end(), node) == current.end()) continue;
    if (!node->_onKeyEvent) continue;
    KeyEventResult result = KeyEventResult::ignored;
    try {
      const auto callback = node->_onKeyEvent;  // the handler may replace itself
      result = callback(*node, event);
    } catch (...) {
      async::reportUnhandledError(std::current_exception(), "focus key handler");
    }
    if (!*alive) return true;
    if (result == KeyEventResult::handled) return true;
    if (result == KeyEventResult::skipRemainingHandlers) {
      skipped = true;
      return false;
    }
  }
  return false;
}

bool FocusManager::applyDefaultShortcuts(const KeyEvent& event) {
  const IntentPtr intent = _defaultShortcuts->find(event, &_keyboard);
  if (!intent) return false;
  return invokeIntentForFocus(*this, *intent);
}

// ---- highlight ----

FocusHighlightMode FocusManager::effectiveMode(FocusHighlightMode lastInput) const {
  switch (_highlightStrategy) {
    case FocusHighlightStrategy::alwaysTouch:
      return FocusHighlightMode::touch;
    case FocusHighlightStrategy::alwaysTraditional:
      return FocusHighlightMode::traditional;
    case FocusHighlightStrategy::automatic:
      return lastInput;
  }
  return lastInput;
}

void FocusManager::updateHighlightMode(FocusHighlightMode inputMode) {
  _lastInputMode = inputMode;
  const FocusHighlightMode mode = effectiveMode(inputMode);
  if (mode == _highlightMode) return;
  _highlightMode = mode;
  _highlightNotifier.notifyListeners();
}

void FocusManager::setHighlightStrategy(FocusHighlightStrategy strategy) {
  _highlightStrategy = strategy;
  updateHighlightMode(_lastInputMode);
}

async::ChangeNotifier::ListenerId FocusManager::addHighlightModeListener(
    std::function<void(FocusHighlightMode)> listener) {
  return _highlightNotifier.addListener([this, listener = std::move(listener)] { listener(_highlightMode); });
}

void FocusManager::removeHighlightModeListener(async::ChangeNotifier::ListenerId id) {
  _highlightNotifier.removeListener(id);
}

void FocusManager::handlePointerEvent(const PointerEvent& event) {
  if (event.isDown()) updateHighlightMode(FocusHighlightMode::touch);
}

void FocusManager::attachPointerRouter(PointerRouter& router) {
  detachPointerRouter();
  _router = &router;
  _routeId = router.addGlobalRoute([this](const PointerEvent& event) { handlePointerEvent(event); });
}

void FocusManager::detachPointerRouter() {
  if (_router == nullptr) return;
  _router->removeGlobalRoute(_routeId);
  _router = nullptr;
  _routeId = 0;
}

}  // namespace korvel::toolkit::ui
