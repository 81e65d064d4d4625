/*
 * Rebuilds the button from the access token each time the account revision changes. The listener
 * carries no account data: it only asks for a new build, and that build reads the token itself, so
 * no signed-in flag is kept that could fall behind. The subscription is taken in initState and
 * given up in dispose, and both callbacks hold the state weakly.
 */
#include "app/features/referral_prompts/home/referral_button.h"

#include "app/services/api/my_api.h"
#include "app/utils/navigation/app_routes.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class ReferralButtonState final : public ui::State<ReferralButton> {
 public:
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _accountListener = MyAPI::accountRevision().addScopedListener([weak] {
      // Locking covers a state that is already destroyed, and the mounted check one that is still
      // referenced but has left the tree, where setState is not allowed.
      if (auto self = weak.lock(); self && self->mounted()) self->setState();
    });
  }

  void dispose() override { _accountListener.reset(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    if (!MyAPI::hasAccessToken()) return ui::SizedBox::shrink();
    return _button(context);
  }

 private:
  ui::WidgetPtr _button(ui::BuildContext& context) {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::WidgetPtr button = ui::IconButton::create(
        {.key = ui::ValueKey<std::string>::make(ReferralButton::kKey),
         .icon = AppIcons::groupAdd,
         .onPressed =
             [weak] {
               // The press handler belongs to the widget and may outlive this state, so it needs
               // the same two checks before it uses context().
               auto self = weak.lock();
               if (!self || !self->mounted()) return;
               AppRoutes::push(self->context(), app_route::referral).ignore();
             },
         .iconSize = 24,
         .size = ReferralButton::kSide,
         .color = KorvelPalette::white,
         .backgroundColor = KorvelPalette::white.withOpacity(0)});
    // The dot covers 30 to 38 across and 10 to 18 down in the 48 square. It is stacked above the
    // button, so without IgnorePointer it would take the presses that land on it.
    ui::WidgetPtr dot = ui::Positioned::create(
        {.top = 10,
         .right = 10,
         .child = ui::IgnorePointer::create({.child = ui::Container::create(
                                                 {.decoration = ui::BoxDecoration{.color = KorvelPalette::accent,
                                                                                  .shape = ui::BoxShape::circle},
                                                  .width = 8,
                                                  .height = 8})})});
    // A radius of half the side, 24, makes the focus ring a circle.
    return ui::Tooltip::create(
        {.message = ui::Localizations::of(context).tr("referral_title"),
         .child = TvFocusRing::create(
             {.borderRadius = ReferralButton::kSide / 2,
              .child = ui::SizedBox::create(
                  {.width = ReferralButton::kSide,
                   .height = ReferralButton::kSide,
                   .child = ui::Stack::create({.children = {std::move(button), std::move(dot)}})})})});
  }

  toolkit::async::ListenerHandle _accountListener;
};

}  // namespace

std::shared_ptr<ui::StateBase> ReferralButton::createState() const { return std::make_shared<ReferralButtonState>(); }

}  // namespace korvel::app
