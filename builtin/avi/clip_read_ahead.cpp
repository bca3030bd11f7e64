#include "avi/clip_read_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "avi/avi_log.h"
#include "platform/media/audio_stream_reader.h"
#include "platform/media/clip_pacing.h"

namespace lv {

namespace {

std::atomic<uint32_t> g_quietMs{ClipReadAhead::kQuietMs};

// A reader held this long in one call when the source closes is taken for
// held by its file, and is not waited for.
constexpr int64_t kHeldMs = 100;
// The longest a close waits for a reader that is decoding, not held.
constexpr int64_t kLongestCloseWaitMs = 2000;
// Samples of sound the reader reads in one call at most.
constexpr int64_t kSoundBlock = 4096;
// How often a wait for the reader looks again at the file's silence and at
// the pacing.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
             .count() +
         1;  // never 0, which means "outside a call"
}

bool Exact() { return media::GetClipPacing() == media::ClipPacing::Exact; }

}  // namespace

struct ClipReadAhead::State {
  // Set before the reader starts, then only read.
  std::string path;
  std::string sayDamage;
  media::VideoStreamInfo info;
  size_t frameBytes = 0;
  int framesAhead = 1;
  int channels = 0;
  int64_t soundAhead = 0;  // samples decoded ahead at most
  int64_t soundStartLength = 0;
  bool withSound = false;

  // The reader thread's own.
  std::unique_ptr<media::VideoStreamReader> video;
  std::unique_ptr<media::AudioStreamReader> audio;
  bool damageTold = false;

  std::mutex lock;
  std::condition_variable changed;  // a wish of the showing thread, a frame or sound decoded, the stop
  bool stop = false;
  // The run of frames the reader is on: from `runFrom` (frames before it are
  // taken or not wanted) to the one it decodes next.
  uint64_t generation = 0;
  int64_t runFrom = 0;
  int64_t want = 0;  // the latest frame asked for in this run
  bool asked = false;  // a frame was asked for: until then only the first is decoded, for the first note
  int64_t next = 0;
  bool runEnded = false;
  std::deque<Picture> ready;  // in order; no pixels: the frame gave no picture
  std::vector<std::vector<uint8_t>> spare;
  std::vector<uint8_t> first;  // frame 0, kept for restarts and loops
  // Sound decoded from `soundFrom` on; the reader goes on at `soundNext`.
  uint64_t soundGeneration = 0;
  int64_t soundFrom = 0;
  int64_t soundNext = 0;
  bool soundEnded = false;
  std::deque<int16_t> sound;
  std::vector<int16_t> soundStart;  // the stream's first samples, for restarts and loops
  bool quietTold = false;
  bool waitGivenUp = false;  // exact takes no longer wait for the call the reader is held in
  int64_t quietSince = 0;

  std::atomic<int64_t> callSince{0};  // when the reader entered the call on the file it is in; 0 outside
  std::atomic<int64_t> packets{0};

  // Under the lock.
  std::vector<uint8_t> Spare() {
    if (spare.empty()) return std::vector<uint8_t>(frameBytes);
    std::vector<uint8_t> buffer = std::move(spare.back());
    spare.pop_back();
    return buffer;
  }
  void Recycle(std::vector<uint8_t>&& buffer) {
    if (buffer.size() == frameBytes && spare.size() < 2) spare.push_back(std::move(buffer));
  }
  int AheadOfWish() const {
    int count = 0;
    for (const Picture& p : ready) count += p.index > want;
    return count;
  }
  // Drops the frames a later one at or before the wish stands in for.
  void Prune() {
    int keep = -1;
    for (int i = 0; i < static_cast<int>(ready.size()) && ready[i].index <= want; ++i)
      if (!ready[i].pixels.empty()) keep = i;
    for (int i = 0; i < keep; ++i) {
      Recycle(std::move(ready.front().pixels));
      ready.pop_front();
    }
  }
  void ClearRun() {
    for (Picture& p : ready) Recycle(std::move(p.pixels));
    ready.clear();
    ++generation;
    runEnded = false;
  }

  // The reader's calls on the file are bracketed by these.
  void EnterCall() { callSince.store(NowMs()); }
  void LeaveCall() {
    bool answered;
    int64_t quietFor;
    {
      std::lock_guard hold(lock);
      callSince.store(0);
      answered = quietTold;
      quietFor = NowMs() - quietSince;
      quietTold = false;
      waitGivenUp = false;
    }
    if (answered)
      AviLog("AVI source: \"%s\" answers again, after %lld s: the clip plays on", path.c_str(),
             static_cast<long long>(quietFor / 1000));
  }
};

