#pragma once

// ZelController: the app-wide controller of the assistant's panel: whether the panel is open
// and the text waiting in its message field. Other screens open the assistant through it.
//
//   ZelController::instance().openWithDraft(draft);   // stores the draft, opens the panel
//   handle = ZelController::instance().addScopedListener([] { ... redraw ... });
//   std::string text = ZelController::instance().draft();
//
// A draft that is empty after trimming is ignored. Opening with a draft records the event
// "zel_opened" with {"via": "draft"}.

#include <string>

#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

class ZelController : public toolkit::async::ChangeNotifier {
 public:
  // The process's controller (created on first use, never freed).
  static ZelController& instance();

  void openWithDraft(std::string draft);
  // Closes the panel; the message field keeps its text.
  void close();
  // The user edited or sent the message field's text.
  void setDraft(std::string text);

  bool isOpen() const { return _open; }
  // The message field's text.
  const std::string& draft() const { return _draft; }

 private:
  bool _open = false;
  std::string _draft;
};

}  // namespace korvel::app
