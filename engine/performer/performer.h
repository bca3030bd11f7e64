#pragma once
// Turns MIDI into pictures. Producers on any thread queue MIDI events in a
// ring; one render thread runs passes in a loop: it paces itself, begins the
// frame, drains and dispatches the ring, renders the playing notes and
// presents. The user interface steers it only through the state and the
// channel banks, and hears of notes through posted messages.
//
// Locks, always taken in this order: the frame lock (held by the render thread
// for a whole pass; others take it to write the state, to change what a pass
// reads, to read what it writes (a save), and to end notes), then the device
// lock (a frame holds it from BeginFrame to EndScene), then the list lock; the
// ring lock is taken alone (a recording's queue lock, taken under it, is
// taken under nothing else and never waits on the disk); the knob shelf's
// readout lock is a leaf, taken inside the frame lock or alone. No code takes
// the frame lock while holding another,
// nor waits for another thread while holding the frame lock or the device lock.
// Notes end inside a frame: the pass's own, or, off the render thread's frame,
// one the call opens after the frame lock and before the list lock, since a
// patch's NoteOff makes device calls. The program's whole order, with the locks
// of the other threads that meet the device, is in platform/gfx/device_lock.h.
//
// A pass that runs long is not a stuck one: drawing a kind for the first
// time can take seconds on a loaded machine, and a pass of many such drawings
// tens of seconds. Stuck means a call that has not returned: one call into a
// patch for kStuckCallMs, or, outside patches, a pass that has made no
// progress (no call begun or ended, no step of the frame done) for as long.
// A pass whose calls keep returning is slow, however long it runs.
//   - A watch thread looks at the pass in progress and tells the user once
//     (SetStuckReport) of the call that is stuck, whatever the user does;
//     again only after a pass has ended without being stuck.
//   - The user-interface thread's takes of the frame lock (HoldFrame, and
//     every call below that takes the lock) wait for the pass in progress,
//     however long it runs, and are refused only once it is stuck; while
//     they wait the user interface goes on painting (SetUserWait). Refused,
//     the call answers false and changes nothing, and later takes only try
//     the lock until that pass ends.
//   - Takes that the program makes by itself (TryHoldFrame) never wait: they
//     try, and their caller tries again after the pass in progress. The
//     knob shelf's read (ReadBetweenPasses) is made by the render thread as
//     the pass in progress ends, so it never misses a pass end.
//   - The close (StopUnlessStuck) waits for the render thread as long as it
//     is not stuck.
//   - Each take registers a wish for the lock. When a pass ends with a wish
//     registered, the next pass waits for that thread to take the lock (and
//     so to let it go) before it takes it, so the user interface gets in
//     between two passes however long each one is. A wish whose thread does
//     not come for it within kHandOverMs is dropped, so a user interface that
//     went elsewhere does not stop the show. The wait is made holding no
//     lock, so the order above is untouched.
// Other threads wait as before.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lv/list.h"
#include "modulation/midi_controller_table.h"
#include "performance/performance.h"
#include "performer/active_note.h"
#include "performer/knob_writes.h"
#include "performer/midi_event.h"
#include "performer/param_readout.h"
#include "performer/performer_state.h"
#include "platform/sys/critical_section.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"

namespace lv {

class AudioInput;
class BankProgress;
class CaptureAudio;
class CaptureFile;
class FrameDevice;
class MessageWindow;
struct RecordingKept;

class Performer {
 public:
  static constexpr int kRingSize = 1024;  // holds at most kRingSize - 1 events
  static constexpr int kChannels = 16;
  static constexpr int kNotes = 128;
  static constexpr uint32_t kStopWaitMs = 5000;
  // One call into a patch that has run this long, or a pass outside patches
  // that has made no progress for as long, counts as stuck. Healthy first
  // drawings (shaders compiled with no cache) on a machine loaded several
  // times over its cores took up to 6.6 s: the limit stands well above.
  static constexpr uint32_t kStuckCallMs = 15000;
  // A producer that finds the ring full gives up waiting for room after this
  // long without a pass taking anything from it, so the MIDI input can still
  // be closed. Not a judgment of the render thread.
  static constexpr uint32_t kStuckPassMs = 30000;
  // How often the watch looks at the pass in progress.
  static constexpr uint32_t kWatchStepMs = 100;
  // A pass this long is logged, with its longest call into a patch.
  static constexpr uint32_t kLongPassMs = 1000;
  // How long a pass that ended waits for a registered user-interface wish.
  static constexpr uint32_t kHandOverMs = 500;

