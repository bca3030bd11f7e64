#pragma once
// A clip's file read and decoded ahead of the show on a thread of its own:
// a few frames and half a second of sound wait, decoded, for the source that
// shows them, so the thread that draws never makes a call on the file. A
// file on a share that stalls holds the clip's picture while the show goes
// on; one whose reads fail is told once, with the system's reason, and tried
// again, never taken for its end.
//
// Threads and locks: the reader thread owns the file's readers and makes
// every call on the file, and tells (through the log, once per file) what it
// finds there. The showing thread (the render thread) takes frames and sound
// and never waits for the reader unless it asks to (exact pacing, an offline
// render). They meet in a state shared under one lock, a leaf: nothing else
// is taken while it is held, and no call on the file or the device is made
// under it. The state is shared with the reader thread: when the source
// closes while the reader is held in a stalled call, the reader is left to
// end by itself when the call returns, and frees the state and the readers
// then.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/video_stream_reader.h"
#include "platform/sys/thread.h"

namespace media {
class AudioStreamReader;
}

namespace lv {

class ClipReadAhead {
 public:
  // A file that has not answered one call for this long is told by its name,
  // and told again when it answers.
  static constexpr uint32_t kQuietMs = 15000;
  // Frames decoded ahead of the one shown, fewer for very large frames: the
  // frames waiting stay within kMostBytesAhead.
  static constexpr int kFramesAhead = 3;
  static constexpr int64_t kMostBytesAhead = int64_t{96} << 20;
  // Packets one call of the reader hands the decoder at most before it looks
  // for a newer wish of the showing thread.
  static constexpr int64_t kPacketsPerCall = 24;
  // Up to this many frames past the last decoded the reader decodes on;
  // further, it goes to the frame asked for.
  static constexpr int64_t kDecodeOnFrames = 16;
  // Waits between tries of a file whose reads failed.
  static constexpr uint32_t kFirstRetryMs = 250;
  static constexpr uint32_t kLongestRetryMs = 2000;

  // One decoded frame: 32-bit pixels (media::PixelOrder::BGRX), width x 4
  // bytes a row, top row first.
  struct Picture {
    int64_t index = -1;
    std::vector<uint8_t> pixels;
  };

  // Starts reading `path` through the readers opened for it (`audio` may be
  // null: a silent clip). `sayDamage` is the line told once when the file's
  // index or key frames turn out damaged.
  ClipReadAhead(const std::string& path, std::unique_ptr<media::VideoStreamReader> video,
                std::unique_ptr<media::AudioStreamReader> audio, std::string sayDamage);
  // Stops the reader. A reader held in a call on the file is not waited for
  // past a moment: it ends by itself once the call returns.
  ~ClipReadAhead();
  ClipReadAhead(const ClipReadAhead&) = delete;
  ClipReadAhead& operator=(const ClipReadAhead&) = delete;

  const media::VideoStreamInfo& Info() const { return info_; }

  // --- The showing thread ---------------------------------------------------
  // How long a take waits for the frame itself, or the one that stands for
  // it (a frame the file skips, the last past its end): not at all; briefly
  // (kBriefWaitMs at most, and not while the reader has been held in a call
  // on the file that long: a note's first frame, which a healthy file gives
  // within a pass); or however long decoding takes, while the clip pacing
  // stays exact and the file answers (an offline render: see KeepWaiting).
  enum class Wait { kNever, kBriefly, kForIt };
  static constexpr uint32_t kBriefWaitMs = 40;

  // Takes for showing the latest frame decoded at or before `index` that was
  // not taken before. Frames already taken, or before the ones the reader is
  // on its way to, turn it back to `index` (a loop, a restart, a seek); a
  // frame far ahead sends it there. False when none is ready (the picture
  // shown should stay); the reader goes on towards `index` meanwhile. Hand
  // the picture back with GiveBack.
  bool TakeFrame(int64_t index, Wait wait, Picture* picture);
  void GiveBack(Picture&& picture);

  // Copies up to `count` samples of sound from sample `first` into `out`
  // (interleaved 16-bit, blockAlign bytes each): as many as are decoded,
  // fewer before the reader has caught up or at the end of the stream. A
  // `first` other than where the last take ended turns the reader there.
  // With `wait`, waits until `count` are there or the stream ends, as
  // KeepWaiting allows.
  int64_t TakeSound(int64_t first, int64_t count, void* out, bool wait);

  // Packets of video decoded since the clip was opened.
  int64_t PacketsDecoded() const;

  // For tests: the time after which a file that has not answered is told.
  static void SetQuietMsForTests(uint32_t ms);

 private:
  struct State;
  static void Read(const std::shared_ptr<State>& state);
  // Tells once that the file has not answered, when it has not (no call on
  // the file: the name alone).
  void WatchQuiet();
  // Whether an exact take goes on waiting for the reader: while the pacing
  // stays exact and the file answers. A reader held in one call on the file
  // for two thirds of the quiet time is waited for no longer, and the file
  // is told by name: no pass, an offline render's included, is held by a
  // file as long as a patch call takes to count as stuck.
  bool KeepWaiting();

  media::VideoStreamInfo info_;
  std::shared_ptr<State> state_;
  sys::Thread thread_;
};

}  // namespace lv
