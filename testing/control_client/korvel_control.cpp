// korvel_control: sends requests to the running app's local control socket and prints
// every reply line.
//
//   korvel_control version status
//   korvel_control 'connect {"service":"Berlin","wait":true}'
//   korvel_control --follow                  # status events until the app closes
//
// Each argument (or, without arguments, each line of standard input) is one request: a
// method name, optionally followed by a JSON object of params, or a whole JSON request.
// Without arguments on a terminal it prints its usage instead of waiting for typed lines.
// After sending a request it waits for the reply with that request's id, printing what
// arrives meanwhile. With --follow it then subscribes to status events ("events") unless a
// request did already, and goes on printing until the app closes the connection; --follow
// without requests reads no standard input.
//
// Exit status: 0 when every reply was ok, 1 when some reply was a failure, 2 when the
// socket could not be reached, a reply did not come in time, or the usage was wrong (no
// request with standard input on a terminal among it); --help lists them.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "lib/text/trim.h"
#include "testing/control_client/control_client.h"
#include "testing/control_client/control_methods.h"
#include "testing/control_client/control_requests.h"
#include "testing/control_client/control_socket_path.h"

namespace {

using korvel::testing::ControlClient;
using korvel::testing::ControlRequest;

void usage(std::ostream& out) {
  out << "usage: korvel_control [--socket PATH] [--timeout SECONDS] [--follow] [REQUEST...]\n"
         "       korvel_control --print-socket | --help | --version\n"
         "  REQUEST         a method (\"status\"), a method and its params ('connect {\"wait\":true}')\n"
         "                  or a JSON request; none: one request per line of standard input, which\n"
         "                  is then piped in (korvel_control <requests.txt), not a terminal\n"
         "  --socket        the control socket (default: $KORVEL_CONTROL_SOCKET, else KorvelVPN.sock\n"
         "                  where the program serves it: $XDG_RUNTIME_DIR if it is a folder, else\n"
         "                  /tmp/korvelvpn-<uid>)\n"
         "  --timeout       seconds to wait for each reply (default 30)\n"
         "  --follow        then subscribe to status events and print them until the app closes\n"
         "                  the connection (without REQUESTs, standard input is not read)\n"
         "  --print-socket  print the default control socket's path and exit\n"
         "  -h, --help      print this help and exit\n"
         "  --version       print the version and exit\n"
         "\n"
         "exit status:\n"
         "  0  every reply was ok (or --help, --version, --print-socket)\n"
         "  1  some reply was a failure (\"ok\":false)\n"
         "  2  the socket could not be reached, the app closed the connection, a reply did not\n"
         "     come in time, a request could not be read, or the usage was wrong\n"
         "\n"
         "methods:\n";
  for (const korvel::testing::ControlMethod& method : korvel::testing::controlMethods()) {
    std::string head = "  " + std::string(method.name);
    if (!method.params.empty()) head += " " + std::string(method.params);
    out << head << "\n      " << method.answer << "\n";
  }
}

// Sends one request and prints lines until its reply; false when no reply came.
bool exchange(ControlClient& client, const ControlRequest& request, std::chrono::milliseconds timeout, int& status) {
  if (!client.sendLine(request.line)) {
    std::cerr << "korvel_control: the app closed the connection\n";
    return false;
  }
  while (true) {
    std::optional<std::string> line = client.readLine(timeout);
    if (!line) {
      std::cerr << "korvel_control: " << (client.ended() ? "the app closed the connection" : "no reply in time")
                << "\n";
      return false;
    }
    std::cout << *line << std::endl;
    const std::optional<korvel::testing::ControlReply> reply = korvel::testing::readControlReply(*line);
    if (reply && reply->id == request.id) {
      if (!reply->ok) status = 1;
      return true;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path socket = korvel::testing::defaultControlSocketPath();
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
  bool follow = false;
  std::vector<std::string> texts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      return 0;
    } else if (arg == "--version") {
      std::cout << "korvel_control " << KORVEL_VERSION_TEXT << "\n";
      return 0;
    } else if (arg == "--print-socket") {
      if (socket.empty()) {
        std::cerr << "korvel_control: neither $XDG_RUNTIME_DIR nor the program's fallback folder is usable\n";
        return 2;
      }
      std::cout << socket.string() << "\n";
      return 0;
    } else if (arg == "--socket" && i + 1 < argc) {
      socket = argv[++i];
    } else if (arg == "--timeout" && i + 1 < argc) {
      char* end = nullptr;
      const double seconds = std::strtod(argv[++i], &end);
      if (!end || *end != '\0' || !(seconds > 0)) {
        std::cerr << "korvel_control: --timeout takes a positive number of seconds\n";
        return 2;
      }
      timeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    } else if (arg == "--follow") {
      follow = true;
    } else if (arg.rfind("--", 0) == 0) {
      usage(std::cerr);
      return 2;
    } else {
      texts.push_back(arg);
    }
  }
  const bool fromStdin = texts.empty() && !follow;
  // On a terminal nothing would show that request lines are awaited: say how to ask instead.
  if (fromStdin && ::isatty(STDIN_FILENO)) {
    usage(std::cerr);
    return 2;
  }

  if (socket.empty()) {
    std::cerr << "korvel_control: neither $XDG_RUNTIME_DIR nor the program's fallback folder is usable; "
                 "name the socket with --socket\n";
    return 2;
  }
  std::string failure;
  std::optional<ControlClient> client = ControlClient::connect(socket, failure);
  if (!client) {
    std::cerr << "korvel_control: " << failure << " (is the app running with the control channel on?)\n";
    return 2;
  }

  int status = 0;
  int sequence = 0;
  bool subscribed = false;
  std::string text;
  for (std::size_t next = 0;; ++next) {
    if (fromStdin) {
      if (!std::getline(std::cin, text)) break;
      if (korvel::text::isBlank(text)) continue;  // blank as the request reader trims
    } else {
      if (next >= texts.size()) break;
      text = texts[next];
    }
    std::optional<ControlRequest> request = korvel::testing::makeControlRequest(text, ++sequence, failure);
    if (!request) {
      std::cerr << "korvel_control: " << failure << "\n";
      return 2;
    }
    subscribed = subscribed || request->method == "events";
    if (!exchange(*client, *request, timeout, status)) return 2;
  }
  if (!follow) return status;
  if (!subscribed) {
    const std::optional<ControlRequest> events = korvel::testing::makeControlRequest("events", ++sequence, failure);
    if (!events || !exchange(*client, *events, timeout, status)) return 2;
  }
  while (true) {
    std::optional<std::string> line = client->readLine(std::chrono::hours(24));
    if (line) {
      std::cout << *line << std::endl;
    } else if (client->ended()) {
      break;
    }
  }
  return status;
}
