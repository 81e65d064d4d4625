/*
 * Shows a sheet with one question and two buttons and turns the way it closes into a plain bool.
 * The opener builds the body inside the sheet's frame, each button closes the sheet with its own
 * bool, and that value travels back as the route's result. The last step maps a missing result to
 * false, so callers never see the difference between skipping and dismissing.
 */
#include "app/features/nopay/screens/sheets/nopay_notify_ask_sheet.h"

#include <optional>
#include <string>

#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_header.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_icons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// The callback stores the context's address, so it may run only while that context is alive; the
// buttons holding it are built under the same context. The value's type picks T in closeNopaySheet
// and must stay bool, the type showNopaySheet is asked for below.
std::function<void()> closer(ui::BuildContext& context, bool allowed) {
  ui::BuildContext* at = &context;
  return [at, allowed] { closeNopaySheet(*at, allowed); };
}

}  // namespace

ui::WidgetPtr NopayNotifyAskBody::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return ui::Column::create({
      .key = keyed(kKey),
      .mainAxisSize = ui::MainAxisSize::min,
      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
      .children = {NopaySheetHeader::create({.icon = NopaySheetIcons::notifications,
                                             .title = npTr(texts, "notify_ask_title"),
                                             .accent = NopaySheetLook::orange}),
                   ui::SizedBox::create({.height = 14}),
                   ui::Text::create({.data = npTr(texts, "notify_ask_text"),
                                     .style = nopaySheetFace(15, NopaySheetLook::mutedBlue).withHeight(1.4)}),
                   ui::SizedBox::create({.height = 22}),
                   NopayPrimaryButton::create({.key = keyed(kAllowKey),
                                               .label = npTr(texts, "notify_ask_allow"),
                                               .onPressed = closer(context, true)}),
                   ui::SizedBox::create({.height = 4}),
                   NopayQuietButton::create({.key = keyed(kSkipKey),
                                             .label = npTr(texts, "notify_ask_skip"),
                                             .onPressed = closer(context, false)})},
  });
}

toolkit::async::Future<bool> showNopayNotifyAsk(ui::BuildContext& context) {
  // The builder's context goes unused: the body gets its own in build, inside the sheet, and the
  // buttons close through that one.
  toolkit::async::Future<std::optional<bool>> closed =
      showNopaySheet<bool>(context, [](ui::BuildContext&) -> ui::WidgetPtr { return NopayNotifyAskBody::create({}); });
  // Allow gives true, skip gives false, and a drag down gives an empty optional, which also
  // becomes false.
  return closed.then([](const std::optional<bool>& allowed) { return allowed.value_or(false); });
}

}  // namespace korvel::app