ClipReadAhead::ClipReadAhead(const std::string& path, std::unique_ptr<media::VideoStreamReader> video,
                             std::unique_ptr<media::AudioStreamReader> audio, std::string sayDamage)
    : info_(video->Info()), state_(std::make_shared<State>()) {
  State& s = *state_;
  s.path = path;
  s.sayDamage = std::move(sayDamage);
  s.info = info_;
  s.frameBytes = static_cast<size_t>(info_.width) * static_cast<size_t>(std::abs(info_.height)) * 4;
  s.framesAhead = static_cast<int>(
      std::clamp<int64_t>(kMostBytesAhead / std::max<int64_t>(1, static_cast<int64_t>(s.frameBytes)), 1, kFramesAhead));
  if (audio) {
    const media::AudioStreamInfo& sound = audio->Info();
    s.channels = sound.channels;
    s.soundAhead = std::max(kSoundBlock, int64_t{sound.sampleRate} / 2);
    s.soundStartLength = s.soundAhead;
    s.withSound = s.channels > 0;
  }
  s.video = std::move(video);
  s.audio = std::move(audio);
  std::shared_ptr<State> shared = state_;
  if (!thread_.Start([shared] { Read(shared); })) {
    // No thread: nothing is ever decoded, and the picture stays empty.
    AviLog("AVI source: \"%s\": no thread to read it on", path.c_str());
  }
}

ClipReadAhead::~ClipReadAhead() {
  {
    std::lock_guard hold(state_->lock);
    state_->stop = true;
  }
  state_->changed.notify_all();
  const int64_t deadline = NowMs() + kLongestCloseWaitMs;
  while (!thread_.Join(5)) {
    const int64_t since = state_->callSince.load();
    const int64_t now = NowMs();
    if ((since != 0 && now - since > kHeldMs) || now > deadline) break;  // left to end by itself
  }
}

void ClipReadAhead::SetQuietMsForTests(uint32_t ms) { g_quietMs.store(ms); }

int64_t ClipReadAhead::PacketsDecoded() const { return state_->packets.load(); }

void ClipReadAhead::WatchQuiet() {
  State& s = *state_;
  const int64_t since = s.callSince.load();
  if (since == 0 || NowMs() - since < g_quietMs.load()) return;
  {
    std::lock_guard hold(s.lock);
    if (s.quietTold || s.callSince.load() == 0) return;
    s.quietTold = true;
    s.quietSince = s.callSince.load();
  }
  // The name alone: asking the file system about the file would wait too.
  AviLog("AVI source: \"%s\" has not answered for %u s: its disk or share stalls; the clip holds its picture "
         "while the show goes on",
         s.path.c_str(), g_quietMs.load() / 1000);
}

bool ClipReadAhead::KeepWaiting() {
  WatchQuiet();
  if (!Exact()) return false;
  State& s = *state_;
  const int64_t since = s.callSince.load();
  const uint32_t limit = g_quietMs.load() * 2 / 3;
  if (since == 0 || NowMs() - since < limit) return true;
  bool tell;
  {
    std::lock_guard hold(s.lock);
    tell = !s.waitGivenUp && s.callSince.load() != 0;
    s.waitGivenUp = true;
  }
  if (tell)
    AviLog("AVI source: \"%s\" has not answered for %u s: the render goes on with the clip's picture before, "
           "until the file answers",
           s.path.c_str(), limit / 1000);
  return false;
}

