/*
 * Draws a load bar in two steps: ShareLoadBarShape::of works out the geometry from the figures and
 * a width, and build turns it into stacked layers. The width is known only at layout, so the shape
 * is computed inside the layout builder. Layers are added from back to front: tinted track, fill,
 * peak marker.
 */
#include "app/widgets/share/load/share_load_bar.h"

#include <algorithm>
#include <cmath>

#include "app/widgets/share/load/share_load_zone_look.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Worked example for width 200, thickness 10, yellow 60, red 85: the segments are 120, 50 and 30;
// a load of 50 fills 100; a peak of 80 puts the marker at 159.
ShareLoadBarShape ShareLoadBarShape::of(const ShareLoadFigures& load, double width, double thickness) {
  ShareLoadBarShape shape;
  shape.height = thickness + 8;
  const double w = std::max(0.0, width);
  // Thresholds out of order or past 0..100 give no negative segment.
  const double parts[3] = {std::max(0.0, std::round(static_cast<double>(load.yellowPct))),
                           std::max(0.0, std::round(static_cast<double>(load.redPct - load.yellowPct))),
                           std::max(0.0, std::round(static_cast<double>(100 - load.redPct)))};
  // Dividing by the real sum keeps the track full when the parts do not add up to 100: yellow 80
  // with red 50 gives parts 80, 0 and 50, scaled by 130.
  const double sum = parts[0] + parts[1] + parts[2];
  for (int i = 0; i < 3; ++i) shape.segments[i] = sum > 0 ? w * parts[i] / sum : (i == 0 ? w : 0);
  const double now = static_cast<double>(std::clamp<std::int64_t>(load.nowPct, 0, 100)) / 100;
  const double peak = static_cast<double>(std::clamp<std::int64_t>(load.peak24hPct, 0, 100)) / 100;
  // The minimum keeps the round ends whole: a load of 2 on width 200 would be 4 wide and is drawn
  // 10 wide. The width is applied last, so it wins on a bar narrower than its thickness.
  shape.fillWidth = std::min(std::max(now * w, thickness), w);
  // Minus 1 centres the 2-wide marker on the peak. The inner max keeps the upper bound from
  // falling below 0 on a bar narrower than 2.
  if (load.nowPct < load.peak24hPct) shape.peakX = std::clamp(peak * w - 1, 0.0, std::max(0.0, w - 2));
  return shape;
}

ui::WidgetPtr ShareLoadBar::build(ui::BuildContext&) const {
  const ShareLoadFigures load = ShareLoadFigures::of(props.load);
  const double t = props.thickness;
  // The bar runs from left to right in right-to-left languages too.
  return ui::Directionality::create(
      {.textDirection = ui::TextDirection::ltr,
       .child = ui::LayoutBuilder::create({.builder = [load, t](ui::BuildContext&, const ui::BoxConstraints& c) -> ui::WidgetPtr {
         // Under an unbounded constraint there is no width to share out, so 200 is used.
         const double width = std::isfinite(c.maxWidth) ? c.maxWidth : 200;
         const ShareLoadBarShape shape = ShareLoadBarShape::of(load, width, t);
         const ui::BorderRadius round = ui::BorderRadius::circular(t);
         const ui::Color zoneColors[3] = {ShareLoadColors::green, ShareLoadColors::yellow, ShareLoadColors::red};
         ui::WidgetList layers;
         double x = 0;
         for (int i = 0; i < 3; ++i) {
           // An empty segment is skipped without moving x, so the first one drawn still starts at
           // 0 and gets the round left end.
           if (shape.segments[i] <= 0) continue;
           // The track's round ends belong to its outer segments.
           ui::BorderRadius corners = ui::BorderRadius::zero();
           if (x == 0) corners = ui::BorderRadius::horizontal({.left = ui::Radius::circular(t)});
           // The tolerance absorbs rounding in the summed widths. With red at 100 the last part is
           // empty and the yellow segment ends the track; a segment that also starts at 0 is
           // rounded on both sides.
           if (x + shape.segments[i] >= width - 0.001) {
             corners = x == 0 ? round : ui::BorderRadius::horizontal({.right = ui::Radius::circular(t)});
           }
           layers.push_back(ui::Positioned::create(
               {.left = x,
                .top = 4,
                .width = shape.segments[i],
                .height = t,
                .child = ui::Container::create(
                    {.decoration = ui::BoxDecoration{.color = zoneColors[i].withOpacity(0.20), .borderRadius = corners}})}));
           x += shape.segments[i];
         }
         layers.push_back(ui::Positioned::create(
             {.left = 0,
              .top = 4,
              .width = shape.fillWidth,
              .height = t,
              .child = ui::Container::create({.key = ui::ValueKey<std::string>::make(kFillKey),
                                              .decoration = ui::BoxDecoration{.color = shareLoadZoneColor(load.zone()),
                                                                              .borderRadius = round}})}));
         if (shape.peakX) {
           layers.push_back(ui::Positioned::create(
               {.left = *shape.peakX,
                .top = 0,
                .width = 2,
                .height = t + 8,
                .child = ui::Container::create({.key = ui::ValueKey<std::string>::make(kPeakKey),
                                                .color = shareLoadZoneColor(load.zoneOf(load.peak24hPct))})}));
         }
         return ui::SizedBox::create({.width = width, .height = shape.height, .child = ui::Stack::create({.children = std::move(layers)})});
       }})});
}

}  // namespace korvel::app
