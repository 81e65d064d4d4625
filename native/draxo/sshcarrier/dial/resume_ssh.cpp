#include "native/draxo/sshcarrier/dial/resume_ssh.h"

#include <utility>

#include "lib/ssh/client.h"
#include "native/draxo/core/resume/resume_hello.h"
#include "native/draxo/core/resume/resume_record.h"
#include "native/draxo/sshcarrier/conn/ssh_carrier.h"
#include "native/draxo/sshcarrier/conn/ssh_subsystem.h"
#include "native/draxo/sshcarrier/dial/ssh_address_race.h"
#include "native/draxo/sshcarrier/dial/ssh_dial.h"
#include "native/draxo/sshcarrier/dial/ssh_offer.h"

namespace korvel::core::draxo {
namespace {

using runtime::CancelToken;
using runtime::Error;
using runtime::Result;
using ConnResult = Result<std::shared_ptr<runtime::Conn>>;

// Gives the group's gate back on every way out of a dial.
struct GateHold {
  runtime::Chan<char> gate;
  ~GateHold() { (void)gate.tryRecv(); }
};

asio::awaitable<ConnResult> dialThroughGroup(std::shared_ptr<resumeSSHGroup> group, CancelToken token,
                                             Limits selection) {
  auto dialing = group->dial(std::move(token), std::move(selection));
  co_return co_await std::move(dialing);
}

}  // namespace

std::shared_ptr<sharedClient> resumeSSHGroup::current() const {
  std::lock_guard lock(mu);
  if (shared && shared->closed()) return nullptr;
  return shared;
}

asio::awaitable<Result<std::shared_ptr<sharedClient>>> resumeSSHGroup::connect(CancelToken token) {
  const SSHDialFunc dialFunc = sshCarrierDial(rt, cfg);
  auto racing = dialSSHAddresses(rt, token, dialFunc, cfg.Address, cfg.AlternateAddress, cfg.AddressResult,
                                 std::nullopt);
  SSHAddressDial dialed = co_await std::move(racing);
  if (dialed.err) co_return dialed.err;
  std::shared_ptr<runtime::Conn> raw = dialed.conn;

  auto closer = token.onDone([raw] { raw->close(); });
  raw->setDeadline(rt.now() + resumeDialBudget);
  ssh::ClientSettings settings;
  settings.user = cfg.User;
  settings.signer = cfg.Signer;
  settings.pinnedHostKey = cfg.HostKey;
  settings.algorithms = sshOfferedAlgorithms(cfg.HostKeyAlgorithms);
  auto handshaking = ssh::Client::dial(rt, raw, std::move(settings));
  ssh::DialResult client = co_await std::move(handshaking);
  if (client.error) {
    closer.release();
    raw->close();
    co_return client.error;
  }
  auto made = std::make_shared<sharedClient>(client.client, raw);
  {
    std::lock_guard lock(mu);
    shared = made;
  }
  raw->setDeadline(time::MonoTime{});
  if (!closer.release()) {
    made->close();
    co_return token.err();
  }
  co_return made;
}

asio::awaitable<ConnResult> resumeSSHGroup::dial(CancelToken token, Limits selection) {
  auto budget = token.withTimeout(rt, resumeDialBudget);
  struct CancelOnExit {
    runtime::CancelFunc cancel;
    ~CancelOnExit() { cancel(); }
  } budgetGuard{budget.cancel};
  const CancelToken& bounded = budget.token;

  auto entering = gate.send('x', bounded);
  if (Error ended = co_await std::move(entering)) co_return ended;
  GateHold held{gate};

  std::shared_ptr<sharedClient> client = current();
  if (!client) {
    auto connecting = connect(bounded);
    Result<std::shared_ptr<sharedClient>> connected = co_await std::move(connecting);
    if (!connected) co_return connected.error();
    client = std::move(*connected);
  }

  // From here on the end of the budget ends the whole shared connection.
  auto closer = bounded.onDone([client] { client->close(); });
  auto opening = openSubsystem(rt, client->client(), bounded);
  Result<std::shared_ptr<ssh::Channel>> channel = co_await std::move(opening);
  if (!channel) {
    closer.release();
    client->close();
    co_return channel.error();
  }
  client->hold();
  auto carrier = std::make_shared<sshCarrier>(rt, std::move(*channel), client);

  auto exchanging = resumeExchange(*carrier, std::move(selection));
  Error refused = co_await std::move(exchanging);
  if (refused) {
    closer.release();
    client->close();
    co_return refused;
  }
  if (!closer.release()) {
    client->close();
    co_return bounded.err();
  }
  std::shared_ptr<runtime::Conn> resumed = carrier;
  co_return resumed;
}

ResumeDial resumeDialOf(std::shared_ptr<resumeSSHGroup> group) {
  return [group](CancelToken token, Limits selection) {
    return dialThroughGroup(group, std::move(token), std::move(selection));
  };
}

}  // namespace korvel::core::draxo
