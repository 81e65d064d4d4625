#pragma once

// Widgets that describe their subtree for accessibility and for tests that read the
// semantics tree (rendering/semantics/semantics_node.h).
//
//   Semantics::create({.label = "Connect", .button = true, .onTap = connect, .child = pill})
//   Semantics::create({.label = "Kill switch", .toggled = on, .enabled = true, .child = row})
//   Semantics::create({.liveRegion = true, .child = Text::create({.data = status})})
//   ExcludeSemantics::create({.child = decorativeGlow})     // left out of the tree
//   MergeSemantics::create({.child = tileWithIconTextAndSwitch})   // one node for it all
//   BlockSemantics::create({.child = barrier})   // hides what was painted before it
//
// How descriptions become nodes is semantics_node.h's rule, in short: container: true
// starts a node; a Semantics that says something without it folds into the node above
// unless that one keeps its children apart (explicitChildNodes) or both are controls; what
// is below a Semantics (a Text, an icon) folds into its node. A given label speaks for the
// subtree: the Text inside a labelled button adds no second label. excludeSemantics drops
// the descriptions below it. Under a MergeSemantics everything folds into the merging node.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/rendering/semantics/semantics_annotations.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct SemanticsProps {
  KeyRef key;
  // A node of its own even without content.
  bool container = false;
  // What is below says things in nodes of its own instead of folding into this one.
  bool explicitChildNodes = false;
  // Leaves out what the subtree says.
  bool excludeSemantics = false;
  std::string label;
  std::string value;
  std::string hint;
  std::string tooltip;
  bool button = false;
  bool link = false;
  bool header = false;
  bool image = false;
  bool textField = false;
  bool obscured = false;
  bool readOnly = false;
  bool focusable = false;
  bool focused = false;
  bool selected = false;
  bool hidden = false;
  bool liveRegion = false;
  // A route of its own (dialog, sheet), and the node that names it (its title).
  bool scopesRoute = false;
  bool namesRoute = false;
  std::optional<bool> enabled;
  std::optional<bool> checked;
  std::optional<bool> toggled;
  std::function<void()> onTap;
  std::function<void()> onLongPress;
  std::function<void()> onIncrease;
  std::function<void()> onDecrease;
  std::function<void()> onDismiss;
  WidgetPtr child;
};

// A widget whose render object carries the semantics configuration its props describe:
// Self provides `SemanticsConfiguration configuration() const`.
template <class Self, class P>
class SemanticsAnnotationWidget : public PropsWidget<Self, SingleChildRenderObjectWidget, P> {
  using Base = PropsWidget<Self, SingleChildRenderObjectWidget, P>;

 public:
  using Base::Base;
  const WidgetPtr& child() const override { return this->props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override {
    (void)context;
    return std::make_shared<RenderSemanticsAnnotations>(self().configuration());
  }
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override {
    (void)context;
    static_cast<RenderSemanticsAnnotations&>(renderObject).setConfiguration(self().configuration());
  }

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

class Semantics final : public SemanticsAnnotationWidget<Semantics, SemanticsProps> {
 public:
  using SemanticsAnnotationWidget::SemanticsAnnotationWidget;
  // The configuration the props describe.
  SemanticsConfiguration configuration() const;
};

struct ExcludeSemanticsProps {
  KeyRef key;
  bool excluding = true;
  WidgetPtr child;
};

class ExcludeSemantics final : public SemanticsAnnotationWidget<ExcludeSemantics, ExcludeSemanticsProps> {
 public:
  using SemanticsAnnotationWidget::SemanticsAnnotationWidget;
  SemanticsConfiguration configuration() const {
    SemanticsConfiguration config;
    config.excludesDescendants = props.excluding;
    return config;
  }
};

struct MergeSemanticsProps {
  KeyRef key;
  WidgetPtr child;
};

class MergeSemantics final : public SemanticsAnnotationWidget<MergeSemantics, MergeSemanticsProps> {
 public:
  using SemanticsAnnotationWidget::SemanticsAnnotationWidget;
  SemanticsConfiguration configuration() const {
    SemanticsConfiguration config;
    config.isMergingSemanticsOfDescendants = true;
    return config;
  }
};

struct BlockSemanticsProps {
  KeyRef key;
  bool blocking = true;
  WidgetPtr child;
};

// Drops from the semantics tree what was painted before it up to the nearest node (the
// route under a modal barrier); its own subtree stays.
class BlockSemantics final : public SemanticsAnnotationWidget<BlockSemantics, BlockSemanticsProps> {
 public:
  using SemanticsAnnotationWidget::SemanticsAnnotationWidget;
  SemanticsConfiguration configuration() const {
    SemanticsConfiguration config;
    config.isBlockingSemanticsOfPreviouslyPaintedNodes = props.blocking;
    return config;
  }
};

}  // namespace korvel::toolkit::ui
