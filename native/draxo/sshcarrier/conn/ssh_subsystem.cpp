#include "native/draxo/sshcarrier/conn/ssh_subsystem.h"

#include "lib/runtime/chan.h"
#include "native/draxo/sshcarrier/conn/ssh_errors.h"

namespace korvel::core::draxo {
namespace {

// Reads the node's channel requests until the channel ends. The SSH client has already
// refused each that wanted a reply; reading keeps the queue from holding them.
asio::awaitable<void> drainRequests(runtime::Chan<ssh::ChannelRequest> requests) {
  for (;;) {
    auto request = co_await requests.recv();
    if (!request) co_return;
  }
}

}  // namespace

asio::awaitable<runtime::Result<std::shared_ptr<ssh::Channel>>> openSubsystem(runtime::Runtime& rt,
                                                                              std::shared_ptr<ssh::Client> client,
                                                                              runtime::CancelToken token) {
  auto opened = co_await client->openSession(token);
  if (!opened) co_return opened.error();
  std::shared_ptr<ssh::Channel> channel = std::move(*opened);
  rt.spawn(drainRequests(channel->requests()));
  std::string name = kDraxoSubsystem;
  auto requested = channel->requestSubsystem(std::move(name), token);
  runtime::Error err = co_await std::move(requested);
  if (err) {
    channel->close();
    co_return runtime::Error::wrapping(err, kSSHSubsystemUnavailableText);
  }
  co_return channel;
}

}  // namespace korvel::core::draxo