  using Clock = uint32_t (*)();
  // Offline rendering: called after every frame of capture playback up to
  // the one in which the file ends; false asks the main dialog to stop, and
  // no frame follows.
  using FrameCallback = bool (*)(void* argument);

  // `clock` gives the system milliseconds the loop paces itself by.
  explicit Performer(Clock clock = nullptr);
  ~Performer();
  Performer(const Performer&) = delete;
  Performer& operator=(const Performer&) = delete;

  // --- Thread -------------------------------------------------------------
  // Starts the render thread (above normal priority where permitted).
  bool Start();
  // Ends the render thread as the program's close does: waits for as long as
  // the render thread is not stuck (a healthy pass of any length ends), and
  // gives up as Stop does once it is. Answers whether the thread ended.
  bool StopUnlessStuck();
  // Ends the render thread, waiting at most `waitMs`; then takes every
  // channel's bank away and deletes the performance. When the thread did not
  // end in time nothing it may still touch is released: a later Stop, once
  // it has ended, finishes the job. Answers whether the thread ended.
  bool Stop(uint32_t waitMs = kStopWaitMs);
  static uint32_t ThreadProc(Performer* performer);
  // The render thread's loop: passes until `running` is cleared.
  void Run();
  // One pass of the loop. Whoever calls it acts as the render thread.
  void RunPass();

  // --- Producers (any thread) ---------------------------------------------
  // Queues the event; waits while the ring is full and passes drain it. The
  // event is dropped (and logged) once the render thread is stuck or counts
  // as not responding, or when no pass has taken anything from the ring for
  // kStuckPassMs (later events at once until a pass drains it): a producer
  // never waits on a stuck pass for good. While
  // recording, the event goes to the capture file first, stamped with the
  // system clock so that one recording never mixes two clocks.
  void PushMidi(const MidiEvent& event);
  // Queues the event only when the ring has room; never waits.
  bool TryPushMidi(const MidiEvent& event);

  // --- The user interface's waits for a pass -------------------------------
  // The thread whose takes of the frame lock are bounded by the stuck rule.
  void SetUserInterfaceThread(std::thread::id thread) { userThread_.store(thread); }
  // The frame lock, for an action that changes what passes read. On the
  // user-interface thread the hold is empty (the action must be refused) when
  // the pass in progress got stuck while it waited, or still has not ended
  // since a wait for it was refused. Other threads wait for it.
  using FrameHold = std::unique_lock<sys::CriticalSection>;
  FrameHold HoldFrame();
  // The frame lock when it is free now; never waits, refuses or reports. On
  // the user-interface thread an empty hold leaves a wish registered, so the
  // next try after the pass in progress ends gets in.
  FrameHold TryHoldFrame();
  // A wait for the frame lock was refused and the pass it waited for has not
  // ended since.
  bool NotResponding() const;
  // Where the render thread is calling a patch: the patch's kind and the note
  // it plays (-1: a knob write or a bank switch without note), or no kind
  // outside such a call.
  struct PatchCall {
    const ClassId* kind = nullptr;
    int note = -1;
  };
  PatchCall CallInProgress() const;
  // The pass in progress judged by the stuck rule. `kind` is a copy: the
  // patch's library may go while the report travels.
  struct Stuck {
    bool stuck = false;
    bool inPatch = false;  // one call into a patch has not returned
    ClassId kind{};
    int note = -1;
    uint32_t forMs = 0;  // how long the call has run (outside patches: no progress)
  };
  Stuck StuckNow() const;
  // The render thread is stuck by the rule above: a call into a patch has not
  // returned for kStuckCallMs, or its pass has made no progress outside
  // patches for as long. What a wait for it (the close's among them) asks.
  bool IsCallStuck() const { return StuckNow().stuck; }
  // Runs on the watch thread, once for a pass that gets stuck, to tell the
  // user; again only after a pass ended without getting stuck. Set before
  // Start.
  void SetStuckReport(std::function<void(const Stuck&)> report) { stuckReport_ = std::move(report); }
  // Run on the user-interface thread while a take of the frame lock waits for
  // a pass: `waiting` between the slices of the wait (the user interface
  // paints and answers, without the user's input), `done` once after a wait
  // that called it.
  void SetUserWait(std::function<void()> waiting, std::function<void()> done) {
    userWaiting_ = std::move(waiting);
    userWaitDone_ = std::move(done);
  }