bool ClipReadAhead::TakeFrame(int64_t index, Wait wait, Picture* picture) {
  WatchQuiet();
  State& s = *state_;
  std::unique_lock hold(s.lock);
  if (!s.asked) {
    s.asked = true;
    s.changed.notify_all();
  }
  if (index < s.runFrom) {
    s.ClearRun();
    s.runFrom = s.next = s.want = index;
    s.changed.notify_all();
    if (index == 0 && !s.first.empty()) {
      // A restart or a loop shows its first frame at once; the reader goes
      // on from the second.
      picture->index = 0;
      picture->pixels = s.Spare();
      std::memcpy(picture->pixels.data(), s.first.data(), s.frameBytes);
      s.runFrom = s.next = 1;
      return true;
    }
  }
  if (index > s.want) {
    s.want = index;
    s.Prune();
    s.changed.notify_all();
  }
  auto done = [&] {
    return s.stop || s.runEnded || s.next > index || (!s.ready.empty() && s.ready.back().index >= index);
  };
  if (wait == Wait::kBriefly) {
    const int64_t since = s.callSince.load();
    if (since == 0 || NowMs() - since < kBriefWaitMs)
      s.changed.wait_for(hold, std::chrono::milliseconds(kBriefWaitMs), done);
  } else if (wait == Wait::kForIt) {
    while (!done()) {
      hold.unlock();
      const bool keep = KeepWaiting();
      hold.lock();
      if (!keep || done()) break;
      s.changed.wait_for(hold, kWaitSlice);
    }
  }
  int taken = -1;
  int last = -1;
  for (int i = 0; i < static_cast<int>(s.ready.size()) && s.ready[i].index <= index; ++i) {
    last = i;
    if (!s.ready[i].pixels.empty()) taken = i;
  }
  if (last < 0) return false;
  // Frames up to the last at or before the wish are used up, shown or not.
  s.runFrom = s.ready[last].index + 1;
  if (taken >= 0) *picture = std::move(s.ready[taken]);
  for (int i = 0; i <= last; ++i) {
    if (i != taken) s.Recycle(std::move(s.ready.front().pixels));
    s.ready.pop_front();
  }
  s.changed.notify_all();
  return taken >= 0;
}

void ClipReadAhead::GiveBack(Picture&& picture) {
  std::lock_guard hold(state_->lock);
  state_->Recycle(std::move(picture.pixels));
  picture.index = -1;
}

int64_t ClipReadAhead::TakeSound(int64_t first, int64_t count, void* out, bool wait) {
  State& s = *state_;
  if (!s.withSound || count <= 0) return 0;
  WatchQuiet();
  std::unique_lock hold(s.lock);
  if (first != s.soundFrom) {
    ++s.soundGeneration;
    s.sound.clear();
    s.soundFrom = s.soundNext = first;
    s.soundEnded = false;
    if (first == 0 && !s.soundStart.empty()) {
      s.sound.assign(s.soundStart.begin(), s.soundStart.end());
      s.soundNext = static_cast<int64_t>(s.soundStart.size()) / s.channels;
    }
    s.changed.notify_all();
  }
  auto buffered = [&] { return static_cast<int64_t>(s.sound.size()) / s.channels; };
  if (wait) {
    while (!s.stop && !s.soundEnded && buffered() < count) {
      hold.unlock();
      const bool keep = KeepWaiting();
      hold.lock();
      if (!keep || s.stop || s.soundEnded || buffered() >= count) break;
      s.changed.wait_for(hold, kWaitSlice);
    }
  }
  const int64_t taken = std::min(count, buffered());
  const auto end = s.sound.begin() + taken * s.channels;
  std::copy(s.sound.begin(), end, static_cast<int16_t*>(out));
  s.sound.erase(s.sound.begin(), end);
  s.soundFrom += taken;
  if (taken > 0) s.changed.notify_all();
  return taken;
}

