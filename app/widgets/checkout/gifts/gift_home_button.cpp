/*
 * Shows or hides the gift button by the access token, asking MyAPI afresh at each build. A
 * listener on the account revision, held from initState to dispose, requests that build when the
 * account changes; a press pushes the gifts route.
 */
#include "app/widgets/checkout/gifts/gift_home_button.h"


#include "app/services/api/my_api.h"
#include "app/utils/navigation/app_routes.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class GiftHomeButtonState final : public ui::State<GiftHomeButton> {
 public:
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // The listener holds only a weak pointer, so it does not keep the state alive, and setState
    // runs only while mounted.
    _accountListener = MyAPI::accountRevision().addScopedListener([weak] {
      if (auto self = weak.lock(); self && self->mounted()) self->setState();
    });
  }

  void dispose() override { _accountListener.reset(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    // Without a token the widget stays in the tree as an empty box, so its state goes on listening
    // for a sign-in.
    if (!MyAPI::hasAccessToken()) return ui::SizedBox::shrink();
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return ui::Tooltip::create(
        {.message = ui::Localizations::of(context).tr("gift_nav_title"),
         .child = TvFocusRing::create(
             {.borderRadius = GiftHomeButton::kSide / 2,
              .child = ui::IconButton::create(
                  {.key = ui::ValueKey<std::string>::make(GiftHomeButton::kKey),
                   .icon = AppIcons::cardGiftcard,
                   .onPressed =
                       [weak] {
                         // The widget may be gone when the press is handled; its context is used
                         // only while mounted.
                         auto self = weak.lock();
                         if (!self || !self->mounted()) return;
                         AppRoutes::push(self->context(), app_route::gifts).ignore();
                       },
                   .iconSize = 24,
                   .size = GiftHomeButton::kSide,
                   .color = KorvelPalette::white,
                   .backgroundColor = KorvelPalette::white.withOpacity(0)})})});
  }

 private:
  toolkit::async::ListenerHandle _accountListener;
};

}  // namespace

std::shared_ptr<ui::StateBase> GiftHomeButton::createState() const { return std::make_shared<GiftHomeButtonState>(); }

}  // namespace korvel::app
