#pragma once

// The small helpers every announcement and inbox test uses, for `using namespace
// announcement_testing`: the names of the widget toolkit and its finders, virtual time's
// literals, a widget's key by its name, and a time written in ISO 8601 as the notices and the
// reminder log keep it.
//
//   screen.tester().tap(find::byKey(key(kNoticeSheetItemActionKey)));
//   showChangeIpNotice(*home, at("2026-03-05T12:00:00Z"), ...);

#include <chrono>
#include <string>

#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app::announcement_testing {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
inline time::MicroTime at(const char* iso) { return *time::parseIso8601(iso); }
inline time::WallTime wallAt(const char* iso) { return *time::toWallTime(at(iso)); }

}  // namespace korvel::app::announcement_testing
