#pragma once
// "Bundle Project": a self-contained copy of the performance. The user picks
// a parent folder and a project name; a folder named after the project is
// made there, every media file the patches' inputs read is copied into it,
// those inputs are pointed at the copies and the project is saved there.
// Runs on the user-interface thread.
#include <optional>
#include <string>
#include <vector>

#include "files/project_file.h"
#include "files/write_failure.h"

namespace lv {

class FileProgress;

// A media file that was not copied: the name the patches use, and why.
struct MediaNotCopied {
  std::string file;
  std::string reason;  // "not a regular file", or the system's text
};

// What a bundle could not do, for the performer.
struct BundleFailures {
  std::optional<std::string> name;     // why the name makes no bundle; then nothing was done
  std::optional<WriteFailure> folder;  // the project folder could not be made
  std::vector<MediaNotCopied> copies;  // media files not copied
  std::optional<WriteFailure> project;  // the project file could not be written

  bool Any() const { return name || folder || !copies.empty() || project; }
};

// What bundling asks the user; the main dialog supplies the real dialogs.
class BundleDialogs {
 public:
  virtual ~BundleDialogs() = default;
  // The parent folder, starting in `start`; nothing when cancelled.
  virtual std::optional<std::string> AskParentFolder(const std::string& start) = 0;
  // The project name (caption "Enter the project name"), starting from
  // `suggested`; nothing when cancelled.
  virtual std::optional<std::string> AskProjectName(const std::string& suggested) = 0;
};

// The project file a bundle named `name` in `parentFolder` is saved as:
// "Show" → <parent>/Show/Show.LVP; "Show.lvp" → <parent>/Show/Show.lvp. The
// parent may end with a separator or not.
std::string BundledProjectPath(const std::string& parentFolder, const std::string& name);

// The whole command. False, with nothing changed, when the performance was
// never saved, the user cancels, the name would not make a new folder
// directly inside the chosen one ("..", "...LVP", "a/b") or the folder cannot
// be made. Otherwise the media are copied and the project saved under the
// new name; false when any copy or the save failed. A failed save puts the
// old name and the old media paths back (the copies stay in the folder).
//
// Only what a patch plays from a file is copied: names that a file-based
// source kind of `context.registry` takes (by extension). A relative name
// is looked for in the project's folder, never in the program's working
// folder; a name whose file is not there, by its file part beside the
// project, as the project's loading finds moved media. Anything else
// (capture devices, work buffers, a project naming "/etc/passwd") is left
// alone. Only regular files are copied, never more than they held when their
// copy began, and nothing waits on a FIFO or device; a file refused or not
// copied leaves its inputs on the old path, is listed in `failures`, and the
// others are still done. Existing files are never overwritten: a file of the
// same name from elsewhere gets a numbered name ("loop_2.avi"). `progress`
// and `failures` may be null.
bool BundleProject(Performance& performance, BundleDialogs& dialogs, const ProjectFileContext& context,
                   FileProgress* progress = nullptr, BundleFailures* failures = nullptr);

// The same once the parent folder and name are known.
bool BundleProjectTo(Performance& performance, const std::string& parentFolder, const std::string& name,
                     const ProjectFileContext& context, FileProgress* progress = nullptr,
                     BundleFailures* failures = nullptr);

}  // namespace lv
