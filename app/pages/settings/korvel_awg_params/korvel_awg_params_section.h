#pragma once

// KorvelAWGParamsSection: the editor of one service's obfuscation parameters (junk packet
// count and sizes, header prefix sizes, header magic values), usable inside any list. It
// loads the server's values, offers three presets and eleven number fields, checks the form
// with validateKorvelAWGParams before anything is sent, saves through the backend and then
// polls the backend (confirmPolls times, pollPause apart, on the app's clock) until the server
// reports the values applied; only then does it reconnect a running tunnel of the service
// (MyVPN::reconnectIfActive), without waiting for it. Nothing is applied locally. Results that
// arrive after the section left the screen are dropped.
//
//   KorvelAWGParamsSection::create({.serviceId = service.id})          // the backend's calls
//   KorvelAWGParamsSection::create({.serviceId = id, .load = myLoad, .save = mySave})
//
// Keys: "korvel-awg-params-section", "korvel-awg-help-button", "korvel-awg-loading",
// "korvel-awg-retry", "korvel-awg-preset-<preset>", "korvel-awg-field-<field>",
// "korvel-awg-apply-status", "korvel-awg-applying" / "korvel-awg-applied",
// "korvel-awg-validation-error", "korvel-awg-save-error", "korvel-awg-save-button",
// "korvel-awg-help-close".

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/models/korvel_awg_params.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// Reads a service's parameters; the default is getKorvelAWGParams.
using KorvelAWGParamsLoad = std::function<toolkit::async::Task<DataOrFailure<KorvelAWGParams>>(std::string serviceId)>;
// Sends new parameters of a service; the default is updateKorvelAWGParams.
using KorvelAWGParamsSave =
    std::function<toolkit::async::Task<DataOrFailure<KorvelAWGParams>>(std::string serviceId, KorvelAWGParams params)>;

struct KorvelAWGParamsSectionProps {
  toolkit::ui::KeyRef key;
  std::string serviceId;
  // Unset: the backend's calls.
  KorvelAWGParamsLoad load;
  KorvelAWGParamsSave save;
  // How often the backend is asked whether the server applied a change, and the pause after
  // every ask but the last.
  int confirmPolls = 60;
  std::chrono::milliseconds pollPause = std::chrono::seconds(3);
};

class KorvelAWGParamsSection final
    : public toolkit::ui::PropsWidget<KorvelAWGParamsSection, toolkit::ui::StatefulWidget,
                                      KorvelAWGParamsSectionProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
