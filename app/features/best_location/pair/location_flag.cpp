/*
 * Chooses between a country flag, a globe dot and an empty box from the form of the code alone.
 * All three get the same size, so the text beside them stays aligned whichever is drawn.
 */
#include "app/features/best_location/pair/location_flag.h"

#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/ascii_class.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The globe ("public") glyph of the icon font.
const ui::IconData kGlobeIcon{0xe80b};

}  // namespace

bool LocationFlag::showsFlag() const {
  const std::optional<std::string>& code = props.code;
  // The length is tested before the characters are indexed. "de" and "DE" pass; an empty code,
  // "D1" and "DEU" do not. Only the form counts, so "ZZ" passes as well.
  return code && code->size() == 2 && text::isAsciiLetter((*code)[0]) && text::isAsciiLetter((*code)[1]);
}

ui::WidgetPtr LocationFlag::build(ui::BuildContext&) const {
  const double size = props.size;
  // showsFlag() is true only when a code is set, which the dereference for the place name relies
  // on.
  if (showsFlag()) return ServicePlaceFlag::create({.countryCode = props.code, .placeName = *props.code, .size = size});
  if (!props.globe) return ui::SizedBox::create({.width = size, .height = size});
  return ui::Container::create({
      .alignment = ui::AlignmentGeometry(ui::Alignment::center),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                      .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::muted.withOpacity(0.4),
                                                                               .width = 1}),
                                      .shape = ui::BoxShape::circle},
      .width = size,
      .height = size,
      .child = ui::Icon::create({.icon = kGlobeIcon, .size = size * 0.7, .color = KorvelPalette::caption}),
  });
}

}  // namespace korvel::app
