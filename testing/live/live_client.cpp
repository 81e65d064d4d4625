/*
 * Runs korvel_vpn inside the world's client namespace and questions it through separate
 * korvel_control runs. The constructor makes a temporary folder from which the paths of config,
 * data, socket and log are derived; start() lays it out and seeds it, then launch(), shared with
 * restart(), spawns the program and waits until its log shows it is ready. The program, the seed
 * and korvel_control all get environment(), so they agree on the same folders. The log file is
 * both the sign of readiness and what output() returns, so restart() has to save it before a new
 * run begins.
 */
#include "testing/live/live_client.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "lib/json/reader.h"
#include "native/draxo/saver/saver_config.h"
#include "testing/backend/backend_server.h"
#include "testing/live/live_support.h"

namespace korvel::testing::live {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that does not exist reads as empty text. launch() relies on this, as it polls the log
// perhaps before the shell has created it.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace

// Null stands both for no reply at all and for a first reply without "data"; callers that must
// tell these apart look at `replies`.
json::Json ControlAnswer::data() const {
  if (replies.empty()) return json::Json();
  const auto it = replies.front().find("data");
  return it == replies.front().end() ? json::Json() : *it;
}

// An exit code that is missing never equals 0, and a reply without "ok" counts as false, so only
// an explicit success passes.
bool ControlAnswer::ok() const {
  return exit == 0 && !replies.empty() && replies.front().value("ok", false);
}

LiveClient::LiveClient(world::World& world) : _world(world) {
  // mkdtemp writes the final name over the X's in place, hence a string of its own. When it fails,
  // _root stays empty, which start() refuses and the destructor checks before deleting.
  std::string pattern = (fs::temp_directory_path() / "korvel-live-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) _root = pattern;
}

LiveClient::~LiveClient() {
  // The program has to end before the folder goes, since its log and socket lie in there.
  if (running()) terminate(30s);
  _program.reset();
  std::error_code ignored;
  if (!_root.empty()) fs::remove_all(_root, ignored);
}

// Built afresh for each spawn, so a variable set later reaches the next run and the next
// korvel_control, but not a program already running.
std::vector<std::string> LiveClient::environment() const {
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + (_root / "runtime").string(),
          "XDG_CONFIG_HOME=" + (_root / "config").string(),
          "XDG_DATA_HOME=" + (_root / "share").string(),
          "HOME=" + _root.string(),
          "KORVEL_DATA_DIR=" + (_root / "data").string(),
          "KORVEL_BACKEND_ADDRESS=" + _world.backendAddress(),
          "KORVEL_BACKEND_CA_FILE=" + _world.caFile(),
          "KORVEL_LINUX_IP_HELPER=1",
          // The connection check's exit trace asks the world's destination.
          "KORVEL_CHECK_TRACE_HOSTS=" + _world.settings().destinationAddress + ":" +
              std::to_string(_world.settings().httpsPort),
          // The tests wait for lines the program writes at debug level.
          "KORVEL_LOG_LEVEL=debug",
          "QT_QPA_PLATFORM=offscreen",
          "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  // The world's idle time before the core's battery saver parks, as the core's own setting.
  if (_world.settings().saverParkAfterMs > 0) {
    env.push_back(std::string(core::saver::kParkAfterSetting) + "=" + std::to_string(_world.settings().saverParkAfterMs));
  }
  for (const auto& [name, value] : _extraEnvironment) {
    // Removing the old entry first leaves one entry per name. The "=" keeps the match to whole
    // names: "KORVEL_BACKEND" would not remove "KORVEL_BACKEND_ADDRESS=...".
    std::erase_if(env, [&name](const std::string& entry) { return entry.starts_with(name + "="); });
    env.push_back(name + "=" + value);
  }
  return env;
}

void LiveClient::setEnvironment(const std::string& name, const std::string& value) {
  std::erase_if(_extraEnvironment, [&name](const auto& entry) { return entry.first == name; });
  _extraEnvironment.emplace_back(name, value);
}

bool LiveClient::start(std::string& failure) {
  if (_root.empty()) {
    failure = "no folder of the test's own";
    return false;
  }
  if (!fs::exists(fs::path(KORVEL_VPN_PATH).parent_path() / "vpn" / "libdraxo_core.so")) {
    failure = "the tunnel core is not in the program's vpn folder";
    return false;
  }
  std::error_code error;
  fs::create_directories(_root / "runtime", error);
  // A runtime folder in the XDG sense belongs to its user alone (mode 0700); replacing the
  // permissions makes that independent of the umask.
  fs::permissions(_root / "runtime", fs::perms::owner_all, fs::perm_options::replace, error);
  fs::create_directories(_root / "data", error);
  fs::create_symlink(KORVEL_APP_LIBRARY_PATH, _root / "data" / "libapp.so", error);
  // Once these links exist, a second start() on the same object fails here; running again in the
  // same folders is restart()'s part.
  fs::create_directory_symlink(KORVEL_APP_ASSETS_DIR, _root / "data" / "toolkit_assets", error);
  if (error) {
    failure = "cannot prepare " + _root.string() + ": " + error.message();
    return false;
  }
  {
    // The seed has to finish before launch(), which waits for the program to refresh the session
    // the seed leaves in the config folder.
    SpawnedProgram seed(
        // The tokens of the world's own fixtures: those its backend refreshes.
        {KORVEL_BACKEND_SEED_PATH, "--support-folder", (_root / "config" / "KorvelVPN").string(), "--fixtures",
         _world.backend().settings().fixturesDir, "--signed-in"},
        environment());
    // A seed that has not exited in time has no exit code, which also differs from 0, so a
    // time-out takes this branch too.
    if (seed.waitForExit(30s) != 0) {
      failure = "the seed failed: " + seed.output();
      return false;
    }
  }
  return launch(failure);
}

bool LiveClient::restart(std::string& failure) {
  if (running()) {
    failure = "the program still runs";
    return false;
  }
  _program.reset();
  // The log is taken over before the file is removed below; the other way round, output() would
  // lose the last run.
  _earlierRuns += runOutput() + "\n---- the program starts again ----\n";
  // The new run's log starts empty: what the last run logged must not pass for the new one's.
  std::error_code ignored;
  fs::remove(_root / "program.log", ignored);
  return launch(failure);
}

bool LiveClient::launch(std::string& failure) {
  // The program's output goes to a file, so a test that reads none never blocks it.
  const std::string log = (_root / "program.log").string();
  // The second "sh" is the script's $0, and what follows becomes "$@", so no argument needs
  // quoting. The shell's exec and `ip netns exec` each replace their own process, so the spawned
  // pid ends up being korvel_vpn's and signals sent to it reach the program itself.
  _program = std::make_unique<SpawnedProgram>(
      std::vector<std::string>{"/bin/sh", "-c", "exec \"$@\" >'" + log + "' 2>&1", "sh", ipTool(), "netns", "exec",
                               _world.settings().clientNamespace(), KORVEL_VPN_PATH, "--headless"},
      environment());
  if (!_program->started()) {
    failure = "korvel_vpn did not start";
    return false;
  }
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < end) {
    const std::string text = runOutput();
    // Both lines must be there, in whichever order they came: an open pipe alone does not show
    // that the session was refreshed.
    if (text.find("[KorvelCLI] control pipe open") != std::string::npos &&
        text.find("RefreshToken updated") != std::string::npos) {
      return true;
    }
    // A program that died early will write no more, so the wait ends here and its log goes into
    // `failure`.
    if (!running()) break;
    std::this_thread::sleep_for(200ms);
  }
  failure = "korvel_vpn did not open its control pipe signed in:\n" + runOutput();
  return false;
}

// Signal 0 delivers nothing and only asks whether the process exists.
bool LiveClient::running() const { return _program && _program->started() && ::kill(_program->pid(), 0) == 0; }

std::optional<int> LiveClient::terminate(std::chrono::milliseconds limit) {
  if (!_program) return std::nullopt;
  ::kill(_program->pid(), SIGTERM);
  // No SIGKILL follows when the limit passes; a test that wants the program gone regardless calls
  // kill().
  return _program->waitForExit(limit);
}

// Inside the class this name hides the system call, so signals are sent with ::kill. The wait
// afterwards lets restart() follow directly.
void LiveClient::kill() {
  if (!running()) return;
  ::kill(_program->pid(), SIGKILL);
  _program->waitForExit(30s);
}

std::string LiveClient::output() { return _earlierRuns + runOutput(); }

std::string LiveClient::runOutput() const { return readText(_root / "program.log"); }

ControlAnswer LiveClient::control(const std::vector<std::string>& requests, std::chrono::milliseconds limit) const {
  // The tool takes whole seconds and the cast rounds down: 150 s becomes "150", 1500 ms becomes
  // "1".
  std::vector<std::string> args{KORVEL_CONTROL_PATH, "--socket", controlSocket().string(), "--timeout",
                                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count())};
  args.insert(args.end(), requests.begin(), requests.end());
  SpawnedProgram program(args, environment(), {.withStdout = true});
  ControlAnswer answer;
  // Ten seconds beyond the tool's own time-out (160 s for the default 150 s), so that it can give
  // up by itself and its output is still collected.
  answer.exit = program.waitForExit(limit + 10s);
  answer.output = program.output();
  std::istringstream lines(answer.output);
  for (std::string line; std::getline(lines, line);) {
    // Lines that are not JSON objects are left out of `replies` but stay in `output`, where a
    // failing test can show them.
    if (auto parsed = json::parse(line); parsed && parsed->is_object()) answer.replies.push_back(*parsed);
  }
  return answer;
}

