#include "windows/host/programs/installed_programs.h"

#include <exception>
#include <thread>
#include <utility>

#include "windows/errors/channel_error.h"
#include "windows/host/programs/launchable_programs.h"

namespace korvel::runner {

namespace channels = toolkit::channels;
namespace win = platform::win;

namespace {

using Shared = InstalledPrograms::Shared;

// Any failure inside a job gives no value.
std::optional<channels::EncodableValue> runJob(const InstalledPrograms::Job& job) {
  try {
    return job();
  } catch (...) {
    return std::nullopt;
  }
}

void reply(const channels::MethodResult& result, const std::optional<channels::EncodableValue>& value) {
  result.success(value ? *value : channels::EncodableValue());
}

// On the UI thread, from the hidden window: sends every finished reply, in order.
void DeliverInstalledProgramsResults(Shared& shared) {
  for (;;) {
    InstalledPrograms::FinishedJob finished;
    {
      std::lock_guard lock(shared.lock);
      if (shared.results.empty()) {
        return;
      }
      finished = std::move(shared.results.front());
      shared.results.pop_front();
    }
    reply(finished.reply, finished.value);
  }
}

void InstalledProgramsWorker(std::shared_ptr<Shared> shared) {
  for (;;) {
    InstalledPrograms::QueuedJob job;
    {
      std::unique_lock lock(shared->lock);
      shared->wakeUp.wait(lock, [&] { return shared->shuttingDown || !shared->jobs.empty(); });
      if (shared->shuttingDown) {
        break;
      }
      job = std::move(shared->jobs.front());
      shared->jobs.pop_front();
    }
    auto value = runJob(job.run);
    std::lock_guard lock(shared->lock);
    if (shared->shuttingDown || !shared->hiddenWindow) {
      break;  // the window is gone: this request gets no reply
    }
    shared->results.push_back({std::move(job.reply), std::move(value)});
    shared->hiddenWindow->post([shared] { DeliverInstalledProgramsResults(*shared); });
  }
  std::lock_guard lock(shared->lock);
  shared->workerRunning = false;
}

void startDetachedThread(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

}  // namespace

InstalledPrograms::InstalledPrograms(std::shared_ptr<win::ShellPort> shell, toolkit::async::Executor& uiThread,
                                     InstalledProgramsOptions options)
    : _shell(std::move(shell)), _uiThread(uiThread), _options(std::move(options)) {
  if (!_options.startThread) {
    _options.startThread = startDetachedThread;
  }
}

InstalledPrograms::~InstalledPrograms() { ShutdownInstalledPrograms(); }

void InstalledPrograms::RegisterInstalledProgramsChannel(channels::BinaryMessenger& messenger) {
  _shared = std::make_shared<Shared>();
  _everShared = _shared;
  if (_options.makeHiddenWindow) {
    _shared->hiddenWindow = win::MessageWindow::create(_uiThread, kInstalledProgramsWindowClass);
  }
  _channel = std::make_unique<channels::MethodChannel>(kInstalledAppsChannel, messenger);
  _channel->setMethodCallHandler([this, shared = _shared](channels::MethodCall call, channels::MethodResult result) {
    HandleInstalledProgramsCall(call, std::move(result));
  });
}

void InstalledPrograms::HandleInstalledProgramsCall(const channels::MethodCall& call, channels::MethodResult result) {
  if (call.method == "getLaunchableApps") {
    SubmitInstalledProgramsJob(std::move(result), [shell = _shell]() -> std::optional<channels::EncodableValue> {
      return channels::EncodableValue(CollectLaunchablePrograms(*shell));
    });
    return;
  }
  if (call.method == "getAppIcon") {
    std::string path;
    int size = kDefaultIconSize;
    if (const auto* arguments = call.argumentMap()) {
      if (const auto* name = arguments->find("packageName"); name != nullptr && name->is<std::string>()) {
        path = name->get<std::string>();
      }
      size = IconSizeArgument(arguments->find("size"));
    }
    if (path.empty()) {
      result.success();
      return;
    }
    SubmitInstalledProgramsJob(std::move(result),
                               [shell = _shell, path, size]() -> std::optional<channels::EncodableValue> {
                                 auto png = EncodeIconPng(*shell, path, size);
                                 if (!png) {
                                   return std::nullopt;
                                 }
                                 return channels::EncodableValue(std::move(*png));
                               });
    return;
  }
  result.notImplemented();
}

void InstalledPrograms::SubmitInstalledProgramsJob(channels::MethodResult result, Job job) {
  enum class Route { queued, runHere, refused } route;
  bool startWorker = false;
  {
    std::lock_guard lock(_shared->lock);
    if (_shared->shuttingDown) {
      route = Route::refused;
    } else if (_shared->hiddenWindow) {
      _shared->jobs.push_back({result, job});
      route = Route::queued;
      if (!_shared->workerRunning) {
        _shared->workerRunning = true;
        startWorker = true;
      }
    } else {
      route = Route::runHere;
    }
  }
  switch (route) {
    case Route::refused:
      AnswerChannelError(result, channel_error::kWindowClosing);
      return;
    case Route::runHere:
      reply(result, runJob(job));
      return;
    case Route::queued:
      break;
  }
  _shared->wakeUp.notify_one();
  if (!startWorker) {
    return;
  }
  std::string failure;
  try {
    _options.startThread([shared = _shared] { InstalledProgramsWorker(shared); });
    return;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "thread start failed";
  }
  std::deque<QueuedJob> taken;
  {
    std::lock_guard lock(_shared->lock);
    _shared->workerRunning = false;
    taken = std::move(_shared->jobs);
    _shared->jobs.clear();
  }
  for (const auto& queued : taken) {
    AnswerChannelError(queued.reply, ChannelErrorCode::workerStartFailed, failure);
  }
}

void InstalledPrograms::ShutdownInstalledPrograms() {
  if (!_shared) {
    return;
  }
  std::deque<QueuedJob> jobs;
  std::deque<FinishedJob> results;
  std::shared_ptr<win::MessageWindow> window;
  {
    std::lock_guard lock(_shared->lock);
    _shared->shuttingDown = true;
    jobs = std::move(_shared->jobs);
    _shared->jobs.clear();
    results = std::move(_shared->results);
    _shared->results.clear();
    window = std::move(_shared->hiddenWindow);
    _shared->hiddenWindow.reset();
  }
  _shared->wakeUp.notify_all();
  if (window) {
    window->destroy();
  }
  for (const auto& finished : results) {
    reply(finished.reply, finished.value);
  }
  for (const auto& queued : jobs) {
    AnswerChannelError(queued.reply, channel_error::kWindowClosing);
  }
  _channel.reset();
  _shared.reset();
}

bool InstalledPrograms::workerAlive() const {
  auto shared = _everShared.lock();
  if (!shared) {
    return false;
  }
  if (!_shared) {
    return true;  // after the shutdown only a worker still holds the state
  }
  std::lock_guard lock(shared->lock);
  return shared->workerRunning;
}

}  // namespace korvel::runner
