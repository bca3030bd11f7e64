#include "capture/capture_writer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture/capture_record.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/sys/unfinished_name.h"

namespace lv {
namespace {

constexpr char kStalledText[] = "the disk stopped answering";
// Each record goes down the channel behind its length and the time it was made.
constexpr size_t kFrameHeaderBytes = 8;
constexpr size_t kLongestRecord = kCaptureSpectrumRecordBytes;
constexpr auto kFinishLook = std::chrono::milliseconds(5);
constexpr int kSocketBytes = 32 << 10;

// What the writing process tells the recording, in memory both share.
struct Progress {
  std::atomic<uint64_t> wholeBytes{0};  // records written whole, from the start
  std::atomic<uint32_t> lastMs{0};      // when the last of them was made
  std::atomic<int> writeError{0};       // the first write that failed
  std::atomic<int> syncError{0};
  // From the recording: how it ended (0: it did not say, the program went
  // away; 1: keep the file at its name; 2: throw it away); it was cut short
  // (nothing written means nothing kept); the caller was told the file stays
  // at its temporary name.
  std::atomic<int> end{0};
  std::atomic<int> cutShort{0};
  std::atomic<int> letGo{0};
  // Where the file ended: 0 not yet, 1 at its name, 2 at the temporary name,
  // 3 removed.
  std::atomic<int> outcome{0};
  std::atomic<int> renameError{0};
  std::atomic<int> finished{0};
};
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

bool ReadWhole(int in, uint8_t* into, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(in, into + done, count - done);
    if (got > 0) {
      done += size_t(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// The writing process: only calls that are safe after fork in a program of
// many threads. Reads records from the channel until it closes, writes them to
// the file, then finishes the file as the recording asked.
[[noreturn]] void WriteRecords(int in, int file, Progress* progress, const char* tempPath, const char* target,
                               uint8_t* buffer) {
  bool failed = false;
  uint64_t whole = 0;
  for (;;) {
    uint8_t header[kFrameHeaderBytes];
    if (!ReadWhole(in, header, sizeof header)) break;
    const uint32_t length = GetU32(header);
    if (length > kLongestRecord || !ReadWhole(in, buffer, length)) break;
    if (failed) continue;
    size_t done = 0;
    while (done < length) {
      const ssize_t written = ::write(file, buffer + done, length - done);
      if (written > 0) {
        done += size_t(written);
        continue;
      }
      if (written < 0 && errno == EINTR) continue;
      failed = true;
      progress->writeError.store(written < 0 ? errno : ENOSPC);
      break;
    }
    if (failed) continue;
    whole += length;
    progress->lastMs.store(GetU32(header + 4));
    progress->wholeBytes.store(whole);
  }
  int outcome;
  const int end = progress->end.load();
  if (end == 2) {
    ::close(file);
    ::unlink(tempPath);
    outcome = 3;
  } else {
    // A record the disk cut short goes: the file ends where a record ends.
    if (failed) (void)::ftruncate(file, off_t(whole));
    if (::fsync(file) != 0 && errno != EINVAL) progress->syncError.store(errno);
    ::close(file);
    if (whole == 0 && (failed || progress->cutShort.load() != 0)) {
      // Nothing was recorded: whatever was at the name stays.
      ::unlink(tempPath);
      outcome = 3;
    } else if (end == 0 || progress->letGo.load() != 0) {
      // Never closed (the program was killed): what was recorded stays
      // where it is, and whatever was at the name too.
      outcome = 2;
    } else if (::rename(tempPath, target) == 0) {
      outcome = 1;
    } else {
      progress->renameError.store(errno);
      outcome = 2;
    }
  }
  progress->outcome.store(outcome);
  progress->finished.store(1);
  ::_exit(0);
}

}  // namespace

// What the recording shares with its thread, which holds it too: a thread let
// go by Close still has it.
struct CaptureWriter::Shared {
  ~Shared() {
    if (progress != nullptr) {
      progress->~Progress();
      ::munmap(progress, sizeof(Progress));
    }
  }

  int channel = -1;  // to the writing process
  pid_t writer = -1;
  Progress* progress = nullptr;
  std::string tempPath;
  Clock clock = nullptr;
  uint32_t startMs = 0;
  Limits limits;

  std::mutex mutex;
  std::condition_variable wake;   // records queued, or the end asked for
  std::condition_variable ended;  // the writing has finished
  // Under `mutex`.
  std::vector<uint8_t> queued;
  size_t inFlight = 0;   // taken by the thread, not yet in the channel
  bool stopped = false;  // no record is taken any more
  bool ending = false;
  bool finished = false;
  RecordingReports* reports = nullptr;
  RecordingKept kept;

  // Under `mutex`: what the writing process has written so far.
  void Look() {
    if (progress->wholeBytes.load() > 0)
      kept.seconds = static_cast<uint32_t>(progress->lastMs.load() - startMs) / 1000.0;
    if (const int code = progress->writeError.load(); code != 0)
      // Nothing more is recorded: a gap would leave the events after it
      // misplaced against the spectra, and notes hanging.
      Stop(std::strerror(code), code == ENOSPC || code == EDQUOT);
  }

  void Stop(const std::string& why, bool diskFull) {
    stopped = true;
    progress->cutShort.store(1);
    if (!kept.failure.empty()) return;
    kept.diskFull = diskFull;
    kept.failure = why;
    sys::Log("CaptureWriter: recording into %s stopped after %.1f s: %s", tempPath.c_str(), kept.seconds,
             why.c_str());
    // Under the queue's lock: the report only posts, and a Close that let
    // the writing go has taken it away.
    if (reports != nullptr) reports->WriteFailed(kept);
  }

  static void Run(const std::shared_ptr<Shared>& shared);
};

void CaptureWriter::Shared::Run(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  std::vector<uint8_t> batch;
  bool channelOpen = true;
  for (;;) {
    {
      std::unique_lock lock(s.mutex);
      s.Look();
      s.wake.wait(lock, [&s] { return !s.queued.empty() || s.ending; });
      if (s.queued.empty()) break;
      batch.clear();
      batch.swap(s.queued);
      s.inFlight = batch.size();
    }
    // Waits here, holding no lock, while the writing process is held.
    size_t done = 0;
    while (channelOpen && done < batch.size()) {
      const ssize_t written = ::send(s.channel, batch.data() + done, batch.size() - done, MSG_NOSIGNAL);
      if (written > 0) {
        done += size_t(written);
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else {
        channelOpen = false;  // the writing process is gone
      }
    }
    std::lock_guard lock(s.mutex);
    s.inFlight = 0;
    if (!channelOpen && s.kept.failure.empty()) s.Stop("the recording's writer ended", false);
  }
  ::close(s.channel);
  // The writing process finishes the file; it may be held as long as the disk
  // is. Looked at, not waited for: whoever reaps it, the flag tells.
  for (int status;;) {
    if (s.progress->finished.load() != 0) {
      ::waitpid(s.writer, &status, 0);
      break;
    }
    const pid_t ended = ::waitpid(s.writer, &status, WNOHANG);
    if (ended == s.writer || (ended < 0 && errno == ECHILD)) break;
    std::this_thread::sleep_for(kFinishLook);
  }
  std::lock_guard lock(s.mutex);
  s.Look();
  if (const int code = s.progress->syncError.load(); code != 0 && s.kept.failure.empty()) {
    s.kept.diskFull = code == ENOSPC || code == EDQUOT;
    s.kept.failure = std::strerror(code);
  }
  switch (s.progress->outcome.load()) {
    case 1: s.kept.path = s.kept.target; break;
    case 3: s.kept.path.clear(); break;
    default:  // at the temporary name, or the writing process ended early
      s.kept.path = s.progress->wholeBytes.load() > 0 ? s.tempPath : std::string();
      break;
  }
  if (const int code = s.progress->renameError.load(); code != 0)
    sys::Log("CaptureWriter: %s could not be moved to %s: %s", s.tempPath.c_str(), s.kept.target.c_str(),
             std::strerror(code));
  if (s.progress->letGo.load() != 0)
    sys::Log("CaptureWriter: the disk answered after the recording ended: %s", RecordingLogText(s.kept).c_str());
  s.finished = true;
  s.ended.notify_all();
}

std::unique_ptr<CaptureWriter> CaptureWriter::Create(const std::string& path, std::string* error, Clock clock,
                                                     RecordingReports* reports, Limits limits) {
  std::string tempPath = sys::UnfinishedName(path);
  const int file = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) {
    if (error != nullptr) *error = tempPath + ": " + std::strerror(errno);
    return nullptr;
  }
  return Adopt(file, path, std::move(tempPath), clock, reports, limits);
}

std::unique_ptr<CaptureWriter> CaptureWriter::Adopt(int file, std::string path, std::string tempPath, Clock clock,
                                                    RecordingReports* reports, Limits limits) {
  auto shared = std::make_shared<Shared>();
  shared->tempPath = std::move(tempPath);
  shared->clock = clock != nullptr ? clock : sys::TimeMs;
  shared->startMs = shared->clock();
  shared->limits = limits;
  shared->reports = reports;
  shared->kept.target = std::move(path);
  shared->kept.path = shared->tempPath;

  void* memory = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  int ends[2] = {-1, -1};
  // A socket pair rather than a pipe: a send to a writing process that has
  // gone fails without a signal that would end the program.
  if (memory == MAP_FAILED || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    sys::Log("CaptureWriter: no writer for %s: %s", shared->tempPath.c_str(), std::strerror(errno));
    if (memory != MAP_FAILED) ::munmap(memory, sizeof(Progress));
    ::close(file);
    ::unlink(shared->tempPath.c_str());
    return nullptr;
  }
  shared->progress = new (memory) Progress();
  // The queue is the bound: the socket holds little besides it.
  const int socketBytes = kSocketBytes;
  (void)::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &socketBytes, sizeof socketBytes);
  // Made before the fork: the writing process allocates nothing.
  std::vector<uint8_t> buffer(kLongestRecord);
  const std::string target = shared->kept.target;
  const pid_t writer = ::fork();
  if (writer == 0) {
    // The writing process keeps the channel and the file alone: a display
    // connection or a test's output pipe held open would outlive the program.
    const int in = ::fcntl(ends[0], F_DUPFD, 10);
    const int out = ::fcntl(file, F_DUPFD, 10);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(1);
    ::close_range(2, ~0u, 0);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
    ::signal(SIGPIPE, SIG_IGN);
    WriteRecords(0, 1, shared->progress, shared->tempPath.c_str(), target.c_str(), buffer.data());
  }
  ::close(ends[0]);
  ::close(file);
  if (writer < 0) {
    sys::Log("CaptureWriter: no writer for %s: %s", shared->tempPath.c_str(), std::strerror(errno));
    ::close(ends[1]);
    ::unlink(shared->tempPath.c_str());
    return nullptr;
  }
  shared->channel = ends[1];
  shared->writer = writer;
  RecordingKept kept = shared->kept;
  return std::unique_ptr<CaptureWriter>(new CaptureWriter(std::move(shared), std::move(kept)));
}

CaptureWriter::CaptureWriter(std::shared_ptr<Shared> shared, RecordingKept kept)
    : shared_(std::move(shared)), kept_(std::move(kept)) {
  thread_ = std::thread([shared = shared_] { Shared::Run(shared); });
}

CaptureWriter::~CaptureWriter() {
  // Never closed: the recording is abandoned and the target left as it was.
  if (!closed_) EndWriter(false);
}

bool CaptureWriter::EndWriter(bool keep) {
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  s.stopped = true;
  s.ending = true;
  s.progress->end.store(keep ? 1 : 2);
  s.wake.notify_all();
  const bool finished =
      s.ended.wait_for(lock, std::chrono::milliseconds(s.limits.closeWaitMs), [&s] { return s.finished; });
  if (!finished) {
    s.progress->letGo.store(1);
    s.reports = nullptr;
  }
  lock.unlock();
  if (finished) {
    thread_.join();
  } else {
    sys::Log("CaptureWriter: %s has not answered for %u ms: its writing is left to finish on its own",
             s.tempPath.c_str(), static_cast<unsigned>(s.limits.closeWaitMs));
    thread_.detach();
  }
  return finished;
}

void CaptureWriter::Put(const uint8_t* bytes, size_t count) {
  Shared& s = *shared_;
  std::lock_guard lock(s.mutex);
  s.Look();
  if (s.stopped) return;
  if (s.queued.size() + s.inFlight + kFrameHeaderBytes + count > s.limits.queueBytes) {
    // The disk has not taken a queue's worth: recording stops here, the
    // records queued still go to the file should it answer.
    s.Stop(kStalledText, false);
    return;
  }
  uint8_t header[kFrameHeaderBytes];
  PutU32(header, static_cast<uint32_t>(count));
  PutU32(header + 4, s.clock());
  s.queued.insert(s.queued.end(), header, header + sizeof header);
  s.queued.insert(s.queued.end(), bytes, bytes + count);
  s.wake.notify_one();
}

void CaptureWriter::WriteEvent(const MidiEvent& event) {
  uint8_t record[kCaptureEventRecordBytes];
  record[0] = kCaptureEventRecord;
  PutU32(record + 1, event.message);
  PutU32(record + 5, event.time);
  Put(record, sizeof record);
}

void CaptureWriter::WriteSpectrum(const float* spectrum) {
  uint8_t record[kCaptureSpectrumRecordBytes];
  record[0] = kCaptureSpectrumRecord;
  for (int i = 0; i < kCaptureSpectrumValues; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &spectrum[i], 4);
    PutU32(record + 1 + 4 * i, bits);
  }
  Put(record, sizeof record);
}

bool CaptureWriter::Close() {
  if (closed_) return kept_.Whole();
  closed_ = true;
  const bool finished = EndWriter(true);
  Shared& s = *shared_;
  {
    std::lock_guard lock(s.mutex);
    if (!finished) s.Look();
    kept_ = s.kept;
    if (!finished) {
      // The records written so far lie under the temporary name, where the
      // writing leaves them when the disk answers.
      if (kept_.failure.empty()) kept_.failure = kStalledText;
      kept_.path = s.progress->wholeBytes.load() > 0 ? s.tempPath : std::string();
    }
  }
  sys::Log("CaptureWriter: %s", RecordingLogText(kept_).c_str());
  return kept_.Whole();
}

}  // namespace lv
