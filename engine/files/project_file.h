#pragma once
// Project files (".LVP"): a whole performance as a run of sections: "PERF",
// 100 "LFOI", "BNKS", then "NOTE" and "NEXT" for every note with a patch.
// "CAPT" and "SAMP" sections for the capture devices in use and the
// samplers come after "PERF". Readers skip sections and chunks they do not
// know. Saving and loading run on the user-interface thread; reading a
// file to load may run on any.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "files/show_objects.h"
#include "files/write_failure.h"
#include "modulation/lfo.h"
#include "performance/performance.h"
#include "platform/sys/critical_section.h"

namespace lv {

class FileProgress;
class PlugRegistry;
class ProjectFileDialogs;

// What saving and loading need besides the performance.
struct ProjectFileContext {
  PlugRegistry* registry = nullptr;       // kinds of the saved patches (loading)
  LfoArray* lfos = &LfoTable;             // the LFO table saved and loaded
  // Loading: held while the file's LFOs go into `lfos`, the lock the render
  // thread advances them under; null when no other thread uses them.
  sys::CriticalSection* lfoLock = nullptr;
  int32_t adapterCount = 1;               // display adapters present (loading)
  ProjectFileDialogs* dialogs = nullptr;  // null: no dialog, so a missing name cancels
  FileProgress* progress = nullptr;       // null: no progress window
  ShowObjects* show = nullptr;            // null: no capture devices, no samplers
  std::string* failure = nullptr;         // loading: why a file that opened was refused
  // Saving: the file that could not be written and why; untouched when the
  // save succeeds or the user cancels.
  WriteFailure* saveFailure = nullptr;
  // Saving: makes the knob turns still on their way to the render thread, so
  // the file holds what the knobs show; null when every turn is made at once.
  std::function<void()> makeWaitingKnobWrites;
  // Saving: holds the passes off while a patch's chunks and parameter values
  // are read, as passes set the values of bound parameters. An empty hold (the
  // wait was refused: the render thread is stuck inside a patch, setting
  // nothing) lets the save read them as they stand. Null when no render
  // thread runs.
  std::function<std::unique_lock<sys::CriticalSection>()> holdPasses;
};

// Highest work-buffer count and render target a project may ask for.
inline constexpr int32_t kMaxWorkBuffers = 4;

// Writes the performance to its file, asking for a name when `saveAs` is set
// or it has none. The file is replaced only once it was written whole; false
// (the old file kept, "modified" left set, the name unchanged) when the user
// cancels or anything could not be written; the latter fills
// `context.saveFailure`.
bool SavePerformance(Performance& performance, bool saveAs, const ProjectFileContext& context);

// Reads a project into `performance`, which the caller made fresh from the
// settings; asks for the file when `fileName` is null. False, with nothing
// torn down, when the user cancels, the file is refused (not a regular file,
// the system's error) or it is not a whole run of sections (a file cut
// short), the reason of a refusal in `context.failure` and, once per file
// until it changes, in the log; otherwise true, also when parts of the file
// could not be used. The file's LFOs reach `context.lfos` only after the whole file
// was read, in one step under `context.lfoLock`.
bool LoadPerformance(Performance& performance, const char* fileName, const ProjectFileContext& context);

// A project file read whole, so that a show goes on while a slow or stalled
// share answers: it is read before anything is halted, on any thread, and
// loaded afterwards without touching the disk.
struct ProjectFileBytes {
  std::string path;
  std::vector<uint8_t> bytes;
};
// Reads the file at `path` (a regular file only). False, with the reason
// told as LoadPerformance tells it, when it cannot be opened or read.
bool ReadProjectFile(const std::string& path, ProjectFileBytes& out, std::string* failure);
// LoadPerformance of a file already read; the refusals are the same.
bool LoadPerformance(Performance& performance, const ProjectFileBytes& file, const ProjectFileContext& context);

}  // namespace lv
