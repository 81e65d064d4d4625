#pragma once

// Builder: a widget built by a callback, for a context below a widget made in the same
// build (to read an inherited widget that build just put above).
//   Builder::create({.builder = [](BuildContext& context) { return Text::create({...}); }})

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

using WidgetBuilder = std::function<WidgetPtr(BuildContext& context)>;

struct BuilderProps {
  KeyRef key;
  WidgetBuilder builder;
};

class Builder final : public PropsWidget<Builder, StatelessWidget, BuilderProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
