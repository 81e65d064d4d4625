/*
 * Runs one SSH handshake on an open connection and opens the first sessions on it, watched for
 * both time and silence. The end of the handshake token, the silence timer and the failure path
 * each close the connection, and what the watchers noted goes to classifySSHError to explain the
 * failure. On success the closer is released before the handshake token is cancelled; the other
 * way round, the cancellation would close a working connection.
 */
#include "native/draxo/sshcarrier/dial/ssh_handshake.h"

#include "lib/runtime/conn_capabilities.h"
#include "lib/ssh/client.h"
#include "native/draxo/sshcarrier/dial/ssh_classify.h"
#include "native/draxo/sshcarrier/conn/ssh_errors.h"
#include "native/draxo/sshcarrier/dial/ssh_heard_conn.h"
#include "native/draxo/sshcarrier/dial/ssh_offer.h"
#include "native/draxo/sshcarrier/dial/ssh_pipelined_auth.h"
#include "native/draxo/sshcarrier/dial/resume_ssh.h"

#include <atomic>
#include <optional>

namespace korvel::core::draxo {
namespace {

using runtime::CancelToken;
using runtime::Error;
using runtime::Result;

// Marks the connection's own port through the first of the two interfaces it offers, then the
// settings' fallback as well if there is one.
void markStalled(runtime::Conn& raw, const SSHConfig& cfg) {
  if (auto* fallback = raw.as<PortFallback>()) {
    fallback->MarkStalled();
  } else if (auto* marker = raw.as<runtime::StallMarker>()) {
    marker->markStalled();
  }
  if (cfg.Fallback) cfg.Fallback->MarkStalled();
}

// What the timers of one attempt share with it.
struct AttemptWatch {
  // Atomic because the timer's callback writes it while the handshake coroutine may be reading it.
  std::atomic<bool> silent{false};
};

}  // namespace

bool connHasFallbackPorts(runtime::Conn& raw, const SSHConfig& cfg) {
  if (cfg.Fallback && cfg.Fallback->HasFallbackPorts()) return true;
  auto* fallback = raw.as<PortFallback>();
  return fallback != nullptr && fallback->HasFallbackPorts();
}

asio::awaitable<Result<std::vector<std::any>>> sshHandshake(runtime::Runtime& rt, CancelToken ctx, CancelToken setup,
                                                            std::shared_ptr<runtime::Conn> raw, SSHConfig cfg,
                                                            AnySessionMaker maker, int channels,
                                                            SSHHandshakeBudgets budgets, SSHMoreFunc more) {
  auto handshake = setup.withTimeout(rt, budgets.budget);
  // Until the handshake is handed over, its end closes the connection at once.
  auto closer = handshake.token.onDone([raw] { raw->close(); });
  auto heard = std::make_shared<heardConn>(raw);
  auto watch = std::make_shared<AttemptWatch>();
  std::optional<runtime::Runtime::WakeId> silenceWake;
  // A silence budget as long as the whole budget would add nothing, as the handshake token ends by
  // then. So 4 s within 8 s sets the timer, and zero does not.
  if (budgets.silent > time::Duration::zero() && budgets.silent < budgets.budget) {
    silenceWake = rt.scheduleAt(rt.now() + budgets.silent, [raw, heard, watch, token = handshake.token] {
      if (heard->heard() || token.isDone()) return;
      // Set before the close: closing can fail the pending read at once, and the error must be
      // classified with the flag already in place.
      watch->silent.store(true);
      raw->close();
    });
  }
  auto state = [&] { return SSHHandshakeState{watch->silent.load(), heard->heard()}; };
  // Errors must be classified before they come here, because cancelling the handshake token below
  // would make classifySSHError take a plain failure for a cancelled attempt.
  auto fail = [&](Error err) {
    if (silenceWake) rt.cancelWake(*silenceWake);
    // A refused device key says nothing against the path: only path failures move the
    // dialler to another port.
    if (!ctx.isDone() && !isSSHAuthRefusal(err)) markStalled(*raw, cfg);
    raw->close();
    closer.release();
    handshake.cancel();
    return err;
  };

  raw->setDeadline(rt.now() + budgets.budget);
  ssh::ClientSettings settings;
  settings.user = cfg.User;
  settings.signer = cfg.Signer;
  settings.pinnedHostKey = cfg.HostKey;
  settings.algorithms = sshOfferedAlgorithms(cfg.HostKeyAlgorithms);
  settings.pipelinedAuth = cfg.PipelinedAuth && !PipelinedAuthRefused();
  // Copied out because the settings are moved into the dial, and the failure branch still needs
  // the answer.
  const bool pipelined = settings.pipelinedAuth;
  auto dialing = ssh::Client::dial(rt, heard, std::move(settings));
  ssh::DialResult dialed = co_await std::move(dialing);
  if (dialed.error) {
    Error classified = classifySSHError(dialed.error, state(), handshake.token);
    // Time-outs and cancellations say nothing about pipelining. Other failures, a refused key
    // included, turn it off for later handshakes in the whole process.
    if (pipelined && !handshake.token.isDone() && !classified.isTimeout() &&
        !runtime::is(classified, runtime::ErrorKind::cancelled)) {
      detail::setPipelinedAuthRefused();
    }
    co_return fail(classified);
  }

  auto shared = std::make_shared<sharedClient>(dialed.client, raw);
  // Done before the first session opens, so that the late sessions, which use the same maker,
  // share the group too.
  if (maker.withResume) {
    // Sessions that resume re-dial through one group per connection.
    auto group = std::make_shared<resumeSSHGroup>(rt, cfg, shared);
    maker = maker.withResume(std::move(group));
  }
  std::vector<std::any> sessions;
  // With `more` and three channels, one session opens here and two are left to the task spawned at
  // the end.
  const int now = more ? 1 : channels;
  for (int i = 0; i < now; ++i) {
    auto opening = openSession(rt, ctx, shared, maker, i > 0);
    Result<std::any> session = co_await std::move(opening);
    if (!session) {
      // Keeps what is already open and stops trying. If the third of four fails, two sessions are
      // returned and the fourth is not attempted.
      if (i > 0) break;
      Error classified = classifySSHError(session.error(), state(), handshake.token);
      shared->close();
      co_return fail(classified);
    }
    sessions.push_back(std::move(*session));
  }
  // The sessions outlive the handshake, so its deadline must not stay on the connection.
  raw->setDeadline(time::MonoTime{});

  // The release decides between success and the token's end. If it fails, the closer has already
  // claimed the connection, so the new sessions cannot be handed out.
  if (!closer.release()) {
    // The handshake ran out (or was cancelled) while the sessions were being opened.
    for (auto& session : sessions) maker.close(session);
    shared->close();
    Error end = handshake.token.err();
    const Error& silence = silenceError(heard->heard());
    // With no error on the token yet, the attempt is treated as having run out of time.
    if (!end) {
      end = Error::join({Error::make(runtime::ErrorKind::deadlineExceeded), silence});
    } else if (runtime::is(end, runtime::ErrorKind::deadlineExceeded)) {
      end = Error::join({end, silence});
    }
    co_return fail(end);
  }
  if (silenceWake) rt.cancelWake(*silenceWake);
  handshake.cancel();
  if (more && channels > 1) rt.spawn(openLateSessions(rt, ctx, shared, maker, channels - 1, more));
  co_return sessions;
}

}  // namespace korvel::core::draxo
