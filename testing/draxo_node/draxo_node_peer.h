#pragma once

// The test sshd serving the test node as its "korvel-draxo" subsystem, for tests that
// talk protocol 1 to a real node over a real SSH connection, and as the "korvel-draxo2"
// exec command, which serves or refuses protocol 2 carriers (node_main.cpp).

#include "testing/draxo_node/node/node_settings.h"
#include "testing/sshd/sshd_peer.h"

#include <sys/types.h>

#include <memory>
#include <set>
#include <string>

namespace korvel::testing::draxo_node {

// Writes the node's settings file into a directory of its own, then starts an SshdPeer
// whose subsystem is the node, started with that file. Every channel starts a node of its
// own, which reads the file as it is at that moment, so a test may change the settings
// between channels. With a broker, one node process (started here, ended with the peer)
// serves every channel and keeps sessions for resume; the channels' processes relay to it
// (protocol 1) or hand it their standard input and output (protocol 2).
class DraxoNodePeer {
 public:
  // nullptr and the reason in `whyNot` when sshd cannot be made to run here.
  static std::unique_ptr<DraxoNodePeer> start(const NodeSettings& settings, std::string& whyNot,
                                              sshd::SshdOptions options = {}, bool withBroker = false);
  // Stops sshd and removes the settings directory.
  ~DraxoNodePeer();
  DraxoNodePeer(const DraxoNodePeer&) = delete;
  DraxoNodePeer& operator=(const DraxoNodePeer&) = delete;

  sshd::SshdPeer& sshd() { return *_sshd; }
  const std::string& settingsPath() const { return _settingsPath; }
  // The processes sshd started for this node's "korvel-draxo2" command (one per carrier).
  std::set<pid_t> draxo2CarrierProcesses() const;
  // Replaces the settings file (atomically) for the channels opened from now on (the
  // broker socket stays the peer's own).
  bool writeSettings(const NodeSettings& settings);

 private:
  DraxoNodePeer() = default;

  std::string _dir;
  std::string _settingsPath;
  std::string _brokerSocket;
  pid_t _broker = -1;
  std::unique_ptr<sshd::SshdPeer> _sshd;
};

}  // namespace korvel::testing::draxo_node
