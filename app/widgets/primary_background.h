#pragma once

// The page background behind every screen's body, and the scope that lets the top bar's
// slice paint the same background under the bar.
//
//   PrimaryBackground::create({.type = BgType::simple, .child = body})
//   const PrimaryBackgroundScope* scope = PrimaryBackgroundScope::maybeOf(context);  // rebuilds on change
//
// The background paints the page base colour with the type's image scaled to the full width
// (an image that fails to load leaves the base colour) in a box bearing the state's global
// key ("primary-background-box", made once per state, so it stays stable across rebuilds),
// and puts the child on top.

#include <string>
#include <string_view>

#include "platform/toolkit/ui/painting/decoration/box_decoration.h"
#include "platform/toolkit/ui/painting/images/image_provider.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// circle: the home screen and the best-location screens; simple: every other screen.
enum class BgType { circle, simple };

// "BgType.circle", "BgType.simple".
std::string toString(BgType type);
// "assets/images/bg/iphone_bg_2.jpg" for circle, "assets/images/bg/iphone_bg.jpg" for simple.
std::string_view backgroundAsset(BgType type);
// The base colour under the type's image scaled to the full width (the image left out when
// `image` is null).
toolkit::ui::BoxDecoration backgroundDecoration(toolkit::ui::ImageProviderRef image);
// The asset image of `type` from the binding's asset bundle; null without a bundle.
toolkit::ui::ImageProviderRef backgroundImage(const toolkit::ui::BuildContext& context, BgType type);

struct PrimaryBackgroundScopeProps {
  toolkit::ui::KeyRef key;
  BgType type = BgType::simple;
  toolkit::ui::GlobalKeyRef backgroundKey;
  toolkit::ui::WidgetPtr child;
};

class PrimaryBackgroundScope final
    : public toolkit::ui::PropsWidget<PrimaryBackgroundScope, toolkit::ui::InheritedWidget,
                                      PrimaryBackgroundScopeProps> {
 public:
  using PropsWidget::PropsWidget;
  const toolkit::ui::WidgetPtr& child() const override { return props.child; }
  // Only a change of the type or of the key notifies.
  bool updateShouldNotify(const toolkit::ui::InheritedWidget& oldWidget) const override;

  // The nearest scope above `context`, or null; the caller rebuilds when it changes.
  static const PrimaryBackgroundScope* maybeOf(toolkit::ui::BuildContext& context);
};

struct PrimaryBackgroundProps {
  toolkit::ui::KeyRef key;
  BgType type = BgType::simple;
  toolkit::ui::WidgetPtr child;
};

class PrimaryBackground final
    : public toolkit::ui::PropsWidget<PrimaryBackground, toolkit::ui::StatefulWidget, PrimaryBackgroundProps> {
 public:
  static constexpr const char* kBoxKeyLabel = "primary-background-box";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
