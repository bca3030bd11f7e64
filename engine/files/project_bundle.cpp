#include "files/project_bundle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/file_progress.h"
#include "lv/ignoring_case.h"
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

// Capture devices, work buffers and the like have a name but no file.
bool NamesAFile(const char* name, const PlugRegistry* registry) {
  if (registry == nullptr) return true;
  SourceDesc* kind = registry->FindSourceKind(name);
  return kind == nullptr || kind->IsFileBased();
}

// The file a name opens, as the source would find it: as given, else the
// file of that name beside the project.
fs::path SourceFile(const std::string& name, const fs::path& projectFolder) {
  const fs::path given(name);
  if (Exists(given) || projectFolder.empty()) return given;
  const fs::path beside = projectFolder / FilePart(name);
  return Exists(beside) ? beside : given;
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

// Copies `source` to the new file `copy`, whose data then reaches the disk.
// The system's error, 0 when done; `made` tells whether `copy` is ours. The
// copy is made here rather than by std::filesystem, whose failure on a full
// disk loses the system's reason.
int CopyToDisk(const fs::path& source, const std::string& copy, bool* made) {
  *made = false;
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    const int reason = errno;
    close(in);
    return reason;
  }
  *made = true;
  std::vector<char> block(1 << 20);
  int reason = 0;
  while (reason == 0) {
    const ssize_t got = read(in, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      reason = got < 0 ? errno : 0;
      break;
    }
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
  close(in);
  return reason;
}

// Copies without ever replacing a file; a half-made copy is removed. The
// copy is made under its unfinished name and takes its own once whole, so a
// bundle ended part-way never leaves a cut copy that passes for the media.
// The system's error, 0 when copied.
int CopyMedia(const Media& media) {
  const fs::path destination(media.destination);
  if (SameFile(media.source, destination)) return 0;  // already in the folder
  const std::string unfinished = sys::UnfinishedName(media.destination);
  if (unfinished.empty()) return EEXIST;
  bool made = false;
  int reason = CopyToDisk(media.source, unfinished, &made);
  if (reason == 0) {
    if (Exists(destination)) {
      reason = EEXIST;  // taken meanwhile: never replaced
    } else if (std::rename(unfinished.c_str(), media.destination.c_str()) != 0) {
      reason = errno;
    } else {
      return 0;
    }
  }
  std::error_code ignored;
  if (made) fs::remove(unfinished, ignored);
  return reason;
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

}  // namespace

std::string BundledProjectPath(const std::string& parentFolder, const std::string& name) {
  const std::string parent = WithoutTrailingSeparators(parentFolder);
  const std::string base = parent == "/" ? "" : parent;
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return base + "/" + name + "/" + name + ".LVP";
  return base + "/" + name.substr(0, dot) + "/" + name;
}

bool BundleProjectTo(Performance& performance, const std::string& parentFolder, const std::string& name,
                     const ProjectFileContext& context, FileProgress* progress, BundleFailures* failures) {
  if (name.empty() || name.find('/') != std::string::npos) return false;
  const std::string projectPath = BundledProjectPath(parentFolder, name);
  const fs::path folder = fs::path(projectPath).parent_path();
  std::error_code error;
  fs::create_directory(folder, error);
  if (!error && !fs::is_directory(folder, error) && !error) error = std::make_error_code(std::errc::not_a_directory);
  if (error) {
    if (failures != nullptr) failures->folder = WriteFailure{folder.string(), error.value()};
    return false;
  }

  // Files named relative to the old project are found beside it.
  const fs::path oldFolder = fs::path(performance.name.CStr()).parent_path();
  std::vector<Media> media;
  ForEachInput(performance, [&](Plug&, int32_t, const std::string& input) {
    if (!NamesAFile(input.c_str(), context.registry) || FindMedia(media, input, oldFolder) != nullptr) return;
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
    const int copyError = CopyMedia(file);
    file.copied = copyError == 0;
    if (!file.copied && failures != nullptr) failures->copies.push_back(WriteFailure{file.name, copyError});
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
