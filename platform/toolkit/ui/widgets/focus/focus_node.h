#pragma once

// FocusNode: one place in the focus tree that can hold the keyboard focus. Views that take
// the focus own one (the Focus widget makes it for them or is given theirs); the nodes form
// a tree that follows the widget tree, with FocusScopeNode (focus_scope_node.h) grouping
// nodes that remember their last focused member, and one FocusManager (focus_manager.h) at
// the root knowing the primary focus.
//
//   auto node = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "connect"});
//   node->requestFocus();                    // now, or as soon as the node is in the tree
//   node->hasPrimaryFocus();  node->hasFocus();   // itself / itself or a descendant
//   node->unfocus();                         // the focus goes back to the enclosing scope
//   node->addListener([&] { repaintRing(); });   // hasFocus or hasPrimaryFocus changed
//   node->ancestors();                       // parent first, up to the root scope
//   node->context();                         // the element of the Focus widget holding it
//
// Key events go to the primary focus and then up its ancestors: each node's onKeyEvent
// answers handled (stop, the key is consumed), ignored (ask the parent) or
// skipRemainingHandlers (stop, the key is not consumed and goes on to the platform).
//
// Focus changes take effect at once (hasFocus answers the new value right away); the
// listeners of the nodes whose focus changed, and the manager's, are told afterwards, in
// one pass posted to the manager's executor, so a view that requests focus while being
// built is told only after the build. A node that is removed from the tree, disposed or
// destroyed while it holds the focus gives it back to its scope (the scope's previously
// focused member, else the scope itself).
//
// Nodes are used on the UI thread. The tree keeps plain pointers; a node removes itself
// from the tree (and from its manager's records) when it is disposed or destroyed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/ui/foundation/rect.h"

namespace korvel::toolkit::ui {

class BuildContext;
class FocusManager;
class FocusScopeNode;
class FocusTraversalPolicy;

enum class KeyEventResult {
  // Consumed: nobody else sees the key.
  handled,
  // Not for this node: its parent is asked next.
  ignored,
  // Nobody else in the focus chain is asked, yet the key counts as not handled (it goes
  // on to the platform).
  skipRemainingHandlers,
};

// Where the focus goes when a node gives it up.
enum class UnfocusDisposition {
  // To the enclosing scope itself; the scope forgets its history.
  scope,
  // To the member of the enclosing scope that had the focus before this node (the scope
  // itself when there is none).
  previouslyFocusedChild,
};

class FocusNode : public async::ChangeNotifier {
 public:
  using KeyEventCallback = std::function<KeyEventResult(FocusNode& node, const KeyEvent& event)>;

  struct Options {
    std::string debugLabel;
    // Whether the node may take the focus (a disabled control says false).
    bool canRequestFocus = true;
    // Left out of traversal by tab and arrows (it may still take the focus when asked).
    bool skipTraversal = false;
    // False: no descendant may take the focus (a whole disabled panel).
    bool descendantsAreFocusable = true;
    // False: descendants are left out of traversal.
    bool descendantsAreTraversable = true;
    KeyEventCallback onKeyEvent;
  };

  explicit FocusNode(Options options);
  FocusNode() : FocusNode(Options{}) {}
  ~FocusNode() override;

  // ---- settings ----
  const std::string& debugLabel() const { return _debugLabel; }
  void setDebugLabel(std::string label) { _debugLabel = std::move(label); }
  // Own setting and every ancestor's descendantsAreFocusable.
  bool canRequestFocus() const;
  // Turning it off while the node has the focus moves the focus away (previously focused).
  void setCanRequestFocus(bool value);
  bool skipTraversal() const { return _skipTraversal; }
  void setSkipTraversal(bool value) { _skipTraversal = value; }
  bool descendantsAreFocusable() const { return _descendantsAreFocusable; }
  // Turning it off while a descendant has the focus moves the focus to this node's scope.
  void setDescendantsAreFocusable(bool value);
  bool descendantsAreTraversable() const { return _descendantsAreTraversable; }
  void setDescendantsAreTraversable(bool value) { _descendantsAreTraversable = value; }
  const KeyEventCallback& onKeyEvent() const { return _onKeyEvent; }
  void setOnKeyEvent(KeyEventCallback callback) { _onKeyEvent = std::move(callback); }

