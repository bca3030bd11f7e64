#pragma once
// FFmpeg reads a media file through a descriptor the program opened and
// checked itself, never by a name of its own: the file checked to be a
// regular file is the very file read (a name could be swapped between a
// check and a second open, and "/proc/self/fd" or FFmpeg's fd protocol
// would open it again), and no name is ever taken for a protocol.
extern "C" {
#include <libavformat/avio.h>
}

#include <string>

namespace media::ffmpeg {

// A reader of the file at `path`, opened without waiting and only when it is
// a regular file; null, with the reason in `reason`, otherwise.
AVIOContext* OpenCheckedFile(const std::string& path, std::string* reason);

// The errno of the first read or seek of the file that failed (EIO, or
// ENOTCONN from a share whose server went away), 0 while all succeeded.
// FFmpeg takes a failed read for the end of the file; this tells them apart.
int CheckedFileError(const AVIOContext* io);

// Frees the reader and closes its file; null is allowed.
void CloseCheckedFile(AVIOContext* io);

}  // namespace media::ffmpeg
