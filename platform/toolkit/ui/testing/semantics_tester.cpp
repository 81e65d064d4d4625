#include "platform/toolkit/ui/testing/semantics_tester.h"

#include <stdexcept>

#include "platform/toolkit/ui/rendering/render_view.h"
#include "platform/toolkit/ui/widgets/widgets_binding.h"

namespace korvel::toolkit::ui {

SemanticsNode SemanticsTester::tree() const { return buildSemanticsTree(*_tester.binding().renderView()); }

SemanticsNode SemanticsTester::find(std::string_view label) const {
  const SemanticsNode root = tree();
  const auto found = root.findAllByLabel(label);
  if (found.size() != 1) {
    throw std::runtime_error("semantics label \"" + std::string(label) + "\": " + std::to_string(found.size()) +
                             " nodes, expected one; tree:\n" + root.toStringDeep());
  }
  return *found.front();
}

bool SemanticsTester::contains(std::string_view label) const { return tree().findByLabel(label) != nullptr; }

void SemanticsTester::tap(std::string_view label) { tap(find(label)); }

void SemanticsTester::tap(const SemanticsNode& node) {
  if (!node.config.onTap) throw std::runtime_error("semantics node " + node.describe() + " has no tap action");
  node.config.onTap();
  _tester.idle();
  _tester.pump();
}

}  // namespace korvel::toolkit::ui
