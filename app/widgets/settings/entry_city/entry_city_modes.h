#pragma once

// The rules of the entry-city picker that need no screen: the fixed modes, a mode read from
// outside, the cities a service is known to have had, which chips may be chosen, the time
// left on a cooldown and its countdown text.
//
//   entryCityModes()                          // {"auto", "mow", "led", "ovb"}
//   entryCityModeOf(" LED ") == "led";  entryCityModeOf("kaz") == std::nullopt
//   rememberAssignedCity(assigned, " Mow ")   // adds "mow"; "auto" and "" are ignored
//   entryCityCooldownClock(95) == "1:35"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/service_entry_cities.h"
#include "lib/time/clock.h"

namespace korvel::app {

// The modes in the order the chips show them; each is a wire value and a city code.
const std::vector<std::string>& entryCityModes();

// The text trimmed and in lower case when it is one of the modes; otherwise none.
std::optional<std::string> entryCityModeOf(std::string_view text);

// Adds the code (trimmed, lower case) when it names a city ("mow", "led", "ovb").
void rememberAssignedCity(std::set<std::string>& assigned, std::string_view code);

// Whether the chip of the code (trimmed, lower case) may be chosen: "auto", the selected
// mode and the assigned cities always; otherwise what the loaded state says, and without
// one every city.
bool entryCityChoosable(std::string_view code, std::string_view selectedMode, const std::set<std::string>& assigned,
                        const ServiceEntryCitiesState* loaded);

// Whole seconds left of a cooldown that ends at `end` with `countdown` ticks left: 0 without
// an end, with no ticks left or once the end has passed; else the smaller of the ticks and the
// seconds to the end, a started second counting in full.
std::int64_t entryCityCooldownLeft(std::optional<time::MonoTime> end, std::int64_t countdown, time::MonoTime now);

// Minutes, a colon and the seconds in two digits: 95 -> "1:35", 600 -> "10:00"; 0 and less
// read "0:00".
std::string entryCityCooldownClock(std::int64_t seconds);

}  // namespace korvel::app