  // --- Knob turns and binding changes (any thread) -------------------------
  // Hands the change to the render thread, which makes it at the start of
  // its next pass, in every state (the latest write of a field wins), so the
  // caller never waits for a pass. It is made at once, under the frame lock,
  // when no render thread runs, on the render thread itself, and when the
  // table is full. False when the write had to wait and was refused (dropped).
  bool WriteKnob(const KnobWrite& write);
  // Makes every change still waiting, under the frame lock. Each pass does it
  // first; so do state writes, bank and performance switches and ReleaseNote,
  // one of which comes before a patch is edited or deleted: no waiting write
  // outlives its patch. False when refused, the writes still waiting.
  bool MakeKnobWrites();

  // --- The knob shelf's reads (user-interface thread) ----------------------
  // Reads `readout` between two passes, never waiting: at once when the
  // frame lock is free, else as the pass in progress ends, however long it
  // runs (its `made` turns true). It replaces the read asked before; after
  // this or CancelReadout returns, the render thread no longer touches the
  // replaced read's patch, which may then go.
  void ReadBetweenPasses(std::shared_ptr<ParamReadout> readout);
  // Makes the read asked for now when the frame lock is free (no render
  // thread runs, say); never waits.
  void TryReadout();
  void CancelReadout();

  // --- State (user-interface thread) --------------------------------------
  // Waits for the pass in progress to end, then writes the state. False when
  // refused: the state is unchanged.
  bool SetState(PerformerState state);
  // Held for a whole pass; the user interface takes it to change what the
  // render thread reads (LFO records among them).
  sys::CriticalSection& FrameLock() { return frameLock_; }
  PerformerState State() const { return static_cast<PerformerState>(state_.load()); }

  // --- Notes and banks ----------------------------------------------------
  // Every call below that ends notes may be made from any thread: off the
  // render thread it waits for the pass in progress, then ends the notes at
  // once, each patch on its own target, before it returns. Those answering
  // a flag answer false when the wait was refused (no note ended).
  void NoteOn(uint8_t channel, uint32_t message);
  void NoteOff(uint8_t note, uint8_t channel);
  // Ends the first playing instance of the note on the channel; on a key
  // release a patch that keeps playing, or hold mode, leaves it playing.
  bool EndNote(uint8_t note, uint8_t channel, bool keyRelease);
  // Ends the note on every played channel whatever keep or hold say, and
  // forgets that its key is down (before its patch is replaced or edited).
  bool ReleaseNote(uint8_t note);
  bool AllNotesOff(uint8_t channel);
  bool StopAllNotes();
  // Switches the channel's bank, creating and releasing device objects.
  // False when refused before the switch (the bank unchanged).
  bool SetChannelBank(uint8_t channel, Bank* bank);
  // Deletes `doomed` from `performance` (Delete Bank) so that no pass can
  // reach it when it is freed: from the first step no program change finds
  // it, then every channel moves to `replacement`, then it leaves the bank
  // list under the frame lock and is freed. False when refused: the bank
  // stays in the list (channels already moved stay moved).
  bool DeleteBank(Performance& performance, Bank* doomed, Bank* replacement);
  // Makes `performance` current (not taking ownership of the one it
  // replaces) and gives its played channels its current bank. False when
  // refused before the switch (the performance unchanged).
  bool SetPerformance(Performance* performance);
  // The note's target, or the back buffer without a note.
  void SetRenderTarget(const ActiveNote* note);
  // Audio analysis, LFOs, then every playing note rendered or retired.
  void RenderFrame();

