/*
 * Shows the QR sign-in block between a short text and a password button, and turns what happens on
 * it into the result of the route. The QR callback, the password button and the back control of
 * the frame all end in one closure, which pops the page with a bool. The state keeps no fields of
 * its own, so build can run again without losing anything.
 */
#include "app/pages/qr_sign_in/login_qr_page.h"

#include <any>
#include <memory>
#include <string>
#include <utility>

#include "app/services/api/client_identity.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/auth/approval_widgets.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/texts.h"
#include "app/widgets/tv_qr/tv_qr_sign_in.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef namedKey(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

class LoginQrPageState final : public ui::State<LoginQrPage> {
 public:
  // Sent from here and not from build, so a rebuild of the page does not count as another showing.
  void initState() override { AppActionEvents::send("login_qr_shown", json::Json::object(), true); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // The callbacks below hold the state weakly, so a sign-in block that still keeps its callback
    // does not keep a closed page alive.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    auto closeWith = [weak](bool result) {
      // A callback may come after the page has gone; without the mounted test the pop would use
      // the context of a removed page. The result travels as a bool inside std::any, so the opener
      // has to read it back as bool.
      if (auto self = weak.lock(); self && self->mounted()) MyNavigator::pop(self->context(), std::any(result));
    };
    ui::WidgetPtr content = ui::Column::create({
        .key = LoginQrPage::contentKey(),
        .mainAxisSize = ui::MainAxisSize::min,
        .crossAxisAlignment = ui::CrossAxisAlignment::center,
        .children = {BodyTitleText::create({.text = texts.tr("login_qr_title")}), gap(10),
                     BodySimpleText::create({.text = texts.tr("login_qr_text"), .color = KorvelPalette::muted}), gap(24),
                     TvQrSignIn::create({.onSignedIn = [closeWith] { closeWith(true); },
                                         .deviceName = ClientIdentity::deviceLabel(),
                                         .layout = QrSignInLayout::page}),
                     gap(24),
                     ApprovalGhostButton::create({.key = LoginQrPage::passwordButtonKey(),
                                              .label = texts.tr("login_approval_with_password"),
                                              .onPressed = [closeWith] { closeWith(false); }})},
    });
    return ApprovalPageFrame::create({.onBack = [closeWith] { closeWith(false); }, .child = std::move(content)});
  }
};

}  // namespace

ui::KeyRef LoginQrPage::contentKey() { return namedKey("login-qr-page"); }
ui::KeyRef LoginQrPage::passwordButtonKey() { return namedKey("login-qr-password"); }

std::shared_ptr<ui::StateBase> LoginQrPage::createState() const { return std::make_shared<LoginQrPageState>(); }

}  // namespace korvel::app