ControlAnswer LiveClient::connect() const {
  // With kLiveService "1001" this makes the single argument connect
  // {"service":"1001","wait":true}; the space in it does not split it, as no shell is involved.
  return control({std::string(R"(connect {"service":")") + kLiveService + R"(","wait":true})"});
}

ControlAnswer LiveClient::disconnect() const { return control({"disconnect"}); }

std::string LiveClient::state() const {
  const ControlAnswer answer = control({"status"}, 30s);
  const json::Json data = answer.data();
  // Without a reply data() is null, which is no object, so the result is the empty string.
  return data.is_object() ? data.value("state", std::string()) : std::string();
}

// Unlike control(), this passes no --timeout and does not wait; the caller owns the process and
// decides how long it runs.
std::unique_ptr<SpawnedProgram> LiveClient::spawnControl(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{KORVEL_CONTROL_PATH, "--socket", controlSocket().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<SpawnedProgram>(argv, environment(), SpawnOptions{.withStdout = true});
}

netns::CommandResult LiveClient::inClient(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds timeout) const {
  return _world.network().client().exec(argv, timeout);
}

netns::CommandResult LiveClient::curl(const std::vector<std::string>& args, std::chrono::milliseconds timeout) const {
  // --silent drops the progress meter, which would mix with the output, and --show-error keeps the
  // error messages that it would drop too.
  std::vector<std::string> argv{"curl", "--silent", "--show-error", "--cacert", _world.caFile()};
  argv.insert(argv.end(), args.begin(), args.end());
  return inClient(argv, timeout);
}

}  // namespace korvel::testing::live
