#pragma once

// The sections of the location split page's body, each built from the page state; the view
// (location_split_view.cpp) puts them in order. A section that is not shown gives null.

#include <functional>
#include <optional>
#include <string>

#include "app/pages/settings/location_split/state/location_split_state.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::location_split_view {

// The look shared by the page's cards.
toolkit::ui::WidgetPtr card(toolkit::ui::WidgetPtr child, std::optional<toolkit::ui::Color> border = std::nullopt,
                            toolkit::ui::KeyRef key = nullptr);
toolkit::ui::WidgetPtr heading(const std::string& text, double size = 16);
toolkit::ui::WidgetPtr note(const std::string& text, toolkit::ui::Color color);

// A destination field over the page's rows for the value: disabled while saving, shown as not
// chosen when empty, highlighted after a save found unchosen choices, with the gear of a
// service opening its settings (not for the service whose settings opened the page).
toolkit::ui::WidgetPtr destinationField(LocationSplitPageState& page, const std::string& value,
                                        std::function<void(const std::string&)> onChanged,
                                        toolkit::ui::KeyRef key = nullptr, bool allowBlock = false);

// 1 and 2: the title with the intro, and the entry card.
toolkit::ui::WidgetPtr titleSection(LocationSplitPageState& page);
toolkit::ui::WidgetPtr entrySection(LocationSplitPageState& page);
// 3 and 4: the missing-exit banner and the banner of exits that are down.
toolkit::ui::WidgetPtr missingExitSection(LocationSplitPageState& page);
toolkit::ui::WidgetPtr downExitsSection(LocationSplitPageState& page);
// 5 and 6: the domestic-direct card and the per-device switch.
toolkit::ui::WidgetPtr ruDirectSection(LocationSplitPageState& page);
toolkit::ui::WidgetPtr perDeviceSection(LocationSplitPageState& page);
// 7 and 8: the rules heading with its note, and the box shown with one reachable destination.
toolkit::ui::WidgetPtr rulesHeadingSection(LocationSplitPageState& page);
toolkit::ui::WidgetPtr oneVpnSection(LocationSplitPageState& page);
// 10: the empty state (no rules, no program presets).
toolkit::ui::WidgetPtr emptySection(LocationSplitPageState& page);
// 11: one card per rule.
toolkit::ui::WidgetPtr ruleCard(LocationSplitPageState& page, std::size_t index);
// 12 and 13: the buttons that add rules, presets and programs (and open the blocked sites);
// the one-click preset chips while there are fewer than three rules.
toolkit::ui::WidgetPtr addButtonsSection(LocationSplitPageState& page);
toolkit::ui::WidgetPtr quickPresetsSection(LocationSplitPageState& page);
// 14: the library of custom presets.
toolkit::ui::WidgetPtr customLibrarySection(LocationSplitPageState& page);
// 15 and 16: other traffic, and the closing notes.
toolkit::ui::WidgetPtr othersSection(LocationSplitPageState& page);
toolkit::ui::WidgetPtr notesSection(LocationSplitPageState& page);

}  // namespace korvel::app::location_split_view
