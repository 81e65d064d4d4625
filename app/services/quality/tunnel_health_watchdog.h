#pragma once

// TunnelHealthWatchdog: the home page's judge of a connected tunnel's health, one per page.
// What exists so far is its session bookkeeping: every tunnel session that comes up starts
// a new session number; a session the user started clears the failure record, and one that
// comes up while a silent recovery runs keeps it (so the recovery's own reconnects count).
//
//   watchdog.beginRecovery();   // a silent reconnect of a dead tunnel begins
//   watchdog.sessionStarted();  // the tunnel came up: the failure record is kept once

namespace korvel::app {

class TunnelHealthWatchdog {
 public:
  int session() const { return _session; }
  bool failed() const { return _failed; }
  int quickReconnects() const { return _quickReconnects; }
  bool recovering() const { return _recovering; }

  // A tunnel the user connected: a new session with a clean record.
  void userConnected() {
    ++_session;
    _recovering = false;
    clearRecord();
  }
  // A tunnel came up: a new session; the record is cleared unless a recovery brought it.
  void sessionStarted() {
    ++_session;
    if (_recovering) {
      _recovering = false;
    } else {
      clearRecord();
    }
  }
  void beginRecovery() { _recovering = true; }

 private:
  void clearRecord() {
    _failed = false;
    _quickReconnects = 0;
    _backoffStep = 0;
  }

  int _session = 0;
  bool _failed = false;
  int _quickReconnects = 0;
  int _backoffStep = 0;
  bool _recovering = false;
};

}  // namespace korvel::app
