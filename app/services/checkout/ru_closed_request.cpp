#include "app/services/checkout/ru_closed_request.h"

#include <any>
#include <string>
#include <utility>

#include "app/services/support/country_names.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::TextStyle dialogStyle(double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{
      .color = KorvelPalette::white, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

std::function<void()> popWith(ui::BuildContext& context, std::any value) {
  ui::BuildContext* at = &context;
  return [at, value] {
    if (at->mounted()) ui::Navigator::of(*at).pop(value);
  };
}

toolkit::async::Task<RuClosedOutcome> asking(std::weak_ptr<ui::StateBase> page, RuClosedRequest request,
                                             RuClosedOptions options) {
  toolkit::async::Future<DataOrFailure<>> first = request(false);
  DataOrFailure<> answer = co_await first;
  const std::any* details = answer.isSuccess() ? nullptr : &answer.details();
  const RuClosedAnswer* closed =
      answer.code() == RuClosedAnswer::kCode && details != nullptr ? std::any_cast<RuClosedAnswer>(details) : nullptr;
  std::shared_ptr<ui::StateBase> live = page.lock();
  if (closed == nullptr || !live || !live->mounted()) co_return RuClosedOutcome{.result = std::move(answer)};

  std::vector<RuClosedAlternative> alternatives = options.alternativesSelectable ? closed->alternatives
                                                                                 : std::vector<RuClosedAlternative>{};
  toolkit::async::Future<std::any> choosing = ui::showDialog(
      live->context(), {.builder = [alternatives](ui::BuildContext&) {
                          return RuClosedDialog::create({.alternatives = alternatives});
                        }});
  live.reset();
  const std::optional<int> choice = ui::routeResultAs<int>(co_await choosing);
  if (!choice) co_return RuClosedOutcome{};
  if (*choice == RuClosedDialog::kAccept) {
    toolkit::async::Future<DataOrFailure<>> accepted = request(true);
    DataOrFailure<> result = co_await accepted;
    co_return RuClosedOutcome{.result = std::move(result)};
  }
  if (*choice >= 0 && static_cast<std::size_t>(*choice) < alternatives.size())
    co_return RuClosedOutcome{.alternative = alternatives[static_cast<std::size_t>(*choice)]};
  co_return RuClosedOutcome{};
}

}  // namespace

toolkit::async::Future<RuClosedOutcome> requestAskingRuClosed(std::weak_ptr<ui::StateBase> page, RuClosedRequest request,
                                                              RuClosedOptions options) {
  toolkit::async::Task<RuClosedOutcome> flow = asking(std::move(page), std::move(request), options);
  return flow.future();
}

ui::WidgetPtr RuClosedDialog::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList children{
      ui::Text::create({.data = texts.tr("ru_closed_body"), .style = dialogStyle(14), .textAlign = ui::TextAlign::center}),
      ui::SizedBox::create({.height = 16})};
  for (std::size_t i = 0; i < props.alternatives.size(); ++i) {
    const RuClosedAlternative& alternative = props.alternatives[i];
    std::string label = countryNameForCode(alternative.flag, texts.languageCode()).value_or(alternative.groupId);
    children.push_back(ui::TextButton::create(
        {.key = ui::ValueKey<std::string>::make(kAlternativeKeyPrefix + std::to_string(i)),
         .onPressed = popWith(context, std::any(static_cast<int>(i))),
         .style = {.foregroundColor = KorvelPalette::accent},
         .child = ui::Text::create({.data = std::move(label), .style = dialogStyle(15, ui::FontWeight::w600)})}));
  }
  children.push_back(ui::SizedBox::create({.height = 12}));
  children.push_back(PrimaryTextButton::create({.key = ui::ValueKey<std::string>::make(kAcceptKey),
                                                .label = texts.tr("ru_closed_accept"),
                                                .onPressed = popWith(context, std::any(kAccept)),
                                                .height = 48,
                                                .fontSize = 15}));
  children.push_back(ui::TextButton::create(
      {.onPressed = popWith(context, std::any()),
       .style = {.foregroundColor = KorvelPalette::muted},
       .child = ui::Text::create({.data = texts.tr("cancel"), .style = dialogStyle(14).withColor(KorvelPalette::muted)})}));
  return ui::AlertDialog::create({
      .key = ui::ValueKey<std::string>::make(kDialogKey),
      .title = ui::Text::create({.data = texts.tr("ru_closed_title"),
                                 .style = dialogStyle(20, ui::FontWeight::w700),
                                 .textAlign = ui::TextAlign::center}),
      .content = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                     .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                     .children = std::move(children)}),
      .backgroundColor = KorvelPalette::darkSurface,
  });
}

}  // namespace korvel::app