void ClipReadAhead::Read(const std::shared_ptr<State>& shared) {
  State& s = *shared;
  const int pitch = s.info.width * 4;
  std::vector<int16_t> block;
  uint32_t retryMs = 0;  // the wait before the next try of a file whose reads failed; 0 while they succeed

  // A read failed: the first failure since the file last answered is told
  // (once per file and reason), the readers dropped, and the file opened
  // anew after a wait, again and again until it answers.
  auto fail = [&](const std::string& reason) {
    if (retryMs == 0)
      AviLogOncePerFile(s.path, "AVI source: can't read \"" + s.path + "\": " + reason +
                                    "; the clip holds its picture and is tried again");
    s.video.reset();
    s.audio.reset();
    retryMs = retryMs == 0 ? kFirstRetryMs : std::min(2 * retryMs, kLongestRetryMs);
  };

  for (;;) {
    if (!s.video) {
      {
        std::unique_lock hold(s.lock);
        s.changed.wait_for(hold, std::chrono::milliseconds(retryMs), [&] { return s.stop; });
        if (s.stop) return;
      }
      std::string error;
      s.EnterCall();
      std::unique_ptr<media::VideoStreamReader> video = media::OpenVideoStream(s.path, &error);
      std::unique_ptr<media::AudioStreamReader> audio;
      if (video && s.withSound) {
        media::AudioOpenResult result = media::AudioOpenResult::Failed;
        audio = media::OpenAudioStream(s.path, &result, &error);
      }
      s.LeaveCall();
      if (video && (video->Info().width != s.info.width || video->Info().height != s.info.height)) {
        error = "its frames are no longer " + std::to_string(s.info.width) + " x " + std::to_string(s.info.height);
        video.reset();
      }
      if (!video || (s.withSound && !audio)) {
        fail(error);
        continue;
      }
      s.video = std::move(video);
      s.audio = std::move(audio);
      retryMs = 0;
      AviLog("AVI source: \"%s\" reads again: the clip plays on", s.path.c_str());
    }

    enum class Job { kFrame, kSound } job;
    int64_t index = 0;
    uint64_t generation = 0;
    std::vector<uint8_t> pixels;
    int64_t soundAt = 0, soundCount = 0;
    {
      std::unique_lock hold(s.lock);
      for (;;) {
        if (s.stop) {
          hold.unlock();
          s.video.reset();
          s.audio.reset();
          return;
        }
        if (!s.runEnded) {
          // Far ahead of what was decoded: straight there (the reader decodes
          // on or seeks, whichever keeps the frames after a key frame whole).
          if (s.want > s.next + kDecodeOnFrames) s.next = s.want;
          if (s.next >= s.info.frameCount) {
            s.runEnded = true;
            s.changed.notify_all();
          }
        }
        if (!s.runEnded && s.AheadOfWish() < (s.asked ? s.framesAhead : 1)) {
          job = Job::kFrame;
          index = s.next;
          generation = s.generation;
          pixels = s.Spare();
          break;
        }
        const int64_t buffered = static_cast<int64_t>(s.sound.size()) / std::max(1, s.channels);
        if (s.withSound && !s.soundEnded && buffered < s.soundAhead) {
          job = Job::kSound;
          soundAt = s.soundNext;
          soundCount = std::min(kSoundBlock, s.soundAhead - buffered);
          generation = s.soundGeneration;
          break;
        }
        s.changed.wait(hold);
      }
    }

    if (job == Job::kFrame) {
      s.EnterCall();
      const int64_t got =
          s.video->ReadFrameWithin(index, kPacketsPerCall, pixels.data(), pitch, media::PixelOrder::BGRX);
      s.LeaveCall();
      s.packets.store(s.video->PacketsDecoded());
      if (s.video->KeyFramesDamaged() && !s.damageTold) {
        s.damageTold = true;
        AviLogOncePerFile(s.path, s.sayDamage);
      }
      if (got == media::VideoStreamReader::kReadFailed) {
        const std::string reason = s.video->ReadFailure();
        {
          std::lock_guard hold(s.lock);
          s.Recycle(std::move(pixels));
        }
        fail(reason);
        continue;
      }
      std::lock_guard hold(s.lock);
      if (generation != s.generation) {
        s.Recycle(std::move(pixels));
        continue;
      }
      if (got == 0 && index == 0 && s.first.empty()) s.first = pixels;
      if (got == index) {
        s.ready.push_back({index, std::move(pixels)});
        s.next = index + 1;
      } else if (got >= 0) {
        // The call's packets ran out short of the frame: the one reached is
        // shown meanwhile, and the next call goes on towards it.
        if (got >= s.runFrom && (s.ready.empty() || got > s.ready.back().index))
          s.ready.push_back({got, std::move(pixels)});
        else
          s.Recycle(std::move(pixels));
      } else {
        // No picture for it: the one before stays.
        s.Recycle(std::move(pixels));
        s.ready.push_back({index, {}});
        s.next = index + 1;
      }
      s.Prune();
      s.changed.notify_all();
      continue;
    }

    block.resize(static_cast<size_t>(soundCount * s.channels));
    s.EnterCall();
    const int64_t got = s.audio->Read(soundAt, soundCount, block.data());
    s.LeaveCall();
    const std::string notice = s.audio->TakeNotice();
    if (!notice.empty()) AviLogOncePerFile(s.path, "AVI source: \"" + s.path + "\": " + notice);
    const std::string failure = s.audio->ReadFailure();
    {
      std::lock_guard hold(s.lock);
      if (generation == s.soundGeneration) {
        s.sound.insert(s.sound.end(), block.begin(), block.begin() + got * s.channels);
        s.soundNext = soundAt + got;
        if (got < soundCount && failure.empty()) s.soundEnded = true;
        const int64_t cached = static_cast<int64_t>(s.soundStart.size()) / s.channels;
        if (soundAt == cached && cached < s.soundStartLength) {
          const int64_t more = std::min(got, s.soundStartLength - cached);
          s.soundStart.insert(s.soundStart.end(), block.begin(), block.begin() + more * s.channels);
        }
        s.changed.notify_all();
      }
    }
    if (!failure.empty()) fail(failure);
  }
}

}  // namespace lv
