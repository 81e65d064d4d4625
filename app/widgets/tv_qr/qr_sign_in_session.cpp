#include "app/widgets/tv_qr/qr_sign_in_session.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace korvel::app {

namespace async = toolkit::async;

std::shared_ptr<QrSignInSession> QrSignInSession::create(Options options) {
  return std::shared_ptr<QrSignInSession>(new QrSignInSession(std::move(options)));
}

QrSignInSession::QrSignInSession(Options options) : _options(std::move(options)) {}

QrSignInSession::~QrSignInSession() { cancelTimers(); }

void QrSignInSession::startCode(std::optional<AuthenticationAttempt> expected) {
  if (_ended) return;
  if (expected && (_attempt != expected || !expected->isCurrent())) return;

  DeviceLinkBackend& backend = deviceLinkBackend();
  if (_attempt) _attempt->cancel();
  _attempt = backend.beginAttempt();
  ++_generation;
  cancelTimers();
  _stage = QrSignInStage::loading;
  _link.reset();
  _deviceSecret.clear();
  _secondsLeft = 0;
  changed();

  std::string secret = backend.newSecret();
  const int generation = _generation;
  const AuthenticationAttempt attempt = *_attempt;
  async::Future<std::optional<DeviceLinkStart>> reply = backend.start(attempt, _options.deviceName, secret);
  std::weak_ptr<QrSignInSession> weak = weak_from_this();
  reply.onComplete([weak, generation, attempt, secret](const async::Future<std::optional<DeviceLinkStart>>& done) {
    auto self = weak.lock();
    if (!self) return;
    std::optional<DeviceLinkStart> link;
    if (!done.hasError()) link = done.value();
    self->started(generation, attempt, secret, std::move(link));
  });
}

void QrSignInSession::started(int generation, const AuthenticationAttempt& attempt, std::string secret,
                              std::optional<DeviceLinkStart> link) {
  if (!stillFor(generation, attempt)) return;
  if (!link) {
    _stage = QrSignInStage::failed;
    changed();
    return;
  }
  const time::Duration interval = std::max(link->interval, kMinimumPeriod);
  const time::Duration lifetime = std::max(link->expiresIn, kMinimumPeriod);
  _deviceSecret = std::move(secret);
  _link = std::move(link);
  _stage = QrSignInStage::showing;
  _secondsLeft = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(lifetime).count());

  std::weak_ptr<QrSignInSession> weak = weak_from_this();
  if (_options.countdown) {
    _countdownTimer = async::Timer::periodic(std::chrono::seconds(1), [weak, generation] {
      if (auto self = weak.lock()) self->countdownTick(generation);
    });
  }
  _pollTimer = async::Timer::periodic(interval, [weak, generation] {
    if (auto self = weak.lock()) self->poll(generation);
  });
  _expiryTimer = async::Timer(lifetime, [weak, generation] {
    if (auto self = weak.lock()) self->expired(generation);
  });
  changed();
}

void QrSignInSession::countdownTick(int generation) {
  if (_ended || generation != _generation || _secondsLeft <= 0) return;
  --_secondsLeft;
  changed();
}

void QrSignInSession::expired(int generation) {
  if (_ended || generation != _generation) return;
  startCode(_attempt);
}

void QrSignInSession::poll(int generation) {
  if (_ended || _pollInFlight == generation || !_link || generation != _generation || !attemptCurrent()) return;
  _pollInFlight = generation;
  const AuthenticationAttempt attempt = *_attempt;
  async::Future<std::string> reply = deviceLinkBackend().poll(attempt, _link->linkId, _deviceSecret);
  std::weak_ptr<QrSignInSession> weak = weak_from_this();
  reply.onComplete([weak, generation, attempt](const async::Future<std::string>& done) {
    auto self = weak.lock();
    if (!self) return;
    // Only this generation's mark: a newer code's poll may be in flight by now.
    if (self->_pollInFlight == generation) self->_pollInFlight.reset();
    self->polled(generation, attempt, done.hasError() ? std::string("error") : done.value());
  });
}

void QrSignInSession::polled(int generation, const AuthenticationAttempt& attempt, const std::string& status) {
  if (!stillFor(generation, attempt)) return;
  if (status == "approved") {
    _attempt->complete();
    cancelTimers();
    ++_generation;
    if (!_signedIn) {
      _signedIn = true;
      if (_options.onSignedIn) _options.onSignedIn();
    }
    return;
  }
  if (status == "denied") {
    cancelTimers();
    _stage = QrSignInStage::denied;
    changed();
  } else if (status == "expired") {
    startCode(attempt);
  }
  // Anything else ("error", still waiting): the next tick asks again.
}

void QrSignInSession::end() {
  if (_ended) return;
  if (_attempt) _attempt->cancel();
  ++_generation;
  cancelTimers();
  _ended = true;
}

void QrSignInSession::cancelTimers() {
  _pollTimer.cancel();
  _expiryTimer.cancel();
  _countdownTimer.cancel();
}

void QrSignInSession::changed() {
  if (!_ended && _options.onChanged) _options.onChanged();
}

}  // namespace korvel::app