  // --- Capture ------------------------------------------------------------
  // The open capture file, or null; changed only outside states 7 and 8, and
  // under the ring lock so that no record writer still holds the old one.
  void SetCaptureFile(CaptureFile* file);
  CaptureFile* GetCaptureFile() const { return capture_.load(); }
  // Resets the playback clock for a playback about to start; false when refused.
  bool SetPlayback(double frameStepMs, FrameCallback callback, void* argument);
  // Recording, from the live state only: the Performer keeps `file` and
  // moves to Recording. False (nothing changed) in any other state.
  bool StartRecording(std::unique_ptr<CaptureFile> file);
  // Opens the capture file at `path` and plays it on a clock advancing
  // 1000 / fps ms per pass; `callback` runs after each frame. False when the
  // file cannot be opened or another capture file is open.
  bool StartPlayback(const std::string& path, float framesPerSecond, FrameCallback callback, void* argument);
  // Takes the capture file away under the ring lock, then closes the one the
  // Performer keeps, outside it (a recording's close waits a bounded time
  // for its disk). False when closing lost data (a recording not kept
  // whole at its name: its file says what was kept, and where).
  // `kept`, when given, learns what a recording kept.
  bool CloseCaptureFile(RecordingKept* kept = nullptr);
  // Takes away the capture file the Performer keeps, unclosed (null when it
  // keeps none), so it can be closed once the show goes on.
  std::unique_ptr<CaptureFile> TakeCaptureFile();
  // At the program's end: a recording in progress is finished (its file
  // closed and moved to its name) without waiting for the pass in progress,
  // which may never end; the state stays Recording, with no file to write.
  // Also a recording halted on the way (a display switch that failed for
  // good). False when closing lost data.
  bool FinishRecording(RecordingKept* kept = nullptr);
  // What playback needs of the audio input: closing it and the spectrum it
  // loads recorded spectra into.
  void SetCaptureAudio(CaptureAudio* audio) { captureAudio_.store(audio); }

  // --- Connections --------------------------------------------------------
  void SetDevice(FrameDevice* device) { device_.store(device); }
  void SetNoteWindow(MessageWindow* window) { noteWindow_.store(window); }
  void SetMainDialog(MessageWindow* window) { mainDialog_.store(window); }
  void SetBankProgress(BankProgress* progress) { progress_.store(progress); }
  void SetAudioInput(AudioInput* audio) { audio_.store(audio); }
  AudioInput* Audio() const { return audio_.load(); }

  // --- Read by the user interface and the host object ---------------------
  void SetChannelMask(uint32_t mask) { channelMask_.store(mask); }
  uint32_t ChannelMask() const { return channelMask_.load(); }
  Performance* GetPerformance() const { return performance_.load(); }
  // The millisecond clock the loop and the capture files are timed by.
  Clock GetClock() const { return clock_; }
  Performance* PerformanceBeingLoaded() const { return performanceBeingLoaded_.load(); }
  void SetPerformanceBeingLoaded(Performance* performance) { performanceBeingLoaded_.store(performance); }
  Bank* ChannelBank(uint8_t channel) const { return channelBanks_[channel & 15].load(); }
  const MidiControllerTable& Controllers() const { return controllers_; }
  int LastController() const { return lastController_.load(std::memory_order_relaxed); }
  int FrameTime() const { return frameTime_.load(std::memory_order_relaxed); }
  bool IsHeld(uint8_t note, uint8_t channel);
  int HeldCount(uint8_t channel);
  int ActiveNoteCount();

