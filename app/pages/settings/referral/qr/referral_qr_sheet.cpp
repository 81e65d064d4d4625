/*
 * Builds the content of the QR sheet from a link and a code, with no state of its own. The grab
 * handle and the white tile are made first, then stacked with the code and the hint in one column
 * on a rounded dark surface. The link feeds only the QR picture and the code only the text under
 * it, so neither is worked out from the other and the caller must supply a matching pair.
 */
#include "app/pages/settings/referral/qr/referral_qr_sheet.h"

#include <string>
#include <utility>

#include "app/pages/settings/referral/referral_page.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv_qr/qr_code_view.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

// A value key compares by its content, so a key made afresh from the same name on a later build
// still matches the earlier one.
ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

}  // namespace

// Reads only the props and the context, so it can run again at any time with the same result. The
// translated texts are looked up on each build and not stored, which leaves nothing here to
// refresh by hand.
ui::WidgetPtr QrSheet::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& t = ui::Localizations::of(context);
  // One string for both texts below, so the code and the hint are set in the same family.
  const std::string family(KorvelPalette::kFontFamily);
  // The radius of 2 is half the height of 4, which makes the ends of the bar fully round. No
  // gesture is attached to it here.
  ui::WidgetPtr handle = ui::Container::create({.key = keyed(kHandleKey),
                                                .decoration = ui::BoxDecoration{.color = KorvelPalette::muted.withOpacity(0.5),
                                                                                .borderRadius = ui::BorderRadius::circular(2)},
                                                .width = 40,
                                                .height = 4});
  // The white tile is the code's quiet zone and then some, so phones read it on a dark sheet.
  ui::WidgetPtr tile = ui::Container::create(
      {.padding = ui::EdgeInsets::all(12),
       .decoration = ui::BoxDecoration{.color = ui::Color(0xFFFFFFFF), .borderRadius = ui::BorderRadius::circular(16)},
       .child = QrCodeView::create({.key = keyed(ReferralPage::kQrKey),
                                    .data = props.link,
                                    .size = kQrSize,
                                    .semanticLabel = t.tr("referral_qr")})});
  // The top inset is left out because the sheet sits at the bottom of the screen, which is also
  // why only the upper corners are rounded. A key given by the caller replaces the default one.
  // The column takes its minimum height, so the sheet is as tall as its content. The tile measures
  // 210 + 12 + 12 = 234 across, and the side padding brings that to 282, the width the content
  // needs before the border. The code is fixed left to right so that a right-to-left language does
  // not reorder its characters.
  return ui::SafeArea::create(
      {.top = false,
       .child = ui::Container::create(
           {.key = props.key ? props.key : keyed(kKey),
            .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                            .border = ui::Border::all({.color = ui::Color(0x1FFFFFFF), .width = 1}),
                                            .borderRadius = ui::BorderRadius::vertical({.top = ui::Radius::circular(24)})},
            .child = ui::Padding::create(
                {.padding = ui::EdgeInsets::fromLTRB(24, 10, 24, 24),
                 .child = ui::Column::create(
                     {.mainAxisSize = ui::MainAxisSize::min,
                      .children = {handle, ui::SizedBox::create({.height = 20}), tile, ui::SizedBox::create({.height = 18}),
                                   ui::Text::create({.data = props.code,
                                                     .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                            .fontFamily = family,
                                                                            .fontSize = 26,
                                                                            .fontWeight = ui::FontWeight::w700,
                                                                            .letterSpacing = 4},
                                                     .textAlign = ui::TextAlign::center,
                                                     .textDirection = ui::TextDirection::ltr}),
                                   ui::SizedBox::create({.height = 12}),
                                   ui::Text::create({.data = t.tr("referral_qr_hint"),
                                                     .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                                            .fontFamily = family,
                                                                            .fontSize = 13,
                                                                            .height = 1.35},
                                                     .textAlign = ui::TextAlign::center})}})})})});
}

}  // namespace korvel::app::detail
