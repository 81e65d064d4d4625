/*
 * Builds the notice as one centred column inside a framed card. The disc, title and text are
 * always there; the subject and the actions are appended only when given, each bringing its own
 * gap, so a missing part leaves no blank space. One colour from the props tints the disc, the
 * subject box and the card's border at different opacities, while the text keeps the page's own
 * styles.
 */
#include "app/features/autofix/page/solution/autofix_notice_card.h"

#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/look/autofix_scale_in.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;

namespace {

// The row takes its minimum width, so the box hugs a short text. Flexible limits the text to the
// width left after the icon, which lets a long one wrap instead of running past the edge.
ui::WidgetPtr subjectBox(const NoticeSubject& subject, ui::Color colour) {
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10})),
       .decoration = ui::BoxDecoration{.color = colour.withOpacity(0.08),
                                       .border = ui::Border::all(ui::BorderSide{.color = colour.withOpacity(0.25), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .child = ui::Row::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .children = {ui::Icon::create({.icon = subject.icon, .size = 20, .color = colour}),
                         ui::SizedBox::create({.width = 10}),
                         ui::Flexible::create({.child = ui::Text::create(
                                                   {.data = subject.text,
                                                    .style = t(14, {.weight = ui::FontWeight::w600})})})}})});
}

}  // namespace

ui::WidgetPtr NoticeCard::build(ui::BuildContext&) const {
  const ui::Color colour = props.color;
  // The disc is 60 across with an icon half that size. It is built apart from the list so that
  // scaleIn can wrap the whole disc, border included, and not just the icon.
  const ui::WidgetPtr disc = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = colour.withOpacity(0.14),
                                       .border = ui::Border::all(ui::BorderSide{.color = colour.withOpacity(0.4), .width = 1}),
                                       .shape = ui::BoxShape::circle},
       .width = 60,
       .height = 60,
       .child = ui::Icon::create({.icon = props.icon, .size = 30, .color = colour})});
  // Order in this list is order on screen, so the optional parts must be pushed after it.
  ui::WidgetList children = {
      scaleIn(kIconStartScale, disc),
      ui::SizedBox::create({.height = 14}),
      ui::Text::create({.data = props.title,
                        .style = t(18, {.weight = ui::FontWeight::w700}),
                        .textAlign = ui::TextAlign::center}),
      ui::SizedBox::create({.height = 8}),
      ui::Text::create({.data = props.text, .style = t(14, {.color = kBodyText}), .textAlign = ui::TextAlign::center}),
  };
  if (props.subject) {
    children.push_back(ui::SizedBox::create({.height = 14}));
    children.push_back(subjectBox(*props.subject, colour));
  }
  // The first action sits 18 below the content, 8 here plus 10 in the loop, and later ones are 10
  // apart. An empty list adds neither gap.
  if (!props.actions.empty()) {
    children.push_back(ui::SizedBox::create({.height = 8}));
    for (const ui::WidgetPtr& action : props.actions) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(action);
    }
  }
  // The frame uses the notice's colour at 0.35 over the page's ordinary card surface, so the tint
  // shows in the border and not in the ground.
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(20)),
       .decoration = ui::BoxDecoration{.color = kCardSurface,
                                       .border = ui::Border::all(ui::BorderSide{.color = colour.withOpacity(0.35), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kCardRadius))},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::center, .children = std::move(children)})});
}

}  // namespace korvel::app::autofix_page
