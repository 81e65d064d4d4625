#include <gtest/gtest.h>

#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/surfaces/app_bar.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/material/tests/material_test_support.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"

namespace korvel::toolkit::ui {
namespace {

using material_testing::makeTester;

WidgetPtr label(const std::string& text) { return Text::create({.data = text}); }
WidgetPtr gap(double h) { return SizedBox::create({.height = h}); }
void nothing() {}
void nothingBool(bool) {}

WidgetPtr gallery(const ThemeData& theme) {
  const WidgetPtr buttons = Wrap::create({.spacing = 8, .runSpacing = 8, .children = {
      FilledButton::create({.onPressed = nothing, .child = label("Filled")}),
      ElevatedButton::create({.onPressed = nothing, .child = label("Elevated")}),
      OutlinedButton::create({.onPressed = nothing, .child = label("Outlined")}),
      TextButton::create({.onPressed = nothing, .child = label("Text")}),
      FilledButton::create({.onPressed = nullptr, .child = label("Disabled")}),
      IconButton::create({.icon = Icons::refresh, .onPressed = nothing}),
      Badge::create({.label = "3", .child = IconButton::create({.icon = Icons::settings, .onPressed = nothing})}),
  }});
  const WidgetPtr toggles = Row::create({.children = {
      Switch::create({.value = true, .onChanged = nothingBool}),
      SizedBox::create({.width = 8}),
      Switch::create({.value = false, .onChanged = nothingBool}),
      SizedBox::create({.width = 8}),
      Checkbox::create({.value = true, .onChanged = nothingBool}),
      Checkbox::create({.value = false, .onChanged = nothingBool}),
      SizedBox::create({.width = 8}),
      ChoiceChip::create({.label = label("UDP"), .selected = true, .onSelected = nothingBool}),
      SizedBox::create({.width = 8}),
      ChoiceChip::create({.label = label("TCP"), .onSelected = nothingBool}),
  }});
  const WidgetPtr progress = Row::create({.children = {
      CircularProgressIndicator::create({.value = 0.7}),
      SizedBox::create({.width = 16}),
      CircularProgressIndicator::create({}),
      SizedBox::create({.width = 16}),
      Expanded::create({.child = LinearProgressIndicator::create({.value = 0.4})}),
  }});
  const WidgetPtr body = Padding::create({.padding = EdgeInsets::symmetric({.horizontal = 16, .vertical = 8}),
      .child = Column::create({.crossAxisAlignment = CrossAxisAlignment::stretch, .children = {
          buttons, gap(12), toggles, gap(8),
          CheckboxListTile::create({.title = label("Kill switch"), .subtitle = label("Block traffic without VPN"),
                                    .value = true, .onChanged = nothingBool}),
          Divider::create({}),
          SegmentedSelector::create({.segments = {{.label = "All"}, {.label = "Favourites"}, {.label = "Off",
                                                                                              .enabled = false}},
                                     .selectedIndex = 1, .onChanged = [](int) {}}),
          gap(12), progress, gap(12),
          Center::create({.child = GradientPillButton::create({.gradient = {Color(0xFF3DDC84), Color(0xFF1E88E5)},
                                                               .onPressed = nothing, .height = 48,
                                                               .child = label("CONNECT")})}),
          gap(8),
          Card::create({.child = Padding::create({.padding = EdgeInsets::all(16),
                                                  .child = label("A card on the surface")})}),
          AlertDialog::create({.title = label("Disconnect?"),
                               .content = label("The tunnel closes and traffic goes direct."),
                               .actions = {TextButton::create({.onPressed = nothing, .child = label("Cancel")}),
                                           FilledButton::create({.onPressed = nothing, .style = {.backgroundColor = Colors::redAccent},
                                                                 .child = label("Disconnect")})}}),
      }}),
  });
  return Theme::create({.data = theme, .child = ColoredBox::create({.color = theme.colorScheme.background,
      .child = Column::create({.crossAxisAlignment = CrossAxisAlignment::stretch, .children = {
          AppBar::create({.leading = IconButton::create({.icon = Icons::arrowBack, .onPressed = nothing}),
                          .title = label("Controls"),
                          .actions = {IconButton::create({.icon = Icons::search, .onPressed = nothing}),
                                      IconButton::create({.icon = Icons::moreVert, .onPressed = nothing})}}),
          Expanded::create({.child = body}),
      }})})});
}

TEST(MaterialGalleryTest, RendersTheControlsInLightAndDark) {
  for (Brightness b : {Brightness::light, Brightness::dark}) {
    auto tester = makeTester();
    tester->pumpWidget(gallery(ThemeData::fromSeed(Color(0xFF3DDC84), b)));
    tester->pump();
    const auto path = tester->screenshot(b == Brightness::light ? "material_gallery_light" : "material_gallery_dark");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(find::text("Disconnect?").count(), 1u);
  }
}

}  // namespace
}  // namespace korvel::toolkit::ui
