#include "platform/toolkit/ui/widgets/focus/focus_node.h"

#include <algorithm>
#include <stdexcept>

#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"

namespace korvel::toolkit::ui {

FocusNode::FocusNode(Options options)
    : _debugLabel(std::move(options.debugLabel)),
      _canRequestFocus(options.canRequestFocus),
      _skipTraversal(options.skipTraversal),
      _descendantsAreFocusable(options.descendantsAreFocusable),
      _descendantsAreTraversable(options.descendantsAreTraversable),
      _onKeyEvent(std::move(options.onKeyEvent)) {}

FocusNode::~FocusNode() {
  // Subclass parts are gone already; what is left of this node leaves the tree here.
  detach();
  for (FocusNode* child : _children) child->_parent = nullptr;
  _children.clear();
}

void FocusNode::dispose() {
  if (_disposed) return;
  _disposed = true;
  detach();
  // The children (whose Focus widgets normally went first) become roots of their own.
  for (FocusNode* child : _children) child->_parent = nullptr;
  _children.clear();
  _requestFocusWhenAttached = false;
  _context = nullptr;
  async::ChangeNotifier::dispose();
}

// ---- settings ----

bool FocusNode::canRequestFocus() const {
  if (!_canRequestFocus || _disposed) return false;
  for (const FocusNode* a = _parent; a != nullptr; a = a->_parent) {
    if (!a->_descendantsAreFocusable) return false;
  }
  return true;
}

void FocusNode::setCanRequestFocus(bool value) {
  if (value == _canRequestFocus) return;
  _canRequestFocus = value;
  if (!value && hasPrimaryFocus()) unfocus(UnfocusDisposition::previouslyFocusedChild);
}

void FocusNode::setDescendantsAreFocusable(bool value) {
  if (value == _descendantsAreFocusable) return;
  _descendantsAreFocusable = value;
  if (!value && hasFocus() && !hasPrimaryFocus()) unfocus(UnfocusDisposition::previouslyFocusedChild);
}

// ---- tree ----

std::vector<FocusNode*> FocusNode::ancestors() const {
  std::vector<FocusNode*> out;
  for (FocusNode* a = _parent; a != nullptr; a = a->_parent) out.push_back(a);
  return out;
}

std::vector<FocusNode*> FocusNode::descendants() const {
  std::vector<FocusNode*> out;
  // Depth first, each node before its children, children in order.
  std::function<void(const FocusNode&)> walk = [&](const FocusNode& n) {
    for (FocusNode* c : n._children) {
      out.push_back(c);
      walk(*c);
    }
  };
  walk(*this);
  return out;
}

std::vector<FocusNode*> FocusNode::traversalDescendants() const {
  std::vector<FocusNode*> out;
  std::function<void(const FocusNode&)> walk = [&](const FocusNode& n) {
    if (!n._descendantsAreTraversable || !n._descendantsAreFocusable) return;
    for (FocusNode* c : n._children) {
      if (c->canRequestFocus() && !c->_skipTraversal) out.push_back(c);
      walk(*c);
    }
  };
  walk(*this);
  return out;
}

bool FocusNode::isDescendantOf(const FocusNode& ancestor) const {
  for (const FocusNode* a = _parent; a != nullptr; a = a->_parent) {
    if (a == &ancestor) return true;
  }
  return false;
}

FocusScopeNode* FocusNode::enclosingScope() const {
  for (FocusNode* a = _parent; a != nullptr; a = a->_parent) {
    if (a->isScope()) return static_cast<FocusScopeNode*>(a);
  }
  return nullptr;
}

FocusScopeNode* FocusNode::nearestScope() { return isScope() ? static_cast<FocusScopeNode*>(this) : enclosingScope(); }

FocusManager* FocusNode::manager() const {
  const FocusNode* root = this;
  while (root->_parent != nullptr) root = root->_parent;
  return root->_rootManager;
}

std::optional<Rect> FocusNode::rect() const {
  if (_context == nullptr || !_context->mounted()) return std::nullopt;
  RenderBox* box = _context->findRenderBox();
  if (box == nullptr || !box->hasSize() || !box->attached()) return std::nullopt;
  return box->globalRect();
}

// ---- focus ----

bool FocusNode::hasPrimaryFocus() const {
  FocusManager* m = manager();
  return m != nullptr && m->primaryFocus() == this;
}

bool FocusNode::hasFocus() const {
  FocusManager* m = manager();
  if (m == nullptr || m->primaryFocus() == nullptr) return false;
  const FocusNode* primary = m->primaryFocus();
  return primary == this || primary->isDescendantOf(*this);
}

void FocusNode::requestFocus() {
  if (_disposed) return;
  if (manager() == nullptr) {
    _requestFocusWhenAttached = true;
    return;
  }
  if (!canRequestFocus()) return;
  doRequestFocus();
}

void FocusNode::doRequestFocus() { takePrimaryFocus(); }

void FocusNode::takePrimaryFocus() {
  if (FocusManager* m = manager()) m->setPrimaryFocus(this);
}

void FocusNode::unfocus(UnfocusDisposition disposition) {
  _requestFocusWhenAttached = false;
  if (!hasFocus()) return;
  FocusScopeNode* scope = enclosingScope();
  if (scope == nullptr) {
    // The root scope itself: nothing encloses it, so nobody has the focus afterwards.
    if (FocusManager* m = manager()) m->setPrimaryFocus(nullptr);
    return;
  }
  if (disposition == UnfocusDisposition::scope) {
    if (scope->canRequestFocus()) scope->_history.clear();
  } else {
    scope->forgetSubtree(*this);
  }
  while (!scope->canRequestFocus() && scope->enclosingScope() != nullptr) scope = scope->enclosingScope();
  FocusNode* previous = disposition == UnfocusDisposition::previouslyFocusedChild ? scope->focusedChild() : nullptr;
  if (previous != nullptr) {
    previous->doRequestFocus();
  } else {
    scope->takePrimaryFocus();
  }
}

// ---- tree maintenance ----

void FocusNode::removeChild(FocusNode& child) {
  auto it = std::find(_children.begin(), _children.end(), &child);
  if (it != _children.end()) _children.erase(it);
}

void FocusNode::reparent(FocusNode* newParent) {
  if (newParent == _parent) return;
  if (newParent == this || (newParent != nullptr && newParent->isDescendantOf(*this))) {
    throw std::logic_error("FocusNode::reparent: a node cannot go under itself");
  }
  if (newParent != nullptr && newParent->_disposed) {
    throw std::logic_error("FocusNode::reparent: the new parent is disposed");
  }
  FocusManager* oldManager = manager();
  const bool hadFocus = oldManager != nullptr && hasFocus();
  FocusScopeNode* oldScope = enclosingScope();

  if (_parent != nullptr) {
    for (FocusNode* a = _parent; a != nullptr; a = a->_parent) {
      if (a->isScope()) static_cast<FocusScopeNode*>(a)->forgetSubtree(*this);
    }
    _parent->removeChild(*this);
    _parent = nullptr;
  }
  if (newParent != nullptr) {
    newParent->_children.push_back(this);
    _parent = newParent;
  }
  FocusManager* newManager = manager();

  if (hadFocus) {
    if (newManager == oldManager) {
      // Moved within the tree: the focus stays, and the new ancestors record it.
      oldManager->setPrimaryFocus(oldManager->primaryFocus());
    } else {
      oldManager->focusAfterRemoval(oldScope);
    }
  }
  if (oldManager != nullptr && oldManager != newManager) {
    oldManager->forgetNode(*this);
    for (FocusNode* d : descendants()) oldManager->forgetNode(*d);
  }
  if (newManager != nullptr) {
    // Requests made while out of the tree, this node first.
    std::vector<FocusNode*> joined{this};
    for (FocusNode* d : descendants()) joined.push_back(d);
    for (FocusNode* n : joined) {
      if (!n->_requestFocusWhenAttached) continue;
      n->_requestFocusWhenAttached = false;
      n->requestFocus();
    }
  }
}

// ---- diagnostics ----

std::string FocusNode::describe() const {
  std::string out = isScope() ? "FocusScopeNode(" : "FocusNode(";
  out += _debugLabel;
  out += ')';
  if (hasPrimaryFocus()) {
    out += " PRIMARY";
  } else if (hasFocus()) {
    out += " FOCUSED";
  }
  if (!canRequestFocus()) out += " DISABLED";
  if (_skipTraversal) out += " SKIP";
  if (_policy) out += " GROUP";
  return out;
}

std::string FocusNode::toStringDeep() const {
  std::string out;
  describeDeep(out, 0);
  return out;
}

void FocusNode::describeDeep(std::string& out, int indent) const {
  out.append(static_cast<std::size_t>(indent) * 2, ' ');
  out += describe();
  out += '\n';
  for (const FocusNode* c : _children) c->describeDeep(out, indent + 1);
}

}  // namespace korvel::toolkit::ui
