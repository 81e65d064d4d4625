#pragma once

// The preset dialog of the relay routing rules page: the user picks one of the general
// built-in split presets ("streaming" first, chosen at the start) and one destination for all
// of its targets: direct, or one of the offered exit services. It only collects the choice;
// the page applies the preset.
//
//   std::optional<PresetApplyResult> r = co_await showPresetDialog(context, {
//       .destinations = exits, .labelOf = [&](const ActiveService& s) { return label(s); }});
//   if (r) apply(r->presetId, r->destinationServiceId);

#include <functional>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct PresetApplyResult {
  std::string presetId;
  // None for direct.
  std::optional<std::string> destinationServiceId;

  friend bool operator==(const PresetApplyResult&, const PresetApplyResult&) = default;
};

struct PresetDialogProps {
  toolkit::ui::KeyRef key;
  // The services offered as exits, in order.
  ActiveServiceList destinations;
  // The label shown for a service.
  std::function<std::string(const ActiveService&)> labelOf;
};

class PresetDialog final
    : public toolkit::ui::PropsWidget<PresetDialog, toolkit::ui::StatefulWidget, PresetDialogProps> {
 public:
  static constexpr const char* kInitialPresetId = "streaming";
  static constexpr const char* kApplyKey = "split-tunnel-preset-apply";
  static constexpr const char* kCancelKey = "split-tunnel-preset-cancel";
  // Followed by a preset id.
  static constexpr const char* kPresetPrefix = "split-tunnel-preset-";
  // Followed by "direct" or a service id.
  static constexpr const char* kDestinationPrefix = "split-tunnel-preset-destination-";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Shows the dialog modally; none when cancelled or dismissed.
toolkit::async::Future<std::optional<PresetApplyResult>> showPresetDialog(toolkit::ui::BuildContext& context,
                                                                          PresetDialogProps props);

}  // namespace korvel::app
