/*
 * Wraps a checked, already open file descriptor in a read-only FFmpeg I/O context whose read and
 * seek callbacks act on that descriptor. A CheckedFile, passed as the context's opaque pointer,
 * holds the descriptor and the errno of the first failure; ReadSome and SeekTo set that errno, and
 * CheckedFileError reports it. Contexts made here are released through CloseCheckedFile, which
 * also closes the descriptor.
 */
#include "checked_file_io.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/regular_file.h"

namespace media::ffmpeg {

namespace {

struct CheckedFile {
  int fd = -1;
  int error = 0;  // the first failure's errno
};

// FFmpeg's code for a failure, noted first.
int Failed(CheckedFile* file) {
  const int error = errno;
  // Later failures never replace the first recorded errno.
  if (file->error == 0) file->error = error;
  return AVERROR(error);
}

int ReadSome(void* opaque, uint8_t* buffer, int size) {
  auto* file = static_cast<CheckedFile*>(opaque);
  for (;;) {
    const ssize_t n = ::read(file->fd, buffer, static_cast<size_t>(size));
    // A read interrupted by a signal is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(file);
    // FFmpeg wants AVERROR_EOF, not 0, at the end of the file.
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
  }
}

int64_t SeekTo(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<CheckedFile*>(opaque);
  // AVSEEK_SIZE asks for the file's size; fstat answers it without moving the offset.
  if (whence & AVSEEK_SIZE) {
    struct stat status {};
    return ::fstat(file->fd, &status) == 0 ? static_cast<int64_t>(status.st_size) : Failed(file);
  }
  // The AVSEEK_FORCE bit is cleared so lseek gets a plain SEEK_SET, SEEK_CUR or SEEK_END.
  const off_t at = ::lseek(file->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  // A seek outside the file is the caller's mistake, not the file's.
  if (at < 0) return errno == EINVAL ? AVERROR(EINVAL) : Failed(file);
  return static_cast<int64_t>(at);
}

constexpr int kBufferBytes = 32 * 1024;

}  // namespace

AVIOContext* OpenCheckedFile(const std::string& path, std::string* reason) {
  const sys::RegularFile file = sys::OpenRegularFile(path.c_str());
  if (file.fd < 0) {
    *reason = file.reason;
    return nullptr;
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  auto* opened = new (std::nothrow) CheckedFile{file.fd};
  // Write flag 0 and no write callback make the context read-only.
  AVIOContext* io = buffer != nullptr && opened != nullptr
                        ? avio_alloc_context(buffer, kBufferBytes, 0, opened, ReadSome, nullptr, SeekTo)
                        : nullptr;
  if (io == nullptr) {
    av_free(buffer);
    delete opened;
    ::close(file.fd);
    *reason = "out of memory";
  }
  return io;
}

int CheckedFileError(const AVIOContext* io) {
  const auto* opened = io != nullptr ? static_cast<const CheckedFile*>(io->opaque) : nullptr;
  return opened != nullptr ? opened->error : 0;
}

void CloseCheckedFile(AVIOContext* io) {
  if (io == nullptr) return;
  auto* opened = static_cast<CheckedFile*>(io->opaque);
  av_freep(&io->buffer);  // FFmpeg may have replaced the one it was given
  avio_context_free(&io);
  if (opened != nullptr) ::close(opened->fd);
  delete opened;
}

}  // namespace media::ffmpeg
