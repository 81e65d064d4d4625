#pragma once

// RenderSemanticsAnnotations: a proxy box that adds a fixed description of its subtree to
// the semantics tree (semantics_node.h) and otherwise lays out, paints and hit-tests its
// child unchanged. The Semantics, ExcludeSemantics, MergeSemantics and BlockSemantics
// widgets make one.
//
//   auto box = std::make_shared<RenderSemanticsAnnotations>(
//       SemanticsConfiguration{.label = "Connect", .isButton = true, .onTap = connect});
//
// The semantics tree is built on demand, so a new configuration needs no repaint.

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"
#include "platform/toolkit/ui/rendering/semantics/semantics_configuration.h"

namespace korvel::toolkit::ui {

class RenderSemanticsAnnotations final : public RenderProxyBox {
 public:
  explicit RenderSemanticsAnnotations(SemanticsConfiguration configuration = {})
      : _configuration(std::move(configuration)) {}

  const SemanticsConfiguration& configuration() const { return _configuration; }
  void setConfiguration(SemanticsConfiguration configuration) { _configuration = std::move(configuration); }

  void describeSemanticsConfiguration(SemanticsConfiguration& config) const override { config = _configuration; }

 protected:
  std::string debugDescribeProperties() const override {
    return _configuration.label.empty() ? std::string() : "label: " + _configuration.label;
  }

 private:
  SemanticsConfiguration _configuration;
};

}  // namespace korvel::toolkit::ui
