#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"

#include "app/features/nopay/screens/sheets/kit/nopay_sheet_frame.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {
// The scrim over the page: black at 60 %.
constexpr ui::Color kScrim{0x99000000};
}  // namespace

toolkit::async::Future<std::any> openNopaySheet(ui::BuildContext& context, ui::WidgetBuilder body,
                                                NopaySheetOptions options) {
  // The frame draws its own surface and corners; the route's stay transparent. Its width
  // is the screen's: the frame is screen-wide.
  return ui::showModalBottomSheet(
      context, {.builder = [body = std::move(body), options](ui::BuildContext& sheet) -> ui::WidgetPtr {
                  return ui::SafeArea::create(
                      {.bottom = false,
                       .child = NopaySheetFrame::create(
                           {.body = body(sheet), .tall = options.tall, .scrolls = options.scrolls})});
                },
                .isScrollControlled = true,
                .maxWidth = ui::BoxConstraints::kInfinity,
                .backgroundColor = ui::Color(0x00000000),
                .topCornerRadius = 0,
                .barrierColor = kScrim});
}

}  // namespace korvel::app
