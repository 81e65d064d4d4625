/*
 * Asks for consent before a company is joined and reports the choice as an optional bool.
 * showCompanyConsentDialog() opens a dialog around a small stateful widget that remembers the
 * account revision it was opened for. Its state listens for revision changes and compares the two
 * numbers on every build, which picks between the consent question and the "account changed"
 * message. The buttons pop the route with a bool, and the opening function turns that route result
 * into the returned value.
 */
#include "app/widgets/business/company_consent_dialog.h"

#include <any>
#include <functional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/call_results/account_revision.h"
#include "app/widgets/business/company_invitation_card.h"
#include "app/localization/company_wording.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The line height is a multiple of the size, so text of size 20 gets lines of 26.
ui::TextStyle consentText(double size, ui::FontWeight weight = ui::FontWeight::w400,
                          ui::Color color = KorvelPalette::white) {
  return ui::TextStyle{
      .color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight, .height = 1.3};
}

// Pops the dialog's route with `answer`, only while it is the top route (a second press
// while it fades out must not pop the page below).
std::function<void()> answer(ui::BuildContext& context, bool yes) {
  ui::BuildContext* at = &context;
  return [at, yes] {
    // The mounted check comes first because the route and navigator lookups below need a context
    // that is still in the tree.
    if (!at->mounted()) return;
    ui::ModalRoute* route = ui::ModalRoute::of(*at);
    // A missing modal route does not stop the pop. It is skipped when a route was found and is no
    // longer the current one.
    if (route != nullptr && !route->isCurrent()) return;
    // The value is stored as a plain bool inside std::any, and showCompanyConsentDialog() reads it
    // back as the same type. A change of type here has to be made there too.
    ui::Navigator::of(*at).pop(std::any(yes));
  };
}

// The colour goes both to the button style and to the label's own text style, so the two have to
// stay the same.
ui::WidgetPtr action(const char* key, const std::string& label, std::function<void()> onPressed, ui::Color color) {
  return ui::TextButton::create({.key = ui::ValueKey<std::string>::make(key),
                                 .onPressed = std::move(onPressed),
                                 .style = {.foregroundColor = color},
                                 .child = ui::Text::create({.data = label,
                                                            .style = consentText(15, ui::FontWeight::w700, color),
                                                            .textDirection = CompanyWording::kDirection})});
}

struct CompanyConsentProps {
  toolkit::ui::KeyRef key;
  // The revision the caller saw when it asked. It is compared for equality, not order, so any
  // different number counts as another account state.
  int accountRevision = 0;
};

class CompanyConsent final : public ui::PropsWidget<CompanyConsent, ui::StatefulWidget, CompanyConsentProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

// Holds no answer and no "changed" flag. The listener merely asks for a rebuild, and build()
// derives what to show from the current revision.
class CompanyConsentState final : public ui::State<CompanyConsent> {
 public:
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // Without this listener an open dialog would go on offering "Join" after the account changed,
    // because nothing else here asks for a rebuild.
    _listener = MyAPI::accountRevision().addScopedListener([weak] {
      if (auto self = weak.lock(); self && self->mounted()) self->setState([] {});
    });
  }
  void dispose() override { _listener.reset(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const CompanyWording words;
    // Checked on every build, so a change made between the caller's request and the first build is
    // caught as well. Opened for revision 4 with the account now at 5, the dialog has no button
    // that can answer yes.
    if (MyAPI::accountRevision().value() != widget().props.accountRevision) {
      return ui::AlertDialog::create(
          {.content = ui::Text::create({.data = words.pick("Аккаунт изменился. Откройте приглашение заново.",
                                                           "Account changed. Reopen the invitation."),
                                        .style = consentText(15),
                                        .textDirection = CompanyWording::kDirection}),
           .actions = {action(CompanyInvitationCard::kOkKey, "OK", answer(context, false), KorvelPalette::caption)},
           .backgroundColor = KorvelPalette::darkSurface});
    }
    // Reached while the revisions match. This is the one branch with a button that pops true.
    return ui::AlertDialog::create(
        {.title = ui::Text::create({.data = words.pick("Рабочий доступ", "Work access"),
                                    .style = consentText(20, ui::FontWeight::w700),
                                    .textDirection = CompanyWording::kDirection}),
         .content = ui::Text::create(
             {.data = words.pick(
                  "Компания видит устройства, состояние и нагрузку рабочего VPN. Если компания включит журнал доменов "
                  "и "
                  "IP назначения, приложение покажет условия перед подключением. Личные VPN, полные URL и содержимое "
                  "запросов не передаются. Присоединиться?",
                  "The company can see work VPN devices, connection state and load. If it enables a destination host "
                  "and "
                  "IP journal, the app will explain it before connecting. Personal VPNs, full URLs and request "
                  "contents "
                  "are not shared. Join the company?"),
              .style = consentText(14.5),
              .textDirection = CompanyWording::kDirection}),
         .actions = {action(CompanyInvitationCard::kCancelKey, words.pick("Отмена", "Cancel"), answer(context, false),
                            KorvelPalette::caption),
                     action(CompanyInvitationCard::kJoinKey, words.pick("Присоединиться", "Join"),
                            answer(context, true), KorvelPalette::accent)},
         .backgroundColor = KorvelPalette::darkSurface});
  }

 private:
  toolkit::async::ListenerHandle _listener;
};

std::shared_ptr<ui::StateBase> CompanyConsent::createState() const { return std::make_shared<CompanyConsentState>(); }

}  // namespace

// Three outcomes stay distinct: true, false, and no value when the route closes without a bool.
// Callers decide what the last one means; the invitation card treats it as no.
toolkit::async::Future<std::optional<bool>> showCompanyConsentDialog(ui::BuildContext& context, int accountRevision) {
  return ui::showDialog(context, {.builder =
                                      [accountRevision](ui::BuildContext&) {
                                        // The revision is captured by value because the builder
                                        // can run after this function has returned. Reading the
                                        // current revision here instead would hide a change that
                                        // happened in between.
                                        return CompanyConsent::create({.accountRevision = accountRevision});
                                      }})
      .then([](const std::any& result) { return ui::routeResultAs<bool>(result); });
}

}  // namespace korvel::app
