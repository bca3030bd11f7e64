#include "capture/capture_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "capture/capture_record.h"
#include "platform/sys/log.h"
#include "platform/sys/clock.h"
#include "platform/sys/unfinished_name.h"

namespace lv {

std::unique_ptr<CaptureWriter> CaptureWriter::Create(const std::string& path, std::string* error, Clock clock,
                                                     RecordingReports* reports) {
  std::string tempPath = sys::UnfinishedName(path);
  const int file = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) {
    if (error != nullptr) *error = tempPath + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<CaptureWriter>(
      new CaptureWriter(path, std::move(tempPath), file, clock != nullptr ? clock : sys::TimeMs, reports));
}

CaptureWriter::CaptureWriter(std::string path, std::string tempPath, int file, Clock clock, RecordingReports* reports)
    : tempPath_(std::move(tempPath)), file_(file), clock_(clock), reports_(reports), startMs_(clock()) {
  kept_.target = std::move(path);
  kept_.path = tempPath_;
}

CaptureWriter::~CaptureWriter() {
  // Never closed: the recording is abandoned and the target left as it was.
  if (file_ < 0) return;
  ::close(file_);
  std::error_code ignored;
  std::filesystem::remove(tempPath_, ignored);
}

void CaptureWriter::Write(const void* bytes, size_t count) {
  if (file_ < 0 || !kept_.failure.empty()) return;
  const auto* at = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t written = ::write(file_, at + done, count - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // Nothing more is recorded: a gap would leave the events after it
    // misplaced against the spectra, and notes hanging.
    const int code = written < 0 ? errno : ENOSPC;
    kept_.diskFull = code == ENOSPC || code == EDQUOT;
    kept_.failure = std::strerror(code);
    sys::Log("CaptureWriter: writing %s failed after %.1f s: %s", tempPath_.c_str(), kept_.seconds,
             kept_.failure.c_str());
    if (reports_ != nullptr) reports_->WriteFailed(kept_);
    return;
  }
  wholeBytes_ += count;
  kept_.seconds = static_cast<uint32_t>(clock_() - startMs_) / 1000.0;
}

void CaptureWriter::WriteEvent(const MidiEvent& event) {
  uint8_t record[kCaptureEventRecordBytes];
  record[0] = kCaptureEventRecord;
  PutU32(record + 1, event.message);
  PutU32(record + 5, event.time);
  Write(record, sizeof record);
}

void CaptureWriter::WriteSpectrum(const float* spectrum) {
  uint8_t record[kCaptureSpectrumRecordBytes];
  record[0] = kCaptureSpectrumRecord;
  for (int i = 0; i < kCaptureSpectrumValues; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &spectrum[i], 4);
    PutU32(record + 1 + 4 * i, bits);
  }
  Write(record, sizeof record);
}

bool CaptureWriter::Close() {
  if (file_ < 0) return kept_.Whole();
  const bool failed = !kept_.failure.empty();
  // A record the disk cut short goes: the file ends where a record ends.
  if (failed && ::ftruncate(file_, static_cast<off_t>(wholeBytes_)) != 0)
    sys::Log("CaptureWriter: the last record of %s could not be trimmed: %s", tempPath_.c_str(), std::strerror(errno));
  if (::fsync(file_) != 0 && errno != EINVAL && kept_.failure.empty()) {
    kept_.diskFull = errno == ENOSPC || errno == EDQUOT;
    kept_.failure = std::strerror(errno);
  }
  ::close(file_);
  file_ = -1;

  std::error_code code;
  if (failed && wholeBytes_ == 0) {
    // Nothing was recorded: whatever was at the name stays.
    std::filesystem::remove(tempPath_, code);
    kept_.path.clear();
  } else {
    std::filesystem::rename(tempPath_, kept_.target, code);
    if (code)
      sys::Log("CaptureWriter: %s could not be moved to %s: %s", tempPath_.c_str(), kept_.target.c_str(),
               code.message().c_str());
    else
      kept_.path = kept_.target;
  }
  sys::Log("CaptureWriter: %s", RecordingLogText(kept_).c_str());
  return kept_.Whole();
}

}  // namespace lv
