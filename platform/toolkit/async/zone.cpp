/*
 * Keeps a per-thread pointer to an immutable chain of nodes, one per fork, which lookups walk from
 * child to parent; a null pointer is the root zone. Enter swaps that pointer and puts the old one
 * back on destruction, so nested scopes must end in reverse order.
 */
#include "platform/toolkit/async/zone.h"

namespace korvel::toolkit::async {

struct Zone::Node {
  std::shared_ptr<const Node> parent;
  std::vector<ZoneValues::Entry> values;
};

namespace {
thread_local std::shared_ptr<const void> tCurrentNode;  // type-erased Zone::Node
}  // namespace

Zone Zone::current() { return Zone(std::static_pointer_cast<const Node>(tCurrentNode)); }

Zone Zone::fork(ZoneValues values) const {
  auto node = std::make_shared<Node>();
  node->parent = _node;
  node->values = std::move(values._entries);
  return Zone(std::move(node));
}

bool Zone::isInside(const Zone& ancestor) const {
  for (const Node* n = _node.get();; n = n->parent.get()) {
    // The match is tested before the end of the chain, so the root zone, whose node is null,
    // counts as an ancestor of every zone.
    if (n == ancestor._node.get()) return true;
    if (n == nullptr) return false;
  }
}

const std::any* Zone::find(const void* key) const {
  for (const Node* n = _node.get(); n != nullptr; n = n->parent.get()) {
    // The latest entry wins when a fork sets one key twice.
    for (auto it = n->values.rbegin(); it != n->values.rend(); ++it) {
      if (it->key == key) return &it->value;
    }
  }
  return nullptr;
}

Zone::Enter::Enter(const Zone& zone)
    : _previous(std::static_pointer_cast<const Node>(tCurrentNode)) {
  tCurrentNode = zone._node;
}

Zone::Enter::~Enter() { tCurrentNode = std::move(_previous); }

}  // namespace korvel::toolkit::async