  // ---- tree ----
  FocusNode* parent() const { return _parent; }
  const std::vector<FocusNode*>& children() const { return _children; }
  // Parent first, the root last.
  std::vector<FocusNode*> ancestors() const;
  // Every node below this one, depth first, each node before its children.
  std::vector<FocusNode*> descendants() const;
  // The descendants that traversal may visit: can take the focus, not skipped, not under
  // a node whose descendants are not traversable.
  std::vector<FocusNode*> traversalDescendants() const;
  bool isDescendantOf(const FocusNode& ancestor) const;
  virtual bool isScope() const { return false; }
  // The nearest ancestor scope (not this node); null for the root.
  FocusScopeNode* enclosingScope() const;
  // This node when it is a scope, else enclosingScope().
  FocusScopeNode* nearestScope();
  // The manager of the tree this node is in; null while it is not under a root scope.
  FocusManager* manager() const;
  bool attached() const { return manager() != nullptr; }

  // ---- the widget it stands for ----
  // The element of the Focus widget that holds the node (null when none).
  BuildContext* context() const { return _context; }
  void setContext(BuildContext* context) { _context = context; }
  // The rectangle of the context's render box in view coordinates; empty before layout or
  // without a box.
  std::optional<Rect> rect() const;

  // ---- traversal grouping ----
  // A node with a policy groups the nodes below it for traversal (FocusTraversalGroup);
  // null for a plain node.
  const std::shared_ptr<FocusTraversalPolicy>& traversalPolicy() const { return _policy; }
  void setTraversalPolicy(std::shared_ptr<FocusTraversalPolicy> policy) { _policy = std::move(policy); }

  // ---- focus ----
  bool hasPrimaryFocus() const;
  bool hasFocus() const;
  // Takes the primary focus (a scope hands it on to its remembered member). A node that
  // cannot take the focus ignores the request; one not yet in the tree takes the focus
  // when it is added.
  virtual void requestFocus();
  void unfocus(UnfocusDisposition disposition = UnfocusDisposition::scope);
  // Leaves the tree (giving up the focus) and ends the notifier. Idempotent.
  void dispose();
  bool isDisposed() const { return _disposed; }

  // ---- tree maintenance (the Focus widget) ----
  // Moves this node (with its subtree) under `parent`, after its other children; null
  // takes it out of the tree. A focused subtree taken out gives the focus back to its scope.
  void reparent(FocusNode* parent);
  void detach() { reparent(nullptr); }

  // ---- diagnostics ----
  // "FocusNode(connect)", with flags such as " PRIMARY", " FOCUSED", " DISABLED".
  std::string describe() const;
  // This node and its descendants, one line each, indented by depth.
  std::string toStringDeep() const;

 protected:
  // Gives this node the primary focus, or hands it on (scopes).
  virtual void doRequestFocus();
  // Sets the primary focus to exactly this node (no handing on).
  void takePrimaryFocus();
  // Called on the root scope by its manager.
  void setManagerOfRoot(FocusManager* manager) { _rootManager = manager; }

 private:
  friend class FocusManager;
  friend class FocusScopeNode;

  void removeChild(FocusNode& child);
  void describeDeep(std::string& out, int indent) const;

  std::string _debugLabel;
  bool _canRequestFocus;
  bool _skipTraversal;
  bool _descendantsAreFocusable;
  bool _descendantsAreTraversable;
  KeyEventCallback _onKeyEvent;
  std::shared_ptr<FocusTraversalPolicy> _policy;

  FocusNode* _parent = nullptr;
  std::vector<FocusNode*> _children;
  BuildContext* _context = nullptr;
  FocusManager* _rootManager = nullptr;
  // A request made while the node was not in a managed tree, applied when it joins one.
  bool _requestFocusWhenAttached = false;
  bool _disposed = false;
};

using FocusNodePtr = std::shared_ptr<FocusNode>;

}  // namespace korvel::toolkit::ui
