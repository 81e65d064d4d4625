#pragma once

// The node's view of enrolled devices. sshd logs a device in as its node user ("kd_..."),
// which must exist as an account, with the device key in sshd's authorized_keys. The world
// makes node users without touching the machine's account list: the thread that starts sshd
// (and so every thread and process it starts afterwards, each sshd among them) sees a
// private copy of /etc/passwd bind-mounted over it in a mount namespace of its own; each
// node user is another name of the current account there. The rest of the process, and the
// `ip` commands it runs, stay in the machine's mount namespace, where network namespaces
// are mounted.
//
//   auto accounts = NodeAccounts::enterOnThisThread(whyNot);   // then start sshd here
//   accounts->setAuthorizedKeysFile(sshdDirectory + "/authorized_keys");
//   accounts->add(device);                                    // from the backend's enrolment hook

#include <memory>
#include <mutex>
#include <string>

#include "testing/backend/core/backend_settings.h"

namespace korvel::testing::world {

class NodeAccounts {
 public:
  // Moves the calling thread into a mount namespace of its own (with a file system context
  // of its own) where a private, writable copy of /etc/passwd lies over it; nullptr and why
  // not when that fails. The copy has no name on disk: it lives while the mount does, that
  // is while a thread or process that the calling thread started still runs.
  static std::unique_ptr<NodeAccounts> enterOnThisThread(std::string& whyNot);
  ~NodeAccounts();
  NodeAccounts(const NodeAccounts&) = delete;
  NodeAccounts& operator=(const NodeAccounts&) = delete;

  void setAuthorizedKeysFile(std::string path);
  // Makes the device's node user (once) and authorises its key (once); false when either
  // cannot be written.
  bool add(const backend::DraxoEnrolledDevice& device);

 private:
  explicit NodeAccounts(int accounts) : _accounts(accounts) {}

  std::mutex _mutex;
  // The copy, appended to through this descriptor and never through the path, so a failed
  // mount can never lead to the machine's own account list.
  const int _accounts;
  std::string _authorizedKeysFile;  // under _mutex
};

}  // namespace korvel::testing::world
