#pragma once

// SpeedLimitEditor: the form of one speed limit of a share: a mode selector (segments keyed
// P "-mode-" and the mode's name) and, in mode limit, a download and an upload field in
// Mbit/s (P "-download", P "-upload"). It checks the input, turns it into kbit/s and hands
// it to the save operation of the page that embeds it; the answer's error text (P "-error")
// or "speed_limit_saved" (P "-saved") shows above the save button (P "-save").
//
//   SpeedLimitEditor::create({.initial = limits.guest,
//                             .modes = {SpeedLimitMode::unlimited, SpeedLimitMode::limit},
//                             .save = [share](SpeedLimit l) { return saveGuestLimit(share, l); },
//                             .keyPrefix = "speed-limit-guest"})
//
// The speed limit texts (speed_limit_texts.h) come with it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/speed_limit.h"
#include "app/widgets/speed_limit/speed_limit_texts.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct SpeedLimitEditorProps {
  toolkit::ui::KeyRef key;
  SpeedLimit initial;
  // The modes offered, in display order; never empty.
  std::vector<SpeedLimitMode> modes;
  // The label of the inherit segment; none: "speed_limit_mode_inherit_guest".
  std::optional<std::string> inheritLabel;
  // Saves the limit; answers an error text to show, or none on success.
  std::function<toolkit::async::Future<std::optional<std::string>>(SpeedLimit)> save;
  // P of the control keys ("speed-limit-guest", "speed-limit-device").
  std::string keyPrefix;
};

class SpeedLimitEditor final
    : public toolkit::ui::PropsWidget<SpeedLimitEditor, toolkit::ui::StatefulWidget, SpeedLimitEditorProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
