#include "files/project_bundle.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/file_progress.h"
#include "lv/ignoring_case.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/unfinished_name.h"
#include "registry/plug_registry.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// One distinct media file the patches read, and where its copy goes.
struct Media {
  std::string name;         // as the first input that names it spells it
  fs::path source;          // where the file is found
  std::string destination;  // empty until a destination is chosen
  bool copied = false;
};

// The part after the last separator; projects made elsewhere may hold
// backslash paths.
std::string FilePart(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// Whether a patch plays the name from a file. Capture devices and work
// buffers have names but no file; a name no kind plays (a project naming
// "/etc/passwd") is no media, and copying it would hand out whatever it
// names with the next bundle passed on.
bool PlayedFromAFile(const std::string& name, const PlugRegistry* registry) {
  SourceDesc* kind = registry != nullptr ? registry->FindSourceKind(name.c_str()) : nullptr;
  return kind != nullptr && kind->IsFileBased();
}

// The file a name plays from, as the host finds it when the project loads.
// A relative name belongs to the project, so it is looked for in the
// project's folder before the program's working folder, which is the
// performer's own; a name whose file is gone is looked for beside the
// project by its file part. The first candidate when none is there.
fs::path SourceFile(const std::string& name, const fs::path& projectFolder) {
  const fs::path given(name);
  std::vector<fs::path> candidates;
  if (given.is_absolute()) candidates.push_back(given);
  if (!projectFolder.empty()) {
    if (given.is_relative()) candidates.push_back(projectFolder / given);
    candidates.push_back(projectFolder / FilePart(name));
  }
  if (given.is_relative()) candidates.push_back(given);
  if (candidates.empty()) return given;
  for (const fs::path& candidate : candidates) {
    if (Exists(candidate)) return candidate;
  }
  return candidates.front();
}

// Names that differ only in letter case are one file when they open the
// same file (as they always do on a case-blind file system).
bool SameMedia(const Media& media, const std::string& name, const fs::path& source) {
  if (media.name == name) return true;
  return EqualIgnoringCase(media.name, name) && SameFile(media.source, source);
}

template <typename Visit>
void ForEachInput(const Performance& performance, Visit visit) {
  for (ListNode* node = performance.banks.Head(); node != nullptr; node = node->Next()) {
    auto* bank = static_cast<Bank*>(node);
    for (NoteSlot& slot : bank->slots) {
      Plug* patch = slot.patch.get();
      if (patch == nullptr) continue;
      const int32_t inputs = patch->GetNumInputs();
      for (int32_t i = 0; i < inputs; ++i) {
        const char* name = patch->GetInputName(i);
        if (name != nullptr && name[0] != '\0') visit(*patch, i, std::string(name));
      }
    }
  }
}

Media* FindMedia(std::vector<Media>& media, const std::string& name, const fs::path& projectFolder) {
  const fs::path source = SourceFile(name, projectFolder);
  for (Media& m : media) {
    if (SameMedia(m, name, source)) return &m;
  }
  return nullptr;
}

bool DestinationTaken(const std::vector<Media>& media, const std::string& candidate) {
  for (const Media& m : media) {
    if (EqualIgnoringCase(FilePart(m.destination), FilePart(candidate))) return true;
  }
  return false;
}

// The folder's file for `media`: its own name unless another file of this
// bundle or one already in the folder has it; then "<stem>_2<ext>", ...
std::string ChooseDestination(const std::vector<Media>& media, const Media& file, const fs::path& folder) {
  const fs::path part(FilePart(file.name));
  for (int n = 1;; ++n) {
    const std::string name =
        n == 1 ? part.string() : part.stem().string() + "_" + std::to_string(n) + part.extension().string();
    const fs::path candidate = folder / name;
    if (DestinationTaken(media, candidate.string())) continue;
    if (Exists(candidate) && !SameFile(candidate, file.source)) continue;
    return candidate.string();
  }
}

// Copies the opened regular file `in` to the new file `copy`, whose data
// then reaches the disk. Only the bytes the file held when it was opened are
// copied: a file that keeps growing, or one of the kernel's whose reads give
// more than its size, never fills the disk. The system's error, 0 when done;
// `made` tells whether `copy` is ours. The copy is made here rather than by
// std::filesystem, whose failure on a full disk loses the system's reason.
int CopyToDisk(const sys::RegularFile& in, const std::string& copy, bool* made) {
  *made = false;
  const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return errno;
  *made = true;
  std::vector<char> block(1 << 20);
  int reason = 0;
  for (std::int64_t left = in.size; left > 0 && reason == 0;) {
    const auto want = static_cast<size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    const ssize_t got = read(in.fd, block.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {  // shrunk meanwhile: the copy holds what is left
      reason = got < 0 ? errno : 0;
      break;
    }
    left -= got;
    for (ssize_t done = 0; done < got && reason == 0;) {
      const ssize_t put = write(out, block.data() + done, size_t(got - done));
      if (put > 0) {
        done += put;
      } else if (put == 0 || errno != EINTR) {
        reason = put == 0 ? EIO : errno;
      }
    }
  }
  if (reason == 0 && fsync(out) != 0 && errno != EINVAL) reason = errno;
  if (close(out) != 0 && reason == 0) reason = errno;
  return reason;
}

// Copies without ever replacing a file; a half-made copy is removed. The
// copy is made under its unfinished name and takes its own once whole, so a
// bundle ended part-way never leaves a cut copy that passes for the media.
// Only a regular file is copied, and its open never waits: a FIFO would
// hold the user-interface thread for good. Why it was not copied; empty
// when it was.
std::string CopyMedia(const Media& media) {
  const sys::RegularFile in = sys::OpenRegularFile(media.source.c_str());
  if (in.fd < 0) return in.reason;
  const fs::path destination(media.destination);
  if (SameFile(media.source, destination)) {  // already in the folder
    close(in.fd);
    return {};
  }
  const std::string unfinished = sys::UnfinishedName(media.destination);
  int reason = EEXIST;
  bool made = false;
  if (!unfinished.empty()) reason = CopyToDisk(in, unfinished, &made);
  close(in.fd);
  if (reason == 0 && Exists(destination)) {
    reason = EEXIST;  // taken meanwhile: never replaced
  } else if (reason == 0 && std::rename(unfinished.c_str(), media.destination.c_str()) != 0) {
    reason = errno;
  }
  if (reason == 0) return {};
  std::error_code ignored;
  if (made) fs::remove(unfinished, ignored);
  return sys::ErrorText(reason);
}

// An input pointed at a copy, and the name it had.
struct Repointed {
  Plug* patch;
  int32_t input;
  std::string oldName;
};

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The bundle's folder: the name up to its last '.'; the whole name when it
// has no '.' or only a leading one.
std::string BundleFolderName(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Why `name` makes no bundle. Its folder must be one new folder directly
// inside the chosen one, and a folder part of dots only is the chosen folder
// itself (".", "..lvp") or one above it ("..", "...LVP").
std::optional<std::string> NameRefusal(const std::string& name) {
  const std::string refused = "The name \"" + name + "\" makes no bundle: ";
  if (name.empty()) return refused + "a bundle needs a name.";
  if (name.find_first_of(std::string("/\0", 2)) != std::string::npos)
    return refused + "it names one new folder inside the chosen one, so it cannot hold '/'.";
  const std::string folder = BundleFolderName(name);
  if (folder.find_first_not_of('.') == std::string::npos)
    return refused + "its folder would be \"" + folder + "\", which is no new folder inside the chosen one.";
  return std::nullopt;
}

}  // namespace

std::string BundledProjectPath(const std::string& parentFolder, const std::string& name) {
  const std::string parent = WithoutTrailingSeparators(parentFolder);
  const std::string base = parent == "/" ? "" : parent;
  const std::string folder = BundleFolderName(name);
  return base + "/" + folder + "/" + (folder == name ? name + ".LVP" : name);
}

bool BundleProjectTo(Performance& performance, const std::string& parentFolder, const std::string& name,
                     const ProjectFileContext& context, FileProgress* progress, BundleFailures* failures) {
  if (const std::optional<std::string> refusal = NameRefusal(name)) {
    if (failures != nullptr) failures->name = *refusal;
    return false;
  }
  const std::string projectPath = BundledProjectPath(parentFolder, name);
  const fs::path folder = fs::path(projectPath).parent_path();
  std::error_code error;
  if (parentFolder.empty()) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  } else {
    fs::create_directory(folder, error);
  }
  // A link of the folder's name, left there before, would take the bundle
  // somewhere else.
  if (!error && !fs::is_directory(fs::symlink_status(folder, error)) && !error)
    error = std::make_error_code(std::errc::not_a_directory);
  if (error) {
    if (failures != nullptr) failures->folder = WriteFailure{folder.string(), error.value()};
    return false;
  }

  // Files named relative to the old project are found beside it.
  const fs::path oldFolder = fs::path(performance.name.CStr()).parent_path();
  std::vector<Media> media;
  ForEachInput(performance, [&](Plug&, int32_t, const std::string& input) {
    if (!PlayedFromAFile(input, context.registry) || FindMedia(media, input, oldFolder) != nullptr) return;
    media.push_back({input, SourceFile(input, oldFolder), {}, false});
  });

  bool allCopied = true;
  if (progress != nullptr) {
    progress->Open("Copying Files...");
    progress->SetPosition(0);
  }
  const size_t count = media.size();
  for (size_t k = 0; k < count; ++k) {
    Media& file = media[k];
    file.destination = ChooseDestination(media, file, folder);
    if (progress != nullptr) progress->SetText(FilePart(file.destination).c_str());
    const std::string notCopied = CopyMedia(file);
    file.copied = notCopied.empty();
    if (!file.copied && failures != nullptr) failures->copies.push_back(MediaNotCopied{file.name, notCopied});
    allCopied = allCopied && file.copied;
    if (progress != nullptr) progress->SetPosition(int(100 * k / count));
  }

  std::vector<Repointed> repointed;
  ForEachInput(performance, [&](Plug& patch, int32_t i, const std::string& input) {
    Media* file = FindMedia(media, input, oldFolder);
    if (file == nullptr || !file->copied || file->destination == input) return;
    repointed.push_back({&patch, i, input});
    patch.SetInputName(i, file->destination.c_str());
  });
  if (progress != nullptr) progress->Close();

  const std::string oldName = performance.name.CStr();
  performance.name.Assign(projectPath.c_str());
  ProjectFileContext saving = context;
  WriteFailure saveFailure;
  saving.saveFailure = &saveFailure;
  if (!SavePerformance(performance, false, saving)) {
    // Later saves go where the user last saved, with the media that project
    // names, not to a project never written.
    performance.name.Assign(oldName.empty() ? nullptr : oldName.c_str());
    for (const Repointed& input : repointed) input.patch->SetInputName(input.input, input.oldName.c_str());
    if (failures != nullptr) failures->project = saveFailure;
    if (context.saveFailure != nullptr) *context.saveFailure = saveFailure;
    return false;
  }
  return allCopied;
}

bool BundleProject(Performance& performance, BundleDialogs& dialogs, const ProjectFileContext& context,
                   FileProgress* progress, BundleFailures* failures) {
  const std::string current = performance.name.CStr();
  if (current.find('/') == std::string::npos) return false;
  const fs::path currentPath(current);
  const std::optional<std::string> parent = dialogs.AskParentFolder(currentPath.parent_path().string());
  if (!parent) return false;
  const std::optional<std::string> name = dialogs.AskProjectName(currentPath.stem().string());
  if (!name) return false;
  return BundleProjectTo(performance, *parent, *name, context, progress, failures);
}

}  // namespace lv