 private:
  void Dispatch(uint32_t message);
  void ProgramChange(uint8_t channel, uint8_t program);
  void ApplyPendingProgramChanges();
  void DrainRing();
  bool StoreInRing(const MidiEvent& event);
  void PostPlaybackEnd();
  // Real-time playback, outside the frame lock: waits until the clock is
  // `dueMs` past `startMs`, for one frame step at most; ends early on Stop or
  // when the state leaves playback.
  void WaitForPlaybackClock(uint32_t startMs, double dueMs, double stepMs);
  bool OnFrameThread() const { return frameThread_.load() == std::this_thread::get_id(); }
  bool InChannelMask(uint8_t channel) const { return (ChannelMask() >> channel) & 1; }
  bool HoldMode() const;
  bool WriteState(int state);
  // Before a pass takes the frame lock: lets a registered user-interface
  // wish have it first, for kHandOverMs at most.
  void LetUserInterfaceIn();
  // The user-interface thread's wait for the frame lock (see the top); true
  // when entered.
  bool WaitForPass();
  // The watch thread: looks at the pass in progress until Stop.
  void Watch();
  void StopWatch();
  // Stop's end when the render thread did not end: logged, and never waited
  // for again.
  void GiveUpOnThread(uint32_t waitedMs);
  // Under the frame lock, as a pass lets it go: the pass is counted, a long
  // one logged, and the watch may tell again after an unstuck one.
  void EndPass();
  // Under the frame lock: makes the read asked for, if any.
  void MakeReadout();
  // The readout lock for the user-interface thread; not owned when the
  // render thread holds it in a call that is stuck.
  std::unique_lock<std::mutex> LockReadout();
  // Marks the render thread's call into a patch for the whole scope, so a
  // pass that never returns from it can be told by patch and note.
  class PatchCallRecord {
   public:
    PatchCallRecord(Performer& performer, Plug* patch, int note);
    ~PatchCallRecord();
    PatchCallRecord(const PatchCallRecord&) = delete;
    PatchCallRecord& operator=(const PatchCallRecord&) = delete;

