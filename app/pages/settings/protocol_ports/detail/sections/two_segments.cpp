/*
 * Draws a two-part selector whose marked side comes from the props alone. A tap reports the
 * segment's index through onTap but does not move the mark; that takes a new build with another
 * `selected`. Each segment is built as a plain face first and then wrapped according to whether
 * there is an action and a key.
 */
#include "app/pages/settings/protocol_ports/detail/sections/two_segments.h"

#include <utility>

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr TwoSegments::build(ui::BuildContext&) const {
  const ui::Color accent = portToneColor(PortTone::accent);
  ui::WidgetList segments;
  // The bound matches the two-element arrays for labels and keys, so the indexing below stays
  // within range.
  for (int i = 0; i < 2; ++i) {
    // An empty optional equals no int, so without a selection both comparisons are false and
    // neither side is marked. A value other than 0 or 1 has the same effect.
    const bool on = props.selected == i;
    ui::WidgetPtr face = ui::Container::create({
        .alignment = ui::AlignmentGeometry(ui::Alignment::center),
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 10})),
        .decoration = ui::BoxDecoration{.color = on ? accent.withOpacity(0.22) : ui::Color(0x00000000),
                                        .border = on ? std::optional<ui::Border>(ui::Border::all({.color = accent, .width = 1}))
                                                     : std::nullopt,
                                        .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
        .child = ui::Text::create({.data = props.labels[static_cast<std::size_t>(i)],
                                   .style = portTextStyle(13, on ? ui::FontWeight::w700 : ui::FontWeight::w500,
                                                          on ? ui::Color(0xFFFFFFFF) : ui::Color(0xFF8A97B3)),
                                   .textAlign = ui::TextAlign::center}),
    });
    const std::string& name = props.segmentKeys[static_cast<std::size_t>(i)];
    // Names left out of the props are empty strings. Making keys from them would give both
    // segments the same key, so an empty name becomes a null key.
    ui::KeyRef segmentKey = name.empty() ? ui::KeyRef() : ui::ValueKey<std::string>::make(name);
    // The key sits on the outermost widget of the face: on the detector if there is an action,
    // otherwise on a KeyedSubtree. With neither action nor key the face stays unwrapped.
    if (props.onTap) {
      // The handler copies the callback and the index, so it does not depend on this widget's
      // props. It also fires for the segment already selected; ignoring that is up to the
      // receiver, as draxoModeTap does.
      face = ui::GestureDetector::create({.key = std::move(segmentKey),
                                          .onTap = [tap = props.onTap, i] { tap(i); },
                                          .behavior = ui::HitTestBehavior::opaque,
                                          .child = std::move(face)});
    } else if (segmentKey) {
      face = ui::KeyedSubtree::create({.key = std::move(segmentKey), .child = std::move(face)});
    }
    // Expanded splits the row evenly, so both segments are equally wide whatever the length of
    // their labels.
    segments.push_back(ui::Expanded::create({.child = std::move(face)}));
  }
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(3)),
      .decoration = ui::BoxDecoration{.color = ui::Color(0x14FFFFFF),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
      .child = ui::Row::create({.children = std::move(segments)}),
  });
}

}  // namespace korvel::app
