#pragma once

// RireConnectPageState: what the outside-client link page knows and shows: the services it
// may link, the one selected, its link, the running rotation and unlink, the paywall, the
// QR panel and the feedback banner; and the operations the page's folders define: loading in
// load/, the link actions in actions/, the cards in view/.
//
// Every operation that waits holds the page weakly and, after each wait, goes on only while
// the page is mounted, its own identity still holds (the load's generation) and the account
// revision it started under is still the current one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/pages/rire_connect/rire_connect_page.h"
#include "app/services/client_link/rire_sub_link.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

class RireConnectPageState final : public toolkit::ui::State<RireConnectPage> {
 public:
  using Self = std::shared_ptr<RireConnectPageState>;

  // ---- what the page shows
  // The services the page may link: neither outside servers nor automatic pair entries (all
  // of them when that leaves none), in the backend's order.
  ActiveServiceList _candidateServices;
  std::optional<std::string> _selectedServiceId;
  std::optional<RireSubLink> _link;
  // The services or a link are being loaded.
  bool _loading = true;
  bool _rotating = false;
  std::optional<std::int64_t> _removingDeviceId;
  // The free-plan paywall replaces the link.
  bool _free = false;
  bool _qrOpen = false;
  // The feedback banner's message, and whether it tells of an error.
  std::optional<std::string> _status;
  bool _statusIsError = false;
  // Raised by every load; only the newest one publishes.
  int _generation = 0;

  // ---- basics
  const RireConnectPageProps& props() const { return widget().props; }
  Self self();
  // The page when it is still mounted.
  static Self mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak);
  // An action for a control: runs `member` while the page is mounted.
  std::function<void()> action(std::function<void(RireConnectPageState&)> member);
  // The translated text of `key` in the page's language.
  std::string text(const std::string& key, const toolkit::l10n::Args& args = {}) const;
  // The UI language code.
  std::string languageCode() const;

  // ---- loading (load/)
  void _loadInitial();
  // The same; `redraw` false where a build follows anyway (a new configuration).
  void _startInitialLoad(bool redraw);
  static toolkit::async::Task<> _loadInitialTask(std::weak_ptr<toolkit::ui::StateBase> weak, int generation,
                                                 int revision);
  static toolkit::async::Task<ActiveServiceList> _fetchServices(int revision);
  static toolkit::async::Task<> _loadServiceLink(std::weak_ptr<toolkit::ui::StateBase> weak, std::string serviceId,
                                                 int generation, int revision);
  void _selectService(const std::string& serviceId);
  // The candidate whose id is _selectedServiceId; null without one.
  ActiveServicePtr _selectedService() const;
  void _onAccountChanged();
  void _onPolicyChanged();
  // Sets the banner (in one rebuild) while the page is mounted.
  void _showStatus(std::string message, bool isError = false);

  // ---- actions (actions/)
  void _rotateLink(const RireSubLink& link);
  void _removeDevice(const RireSubLink& link, const RireHwidDevice& device);
  void _copyRireLink(const RireSubLink& link);
  void _importToRire(const RireSubLink& link);
  void _openUpgradeCheckout(bool multiRoute);
  void _toggleQr();

  // ---- the toolkit's hooks
  void initState() override;
  void didUpdateWidget(const RireConnectPage& oldWidget) override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

 private:
  toolkit::async::ListenerHandle _x2Listener;
  toolkit::async::ListenerHandle _policyListener;
  toolkit::async::ListenerHandle _accountListener;
};

}  // namespace korvel::app
