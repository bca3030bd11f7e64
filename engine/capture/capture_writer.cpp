#include "capture/capture_writer.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "capture/capture_record.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/sys/unfinished_name.h"

namespace lv {
namespace {

constexpr char kStalledText[] = "the disk stopped answering";

// Where a record ends in a batch, and when it was made.
struct RecordEnd {
  size_t end;
  uint32_t ms;
};

}  // namespace

// What the writer thread shares with the recording. The thread holds it too,
// so a writer let go by Close still has it.
struct CaptureWriter::Shared {
  int file = -1;
  std::string tempPath;
  Clock clock = nullptr;
  uint32_t startMs = 0;
  Limits limits;

  std::mutex mutex;
  std::condition_variable wake;   // records queued, or the end asked for
  std::condition_variable ended;  // the writer has finished
  // Under `mutex`.
  std::vector<uint8_t> queued;
  std::vector<RecordEnd> ends;
  size_t inFlight = 0;   // taken by the writer, not yet written
  bool stopped = false;  // no record is taken any more
  bool writeFailed = false;
  bool ending = false;
  bool keep = true;
  bool finished = false;
  bool letGo = false;  // Close stopped waiting: the file stays where it was said to be
  RecordingReports* reports = nullptr;
  uint64_t wholeBytes = 0;  // the records written whole, from the start
  RecordingKept kept;

  void Stop(const std::string& why, bool diskFull) {
    stopped = true;
    if (!kept.failure.empty()) return;
    kept.diskFull = diskFull;
    kept.failure = why;
    sys::Log("CaptureWriter: recording into %s stopped after %.1f s: %s", tempPath.c_str(), kept.seconds,
             why.c_str());
    // Under the queue's lock: the report only posts, and a Close that let
    // the writer go has taken it away.
    if (reports != nullptr) reports->WriteFailed(kept);
  }

  static void Run(const std::shared_ptr<Shared>& shared);
  void Finish();
};

void CaptureWriter::Shared::Run(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  std::vector<uint8_t> batch;
  std::vector<RecordEnd> ends;
  for (;;) {
    {
      std::unique_lock lock(s.mutex);
      s.wake.wait(lock, [&s] { return !s.queued.empty() || s.ending; });
      if (s.queued.empty()) break;
      batch.clear();
      ends.clear();
      batch.swap(s.queued);
      ends.swap(s.ends);
      if (s.writeFailed || !s.keep) continue;
      s.inFlight = batch.size();
    }
    size_t done = 0;
    int code = 0;
    while (done < batch.size()) {
      const ssize_t written = ::write(s.file, batch.data() + done, batch.size() - done);
      if (written > 0) {
        done += static_cast<size_t>(written);
        continue;
      }
      if (written < 0 && errno == EINTR) continue;
      code = written < 0 ? errno : ENOSPC;
      break;
    }
    std::lock_guard lock(s.mutex);
    s.inFlight = 0;
    size_t whole = 0;
    for (const RecordEnd& end : ends) {
      if (end.end > done) break;
      whole = end.end;
      s.kept.seconds = static_cast<uint32_t>(end.ms - s.startMs) / 1000.0;
    }
    s.wholeBytes += whole;
    if (code != 0) {
      // Nothing more is recorded: a gap would leave the events after it
      // misplaced against the spectra, and notes hanging.
      s.writeFailed = true;
      s.Stop(std::strerror(code), code == ENOSPC || code == EDQUOT);
    }
  }
  s.Finish();
}

void CaptureWriter::Shared::Finish() {
  bool keepFile;
  bool failed;
  uint64_t whole;
  {
    std::lock_guard lock(mutex);
    keepFile = keep;
    failed = writeFailed;
    whole = wholeBytes;
  }
  std::error_code code;
  if (!keepFile) {
    ::close(file);
    std::filesystem::remove(tempPath, code);
    std::lock_guard lock(mutex);
    finished = true;
    ended.notify_all();
    return;
  }
  // A record the disk cut short goes: the file ends where a record ends.
  if (failed && ::ftruncate(file, static_cast<off_t>(whole)) != 0)
    sys::Log("CaptureWriter: the last record of %s could not be trimmed: %s", tempPath.c_str(), std::strerror(errno));
  const int synced = ::fsync(file) != 0 && errno != EINVAL ? errno : 0;
  ::close(file);

  std::unique_lock lock(mutex);
  if (synced != 0 && kept.failure.empty()) {
    kept.diskFull = synced == ENOSPC || synced == EDQUOT;
    kept.failure = std::strerror(synced);
  }
  const bool late = letGo;
  const bool nothing = !kept.failure.empty() && whole == 0;
  lock.unlock();
  std::string path;
  if (nothing) {
    // Nothing was recorded: whatever was at the name stays.
    std::filesystem::remove(tempPath, code);
  } else if (late) {
    // The performer was told the records lie under the temporary name.
    path = tempPath;
  } else {
    std::filesystem::rename(tempPath, kept.target, code);
    if (code)
      sys::Log("CaptureWriter: %s could not be moved to %s: %s", tempPath.c_str(), kept.target.c_str(),
               code.message().c_str());
    path = code ? tempPath : kept.target;
  }
  lock.lock();
  kept.path = path;
  if (late) sys::Log("CaptureWriter: the disk answered after the recording ended: %s", RecordingLogText(kept).c_str());
  finished = true;
  ended.notify_all();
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
  shared->file = file;
  shared->tempPath = std::move(tempPath);
  shared->clock = clock != nullptr ? clock : sys::TimeMs;
  shared->startMs = shared->clock();
  shared->limits = limits;
  shared->reports = reports;
  shared->kept.target = std::move(path);
  shared->kept.path = shared->tempPath;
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
  s.keep = keep;
  s.wake.notify_all();
  const bool finished =
      s.ended.wait_for(lock, std::chrono::milliseconds(s.limits.closeWaitMs), [&s] { return s.finished; });
  if (!finished) {
    s.letGo = true;
    s.reports = nullptr;
  }
  lock.unlock();
  if (finished) {
    thread_.join();
  } else {
    sys::Log("CaptureWriter: %s has not answered for %u ms: its writer is left to finish on its own",
             s.tempPath.c_str(), static_cast<unsigned>(s.limits.closeWaitMs));
    thread_.detach();
  }
  return finished;
}

void CaptureWriter::Put(const uint8_t* bytes, size_t count) {
  Shared& s = *shared_;
  std::lock_guard lock(s.mutex);
  if (s.stopped) return;
  if (s.queued.size() + s.inFlight + count > s.limits.queueBytes) {
    // The disk has not taken a queue's worth: recording stops here, the
    // records queued still go to the file should it answer.
    s.Stop(kStalledText, false);
    return;
  }
  s.queued.insert(s.queued.end(), bytes, bytes + count);
  s.ends.push_back({s.queued.size(), s.clock()});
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
    kept_ = s.kept;
    if (!finished) {
      // The records written so far lie under the temporary name, where the
      // writer leaves them when the disk answers.
      if (kept_.failure.empty()) kept_.failure = kStalledText;
      kept_.path = s.wholeBytes > 0 ? s.tempPath : std::string();
    }
  }
  sys::Log("CaptureWriter: %s", RecordingLogText(kept_).c_str());
  return kept_.Whole();
}

}  // namespace lv
