#include "lib/ssh/open_ahead.h"

#include "lib/ssh/message_numbers.h"

#include <atomic>
#include <deque>
#include <thread>

namespace korvel::ssh::detail {
namespace {

// One thread for every transport of the process: opening is a fraction of what a reader's
// thread does per byte, so one keeps up with several connections.
class OpenAheadThread {
 public:
  OpenAheadThread() { std::thread([this] { run(); }).detach(); }

  void submit(std::shared_ptr<OpenAheadJob> job) {
    {
      std::lock_guard lock(_mutex);
      _jobs.push_back(std::move(job));
    }
    _ready.notify_one();
  }

 private:
  static void open(OpenAheadJob& job) {
    std::uint8_t* at = job.base;
    for (const std::size_t size : job.sizes) {
      if (!job.cipher->open(0, MutableByteView(at, size))) {
        job.failed = true;
        return;
      }
      ++job.opened;
      // packet_length (4), padding_length (1), then the message number.
      if (at[5] == msg::kNewKeys) return;
      at += size;
    }
  }

  static void readAhead(OpenAheadJob& job) {
    if (job.reader == nullptr || job.room.empty() || job.failed) return;
    job.read = job.reader->readReady(std::as_writable_bytes(std::span(job.room.data(), job.room.size())));
  }

  [[noreturn]] void run() {
    for (;;) {
      std::shared_ptr<OpenAheadJob> job;
      {
        std::unique_lock lock(_mutex);
        _ready.wait(lock, [this] { return !_jobs.empty(); });
        job = std::move(_jobs.front());
        _jobs.pop_front();
      }
      open(*job);
      job->cipher.reset();  // wipes the copy's keys
      readAhead(*job);
      job->finish();
    }
  }

  std::mutex _mutex;
  std::condition_variable _ready;
  std::deque<std::shared_ptr<OpenAheadJob>> _jobs;
};

}  // namespace

void OpenAheadJob::waitFinished() {
  std::unique_lock lock(_mutex);
  _cv.wait(lock, [this] { return _finished; });
}

void OpenAheadJob::finish() {
  {
    std::lock_guard lock(_mutex);
    _finished = true;
  }
  _cv.notify_all();
  done.post();
}

namespace {
std::atomic<int> bulkReaders{0};
}  // namespace

bool BulkReaders::note(bool bulk) {
  if (bulk != _bulk) {
    bulkReaders.fetch_add(bulk ? 1 : -1, std::memory_order_relaxed);
    _bulk = bulk;
  }
  return bulk && bulkReaders.load(std::memory_order_relaxed) > 1;
}

void submitOpenAhead(std::shared_ptr<OpenAheadJob> job) {
  // Never destroyed: the thread waits for jobs for as long as the process lives.
  static OpenAheadThread* thread = new OpenAheadThread();
  thread->submit(std::move(job));
}

}  // namespace korvel::ssh::detail
