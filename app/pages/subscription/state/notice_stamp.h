#pragma once

// NoticeStamp: the (account revision, serial) pair attached to an error the subscription page
// shows. Each new error notice takes the next serial, so two notices never share a stamp; the
// notice is reported as shown only while its revision is still the account's.

namespace korvel::app {

struct NoticeStamp {
  int revision = 0;
  int serial = 0;

  friend bool operator==(const NoticeStamp&, const NoticeStamp&) = default;
};

}  // namespace korvel::app
