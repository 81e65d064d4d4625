// Dial: two racing first-session attempts; each dials every slot at once, founds the
// session on the first carrier to connect and keeps the others for the slots' supervisors.

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lib/crypto/random_source.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/draxo2/client/client_hello.h"
#include "native/draxo/core/draxo2/carrier/ssh_carrier2.h"
#include "native/draxo/core/draxo2/handshake/client_handshake.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {
namespace {

// The carrier that founds the session.
struct firstDial {
  int slot = 0;
  preDial r;
};

// The outcome of one first-session attempt.
struct result {
  clientRef c;
  runtime::Error err;
};

// What one attempt shares with its dialling tasks. Every queue is sized so that no task
// ever waits on it: one outcome per slot, one winner, one error per slot.
struct attempt {
  attempt(int carriers) : first(1), errs(static_cast<std::size_t>(carriers)) {
    for (int i = 0; i < carriers; ++i) pre.emplace_back(preDialQueue(1));
  }
  sessionID sid{};
  runtime::WithCancel preToken;
  std::vector<std::optional<preDialQueue>> pre;
  runtime::Chan<firstDial> first;
  runtime::Chan<runtime::Error> errs;
  std::atomic<bool> claimed{false};
};

// Ends an attempt or the race at once: the node has no protocol 2, or refuses for good.
bool endsRace(const runtime::Error& err) { return runtime::is(err, ErrUnsupported()) || terminal(err); }

// The caller ended the token on purpose (a passed deadline is no cancellation).
bool cancelled(const runtime::CancelToken& ctx) {
  return ctx.isDone() && runtime::is(ctx.err(), runtime::ErrorKind::cancelled);
}

const runtime::Error& errNoStream() {
  static const runtime::Error error =
      runtime::Error::make(runtime::ErrorKind::other, "draxo2: carrier dial returned no stream");
  return error;
}

// One slot's dial: the first success founds the session (its outcome also waits in the
// slot's queue); everything else waits there for the slot's supervisor.
asio::awaitable<void> dialSlot(CarrierDialer dial, std::shared_ptr<attempt> a, int slot) {
  preDial r = co_await dial(a->preToken.token, slot);
  if (!r.err && !r.rwc) r.err = errNoStream();
  if (!r.err) {
    bool expected = false;
    if (a->claimed.compare_exchange_strong(expected, true)) {
      (void)a->pre[static_cast<std::size_t>(slot)]->trySend(r);
      (void)a->first.trySend(firstDial{slot, std::move(r)});
      co_return;
    }
  } else {
    (void)a->errs.trySend(r.err);
  }
  (void)a->pre[static_cast<std::size_t>(slot)]->trySend(std::move(r));
}

// Takes one outcome that arrives after nobody wants it, and closes its stream.
asio::awaitable<void> closeLate(preDialQueue q) {
  auto r = co_await q.recv();
  if (r.ok() && r->rwc) r->rwc->close();
}

// The attempt after its dials started: the founding carrier's handshake, the session, its
// first carrier and its start.
asio::awaitable<result> found(runtime::Runtime& rt, runtime::CancelToken ctx, ClientConfig cfg,
                              std::shared_ptr<attempt> a) {
  const hello h = helloRole(cfg, a->sid, 0, false, "");
  int failures = 0;
  runtime::Error remembered;
  std::optional<firstDial> won;
  while (!won) {
    runtime::Select sel;
    auto& gaveUp = sel.done(ctx);
    auto& failed = sel.recv(a->errs);
    auto& first = sel.recv(a->first);
    co_await sel.wait();
    if (gaveUp.fired()) co_return result{nullptr, ctx.err()};
    if (failed.fired() && failed.value) {
      ++failures;
      const runtime::Error err = *failed.value;
      if (!remembered || endsRace(err)) remembered = err;
      if (endsRace(err) || failures >= cfg.Carriers) {
        co_return result{nullptr, ctx.isDone() ? ctx.err() : handshakeError(remembered)};
      }
    } else if (first.fired() && first.value) {
      won = std::move(*first.value);
    }
  }

  const int slot = won->slot;
  const std::shared_ptr<runtime::Conn> rwc = won->r.rwc;
  const std::string name = won->r.name;
  (void)a->pre[static_cast<std::size_t>(slot)]->tryRecv();
  a->pre[static_cast<std::size_t>(slot)].reset();

  auto closing = ctx.onDone([rwc] { rwc->close(); });
  runtime::Result<settings> hs = co_await clientHandshake(*rwc, h);
  closing.release();
  if (!hs) {
    const runtime::Error herr = hs.error();
    if (!cancelled(ctx) && !runtime::is(herr, ErrUnsupported()) && !runtime::is(herr, errNoSlot())) markRWCStalled(rwc);
    rwc->close();
    if (cfg.Families && !runtime::is(herr, errNoSlot())) cfg.Families->Report(name, herr);
    co_return result{nullptr, ctx.isDone() ? ctx.err() : handshakeError(herr)};
  }
  if (cfg.Families) cfg.Families->Report(name, runtime::Error{});

  const Limits lim = hs->limits(cfg.Limits.RoutingRevision);
  runtime::WithCancel sessionToken = runtime::CancelToken::background().withCancel();
  sessionRef s = Session::newSession(rt, sessionToken.token, a->sid, 1, lim, cfg.Session);
  const int carriers = cfg.Carriers;
  auto c = std::make_shared<Client>(rt, s, std::move(cfg), sessionToken);

  runtime::Result<carrierRef> car = s->addCarrierRole(rwc, name, false);
  if (!car) {
    rwc->close();
    s->fail(car.error());
    sessionToken.cancel();
    co_return result{nullptr, car.error()};
  }
  c->setSlot(slot, *car);

  runtime::WithCancel startToken = ctx.withTimeout(rt, startWindow);
  const runtime::Error started = co_await s->start(startToken.token, carriers);
  startToken.cancel();
  if (started) {
    if (!cancelled(ctx)) markRWCStalled(rwc);
    co_await s->GoAway(draxo::Cancelled.value(), time::Duration::zero());
    s->fail(started);
    sessionToken.cancel();
    co_return result{nullptr, started};
  }

  // The client exists: the pre-dialled carriers are its supervisors' now, and the end of
  // the session ends the dials still running and the client's token.
  (void)s->Done().onDone([cancel = a->preToken.cancel] { cancel(); });
  c->run(a->pre, slot, *car);
  (void)s->Done().onDone([cancel = sessionToken.cancel] { cancel(); });
  co_return result{c, runtime::Error{}};
}

// Founds a session with `preferred` dialled first (every slot is dialled, at once).
asio::awaitable<result> dialFirst(runtime::Runtime& rt, runtime::CancelToken ctx, ClientConfig cfg, int preferred) {
  auto a = std::make_shared<attempt>(cfg.Carriers);
  crypto::fillRandom(crypto::MutableByteView(a->sid.data(), a->sid.size()));
  // The dials outlive the attempt when it founds the session: their token is not the
  // caller's, only linked to its end until the attempt is over.
  a->preToken = runtime::CancelToken::background().withCancel();
  auto link = ctx.onDone([cancel = a->preToken.cancel] { cancel(); });

  rt.spawn(dialSlot(cfg.Dial, a, preferred));
  for (int slot = 0; slot < cfg.Carriers; ++slot) {
    if (slot != preferred) rt.spawn(dialSlot(cfg.Dial, a, slot));
  }

  result r = co_await found(rt, ctx, std::move(cfg), a);
  link.release();
  if (!r.c) {
    a->preToken.cancel();
    for (auto& q : a->pre) {
      if (q) rt.spawn(closeLate(*q));
    }
  }
  co_return r;
}

asio::awaitable<void> runAttempt(runtime::Runtime& rt, runtime::CancelToken ctx, ClientConfig cfg, int preferred,
                                 runtime::Chan<result> results) {
  result r = co_await dialFirst(rt, std::move(ctx), std::move(cfg), preferred);
  (void)results.trySend(std::move(r));
}

// Takes `n` attempt results that arrive after the race was decided and closes their clients.
asio::awaitable<void> drainResults(runtime::Chan<result> results, int n) {
  for (int i = 0; i < n; ++i) {
    auto r = co_await results.recv();
    if (r.ok() && r->c) (void)co_await r->c->Close();
  }
}

asio::awaitable<runtime::Result<clientRef>> raceFirst(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                      ClientConfig cfg) {
  runtime::Chan<result> results(2);
  runtime::WithCancel child = ctx.withCancel();
  runtime::Timer head(rt);
  head.reset(firstHead);
  rt.spawn(runAttempt(rt, child.token, cfg, 0, results));
  int pending = 1;
  int launched = 1;
  runtime::Error remembered;
  std::optional<runtime::Result<clientRef>> out;

  while (pending > 0 && !out) {
    runtime::Select sel;
    auto& gaveUp = sel.done(ctx);
    auto& timer = sel.timer(head);
    auto& got = sel.recv(results);
    co_await sel.wait();
    if (gaveUp.fired()) {
      rt.spawn(drainResults(results, pending));
      out = ctx.err();
    } else if (timer.fired()) {
      if (launched < 2 && cfg.Carriers > 1) {
        rt.spawn(runAttempt(rt, child.token, cfg, 1, results));
        ++pending;
        ++launched;
      }
    } else if (got.fired() && got.value) {
      result r = std::move(*got.value);
      if (r.c) {
        if (pending > 1) rt.spawn(drainResults(results, pending - 1));
        out = r.c;
      } else {
        if (!remembered || endsRace(r.err)) remembered = r.err;
        if (endsRace(r.err)) {
          if (pending > 1) rt.spawn(drainResults(results, pending - 1));
          out = r.err;
        } else if (launched < 2 && cfg.Carriers > 1 && !ctx.isDone()) {
          // The second attempt starts now in the failed one's place.
          rt.spawn(runAttempt(rt, child.token, cfg, 1, results));
          ++launched;
        } else {
          --pending;
        }
      }
    }
  }
  head.stop();
  child.cancel();
  if (out) co_return std::move(*out);
  if (ctx.isDone()) co_return ctx.err();
  co_return remembered;
}

}  // namespace

asio::awaitable<runtime::Result<clientRef>> Dial(runtime::Runtime& rt, runtime::CancelToken ctx, ClientConfig cfg) {
  runtime::Result<ClientConfig> full = withDefaults(rt, std::move(cfg));
  if (!full) co_return full.error();
  co_return co_await raceFirst(rt, std::move(ctx), std::move(*full));
}

}  // namespace korvel::core::draxo2
