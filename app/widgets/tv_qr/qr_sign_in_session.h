#pragma once

// QrSignInSession: the sign-in by a QR code that a phone scans — one device link at a time,
// polled until the phone approves or denies it, replaced when it expires. The TvQrSignIn
// view owns one and shows its stage; the session runs on the app's event loop.
//
//   auto session = QrSignInSession::create({.deviceName = "Living room TV",
//                                          .countdown = false,
//                                          .onChanged = [&] { setState(); },
//                                          .onSignedIn = [&] { done(); }});
//   session->startCode();   // on first show and from the new-code button
//   session->end();         // the view goes: the attempt is cancelled, nothing more happens
//
// Every new code begins a new sign-in attempt (which supersedes any earlier one) and a new
// device secret, and raises the generation; timers and replies of an older generation, or
// of an attempt that is no longer current (another sign-in, a sign-out, a token change),
// change nothing. Polls never overlap: a tick while this generation's poll is in flight is
// skipped.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/widgets/tv_qr/device_link_backend.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

enum class QrSignInStage { loading, showing, denied, failed };

class QrSignInSession : public std::enable_shared_from_this<QrSignInSession> {
 public:
  // The shortest poll period and code lifetime taken from a reply; a reply of 0 would
  // otherwise poll or renew without pause.
  static constexpr time::Duration kMinimumPeriod = std::chrono::seconds(1);

  struct Options {
    std::string deviceName;
    // Counts seconds left down once a second (the page layout shows the clock).
    bool countdown = false;
    // The stage, the link or the seconds left changed.
    std::function<void()> onChanged;
    // The phone approved; called once.
    std::function<void()> onSignedIn;
  };

  static std::shared_ptr<QrSignInSession> create(Options options);
  ~QrSignInSession();
  QrSignInSession(const QrSignInSession&) = delete;
  QrSignInSession& operator=(const QrSignInSession&) = delete;

  // Starts a code. With `expected`, only while that attempt is still the current one and
  // still current for the API client.
  void startCode(std::optional<AuthenticationAttempt> expected = std::nullopt);
  // Polls for `generation` (what the poll timer does on every tick).
  void poll(int generation);
  // The view goes: cancels the attempt, raises the generation, stops the timers.
  void end();

  QrSignInStage stage() const { return _stage; }
  const std::optional<DeviceLinkStart>& link() const { return _link; }
  const std::string& deviceSecret() const { return _deviceSecret; }
  int secondsLeft() const { return _secondsLeft; }
  int generation() const { return _generation; }
  const std::optional<AuthenticationAttempt>& attempt() const { return _attempt; }
  bool ended() const { return _ended; }

 private:
  explicit QrSignInSession(Options options);

  bool attemptCurrent() const { return _attempt && _attempt->isCurrent(); }
  bool stillFor(int generation, const AuthenticationAttempt& attempt) const {
    return !_ended && generation == _generation && _attempt == attempt && attemptCurrent();
  }
  void started(int generation, const AuthenticationAttempt& attempt, std::string secret,
               std::optional<DeviceLinkStart> link);
  void polled(int generation, const AuthenticationAttempt& attempt, const std::string& status);
  void countdownTick(int generation);
  void expired(int generation);
  void cancelTimers();
  void changed();

  Options _options;
  QrSignInStage _stage = QrSignInStage::loading;
  std::optional<DeviceLinkStart> _link;
  std::string _deviceSecret;
  toolkit::async::Timer _pollTimer;
  toolkit::async::Timer _expiryTimer;
  toolkit::async::Timer _countdownTimer;
  int _secondsLeft = 0;
  std::optional<int> _pollInFlight;
  int _generation = 0;
  std::optional<AuthenticationAttempt> _attempt;
  bool _ended = false;
  bool _signedIn = false;
};

}  // namespace korvel::app
