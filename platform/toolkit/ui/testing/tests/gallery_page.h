#pragma once

// The gallery page shared by the gallery screenshots and the frame benchmark: a 400 x 720
// location list (a header, a search box, thirty rows) under a draggable sheet of frosted
// glass (one backdrop blur) holding more rows; plus the contents of the dialog and the
// bottom sheet the gallery opens over it. A few hundred render objects in all.

#include <string>

#include "platform/toolkit/ui/material/text_input/search_field.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui::gallery {

inline const Color kInk(0xFF1B1F2A);
inline const Color kMuted(0xFF6B7280);
inline const Color kAccent(0xFF3DDC84);
inline const Color kPage(0xFFF4F6FA);

inline WidgetPtr label(std::string text, double size = 15, Color color = kInk) {
  return Text::create({.data = std::move(text), .style = TextStyle{.color = color, .fontSize = size}});
}

// One location row: a coloured dot, the name and a load figure.
inline WidgetPtr locationRow(int index, Color background) {
  const Color dot = index % 3 == 0 ? kAccent : (index % 3 == 1 ? Color(0xFFF5A524) : Color(0xFF4F7BF7));
  return Semantics::create(
      {.label = "Location " + std::to_string(index + 1), .button = true,
       .child = Container::create(
           {.padding = EdgeInsets::symmetric({.horizontal = 16, .vertical = 10}),
            .decoration = BoxDecoration{.color = background,
                                        .border = Border{.bottom = BorderSide{.color = Color(0x14000000), .width = 1}}},
            .child = Row::create({.children = {
                                      ExcludeSemantics::create({.child = SizedBox::create(
                                          {.width = 12, .height = 12,
                                           .child = DecoratedBox::create(
                                               {.decoration = BoxDecoration{.color = dot, .shape = BoxShape::circle}})})}),
                                      SizedBox::create({.width = 12}),
                                      Expanded::create({.child = label("Location " + std::to_string(index + 1))}),
                                      label(std::to_string(20 + (index * 37) % 70) + "%", 13, kMuted),
                                  }})})});
}

// A search box: the material search field (its hint names it for readers).
inline WidgetPtr searchBox() { return SearchField::create({.hintText = "Search locations"}); }

inline WidgetPtr sheetContent(std::shared_ptr<ScrollController> scroll) {
  // A shadow along the rounded top lifts the glass off the list it covers.
  const auto top = BorderRadius::vertical({.top = Radius::circular(20)});
  return DecoratedBox::create(
      {.decoration = BoxDecoration{.borderRadius = top,
                                   .boxShadow = {BoxShadow{.color = Color(0x33000000), .offset = {0, -2},
                                                           .blurRadius = 12}}},
       .child = ClipRRect::create(
      {.borderRadius = top,
       .child = BackdropFilter::create(
           {.sigmaX = 10, .sigmaY = 10,
            .child = ColoredBox::create(
                {.color = Color(0xB3E8EEF6),
                 .child = ListView::create(
                     {.controller = std::move(scroll),
                      .itemCount = 21,
                      .itemBuilder = [](BuildContext&, int index) -> WidgetPtr {
                        if (index == 0) {
                          return Center::create({.child = Padding::create(
                              {.padding = EdgeInsets::all(10),
                               .child = SizedBox::create(
                                   {.width = 36, .height = 4,
                                    .child = DecoratedBox::create(
                                        {.decoration = BoxDecoration{.color = Color(0xFF9CA3AF),
                                                                     .borderRadius = BorderRadius::circular(2)}})})})});
                        }
                        return locationRow(100 + index, Color(0x00000000));
                      }})})})})});
}

// `sheet` (optional) drives the draggable sheet (the benchmark moves it every frame).
inline WidgetPtr page(std::shared_ptr<DraggableScrollableController> sheet = nullptr) {
  return ColoredBox::create(
      {.color = kPage,
       .child = Stack::create(
           {.fit = StackFit::expand,
            .children = {
                Column::create({.crossAxisAlignment = CrossAxisAlignment::stretch,
                                .children = {
                                    Container::create({.padding = EdgeInsets::fromLTRB(16, 20, 16, 12),
                                                       .color = kInk,
                                                       .child = Semantics::create(
                                                           {.label = "Change location", .header = true,
                                                            .child = label("Change location", 20, Color(0xFFFFFFFF))})}),
                                    Padding::create({.padding = EdgeInsets::all(12), .child = searchBox()}),
                                    Expanded::create({.child = ListView::create(
                                                          {.itemCount = 30,
                                                           .itemBuilder = [](BuildContext&, int index) -> WidgetPtr {
                                                             return locationRow(index, Color(0xFFFFFFFF));
                                                           }})}),
                                }}),
                DraggableScrollableSheet::create({.initialChildSize = 0.4,
                                                  .minChildSize = 0.2,
                                                  .maxChildSize = 0.9,
                                                  .snap = true,
                                                  .controller = std::move(sheet),
                                                  .builder = [](BuildContext&, std::shared_ptr<ScrollController> scroll) {
                                                    return sheetContent(std::move(scroll));
                                                  }}),
            }})});
}

// The dialog's card: a title, a line of text and two actions.
inline WidgetPtr dialogCard(std::function<void()> onCancel, std::function<void()> onConfirm) {
  const auto action = [](std::string text, Color color, std::function<void()> onTap) {
    return Semantics::create({.label = text, .button = true, .onTap = std::move(onTap),
                              .child = Padding::create({.padding = EdgeInsets::all(10),
                                                        .child = label(std::move(text), 15, color)})});
  };
  return Center::create(
      {.child = Container::create(
           {.padding = EdgeInsets::all(20),
            .decoration = BoxDecoration{.color = Color(0xFFFFFFFF),
                                        .borderRadius = BorderRadius::circular(20),
                                        .boxShadow = {BoxShadow{.color = Color(0x40000000), .offset = {0, 6},
                                                                .blurRadius = 18}}},
            .width = 300,
            .child = Column::create(
                {.mainAxisSize = MainAxisSize::min,
                 .crossAxisAlignment = CrossAxisAlignment::start,
                 .children = {
                     label("Disconnect?", 20),
                     SizedBox::create({.height = 12}),
                     label("Your traffic will leave the tunnel.", 14, kMuted),
                     SizedBox::create({.height = 16}),
                     Row::create({.mainAxisAlignment = MainAxisAlignment::end,
                                  .children = {action("Cancel", kMuted, std::move(onCancel)),
                                               action("Disconnect", Color(0xFFD32F2F), std::move(onConfirm))}}),
                 }})})});
}

// The bottom sheet's contents: a title and a few protocol choices.
inline WidgetPtr sheetChoices() {
  WidgetList rows = {Padding::create({.padding = EdgeInsets::fromLTRB(16, 20, 16, 8), .child = label("Protocol", 18)})};
  for (int i = 0; i < 4; ++i) rows.push_back(locationRow(200 + i, Color(0xFFFFFFFF)));
  return Column::create({.mainAxisSize = MainAxisSize::min, .crossAxisAlignment = CrossAxisAlignment::stretch,
                         .children = std::move(rows)});
}

}  // namespace korvel::toolkit::ui::gallery