   private:
    Performer& performer_;
    bool recorded_ = false;
    const ClassId* previousKind_ = nullptr;
    int previousNote_ = -1;
    uint32_t previousStartMs_ = 0;
  };
  void Post(MessageWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Holds the frame lock while notes end; see the lock order above.
  class NoteEndScope;
  // Under a NoteEndScope and the list lock: the patch's NoteOff on its own
  // target, then the node leaves the list and is deleted.
  void EndInstance(ActiveNote* note);
  void ForgetHeldChannel(uint8_t channel);
  void SelectTarget(int target);

  Clock clock_;
  sys::AutoResetEvent event_;
  sys::Thread thread_;
  sys::CriticalSection listLock_;
  sys::CriticalSection ringLock_;
  sys::CriticalSection frameLock_;
  std::atomic<int> running_{0};
  std::atomic<int> state_{Halted};

  std::atomic<MessageWindow*> noteWindow_{nullptr};
  std::atomic<MessageWindow*> mainDialog_{nullptr};
  std::atomic<FrameDevice*> device_{nullptr};
  std::atomic<BankProgress*> progress_{nullptr};
  std::atomic<AudioInput*> audio_{nullptr};
  std::atomic<CaptureFile*> capture_{nullptr};
  std::unique_ptr<CaptureFile> ownedCapture_;  // opened by StartRecording or StartPlayback
  // The kept file is a recording, whatever the state (a display switch halts one).
  std::atomic<bool> recordingKept_{false};
  std::atomic<CaptureAudio*> captureAudio_{nullptr};

  // Render thread only.
  std::atomic<int> frameTime_{0};
  uint32_t previousStart_ = 0;
  double frameStep_ = 0.0;
  FrameCallback frameCallback_ = nullptr;
  void* frameCallbackArgument_ = nullptr;
  double playbackClock_ = 0.0;
  int previousClock_ = 0;
  // The clock when the playback began: real-time playback begins each pass
  // once the clock has moved past it by the playback clock.
  uint32_t playbackStartMs_ = 0;
  // The end of a playback is reported once: the stop it asks for runs once.
  bool playbackEndPosted_ = false;
  // The frame callback has had the playback's last frame: the file ended in
  // an earlier pass, or the callback refused a frame.
  bool framesEnded_ = false;
  // Under the frame lock: the render thread's passes, or a NoteEndScope.
  int currentTarget_ = -1;
  // The user interface's waits: passes ended (counted as each lets the frame
  // lock go), the count a refused wait found (kNoStuckPass: none), and the
  // registered wish (0: none; each take registers a new number).
  static constexpr uint64_t kNoStuckPass = UINT64_MAX;
  std::atomic<std::thread::id> userThread_{};
  std::atomic<uint64_t> passesEnded_{0};
  std::atomic<uint64_t> stuckPass_{kNoStuckPass};
  std::atomic<bool> abandoned_{false};  // Stop gave up waiting for the render thread
  uint64_t wishes_ = 0;  // user-interface thread only
  std::atomic<uint64_t> wish_{0};
  std::function<void()> userWaiting_;
  std::function<void()> userWaitDone_;
  // The pass in progress (clock_ times): whether one holds the frame lock,
  // when it took it, and when it last made progress (began or ended a call, or
  // a step of the frame).
  std::atomic<bool> inPass_{false};
  std::atomic<uint32_t> passStartMs_{0};
  std::atomic<uint32_t> progressMs_{0};
  void Progress() { progressMs_.store(clock_()); }
  // The watch: the report, whether it may tell (a pass ended unstuck since it
  // last told), the pass it last found stuck, and its stop.
  std::function<void(const Stuck&)> stuckReport_;
  std::atomic<bool> mayTell_{true};
  std::atomic<uint64_t> stuckSeen_{kNoStuckPass};
  std::thread watch_;
  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  bool watchStop_ = false;
  // Written by the render thread around its calls into patches; the count
  // changes before and after each write, so a reader sees one call whole.
  std::atomic<const ClassId*> callKind_{nullptr};
  std::atomic<int> callNote_{-1};
  std::atomic<uint32_t> callStartMs_{0};
  std::atomic<uint64_t> callWrites_{0};
  uint32_t longestCallMs_ = 0;  // render thread only: in the pass in progress
  // The thread inside a frame, or none.
  std::atomic<std::thread::id> frameThread_{};
  std::atomic<std::thread::id> renderThread_{};
  // The bank DeleteBank is taking away: written under the frame lock, and a
  // program change that finds it takes it for none.
  std::atomic<Bank*> bankLeaving_{nullptr};
  // Program changes that arrived while halted (the user interface may be
  // switching banks or performances), applied by the first pass that is not.
  std::array<std::atomic<int>, kChannels> pendingProgram_;
  // Knob turns and binding changes waiting for the next pass.
  KnobWrites knobWrites_;
  // The knob shelf's read waiting for a pass end, under its lock (a leaf,
  // taken inside the frame lock), and whether there is one.
  std::mutex readoutMutex_;
  std::shared_ptr<ParamReadout> readout_;
  std::atomic<bool> readoutAsked_{false};

  std::atomic<uint32_t> channelMask_{0};
  // Under the list lock: bit c of entry n = note n is down on channel c.
  uint16_t heldNotes_[kNotes] = {};
  int heldCount_[kChannels] = {};
  std::atomic<int> lastController_{0};
  std::array<std::atomic<Bank*>, kChannels> channelBanks_{};
  std::atomic<Performance*> performance_{nullptr};
  std::atomic<Performance*> performanceBeingLoaded_{nullptr};
  MidiControllerTable controllers_;
  // Held through a pointer so a render thread that never ended keeps it.
  std::unique_ptr<List> activeNotes_ = std::make_unique<List>();

  // The ring: the render thread is the only writer of readIndex_.
  MidiEvent ring_[kRingSize] = {};
  std::atomic<uint32_t> readIndex_{0};
  std::atomic<uint32_t> writeIndex_{0};
  // The read index at which a producer last gave up waiting for room (-1:
  // none since the ring was last drained), and the events dropped since.
  std::atomic<int64_t> stalledAt_{-1};
  std::atomic<uint32_t> droppedInStall_{0};
};

}  // namespace lv
