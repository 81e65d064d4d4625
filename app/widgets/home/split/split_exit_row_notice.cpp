/*
 * Builds the one-line warning shown under a service row whose split exit is unavailable. The place
 * name from the props goes into the translated sentence, a dot is set in front of it, and the
 * finished line is wrapped in an impression. Nothing here reacts to taps and no state is kept, so
 * a changed place name takes effect through a rebuild with new props.
 */
#include "app/widgets/home/split/split_exit_row_notice.h"

#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Shared by the dot and the text, so the two stay the same colour.
constexpr ui::Color kAmber{0xFFFFB74D};
// The row's text starts after its flag and gap.
constexpr double kRowTextIndent = 52;

}  // namespace

ui::WidgetPtr SplitExitRowNotice::build(ui::BuildContext& context) const {
  // The name is inserted as given; an empty one still produces the line, so the parent decides
  // whether the notice belongs under the row.
  const std::string text = ui::Localizations::of(context).tr("split_exit_row", {{"place", props.placeName}});
  // The outer padding is directional, so the indent sits on the side where reading starts. The dot
  // is pushed down by 5 and is 6 high, so it covers 5 to 11 from the top, beside the first line of
  // the size 12 text. Start alignment keeps it there when the sentence wraps to two or three
  // lines.
  ui::WidgetPtr line = ui::Padding::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional::fromSTEB(kRowTextIndent, 2, 16, 6)),
      .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                .children = {ui::Padding::create({.padding = ui::EdgeInsetsGeometry(
                                                                      ui::EdgeInsets::fromLTRB(0, 5, 6, 0)),
                                                                  .child = ui::Container::create(
                                                                      {.decoration = ui::BoxDecoration{
                                                                           .color = kAmber, .shape = ui::BoxShape::circle},
                                                                       .width = 6,
                                                                       .height = 6})}),
                                             ui::Expanded::create({.child = ui::Text::create(
                                                                       {.data = text,
                                                                        .style = ui::TextStyle{
                                                                            .color = kAmber,
                                                                            .fontFamily = KorvelPalette::kFontFamily,
                                                                            .fontSize = 12,
                                                                            .fontWeight = ui::FontWeight::w600},
                                                                        .maxLines = 3,
                                                                        .overflow = ui::TextOverflow::ellipsis})})}}),
  });
  // The service id is part of the identity so that two services whose exits share a place stay
  // distinct: ids s1 and s2 with Oslo give "s1|Oslo" and "s2|Oslo".
  return NoticeImpression::create({
                                   .reason = "split_exit_unavailable_row",
                                   .severity = "warning",
                                   .presentation = "inline",
                                   .identity = props.serviceId + "|" + props.placeName,
                                   .child = std::move(line)});
}

}  // namespace korvel::app
