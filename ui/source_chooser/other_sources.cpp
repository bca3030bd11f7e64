#include "source_chooser/other_sources.h"

#include "lv/ignoring_case.h"
#include "registry/plug_registry.h"

namespace ui {
namespace {

// "Camera:" names the kind with prefix "camera"; "Camera:2" does not.
bool NamesKind(const std::string& current, const std::string& prefix) {
  if (current.empty() || current.back() != ':') return false;
  return lv::EqualIgnoringCase(current.substr(0, current.size() - 1), prefix);
}

// Kinds of one sort share their name ("FrameBuffer" for the frame buffer and
// every work buffer, "Video Capture" for every device): the prefix the entry
// opens tells them apart, unless it is the name itself.
std::string Label(const std::string& name, const std::string& prefix) {
  if (prefix.empty() || lv::EqualIgnoringCase(name, prefix)) return name;
  return name + " (" + prefix + ")";
}

}  // namespace

OtherSources ListOtherSources(const lv::PlugRegistry* kinds, const std::string& current) {
  OtherSources list;
  if (kinds == nullptr) return list;
  for (int32_t index = 0; index < kinds->SourceKindCount(); ++index) {
    lv::SourceDesc* kind = kinds->GetSourceKind(index);
    if (kind == nullptr || kind->IsFileBased()) continue;
    OtherSource entry;
    entry.prefix = kind->GetPrefix() != nullptr ? kind->GetPrefix() : "";
    entry.name = Label(kind->GetName() != nullptr ? kind->GetName() : "", entry.prefix);
    if (NamesKind(current, entry.prefix)) list.selected = static_cast<int>(list.entries.size());
    list.entries.push_back(std::move(entry));
  }
  if (list.selected < 0 && !list.entries.empty()) list.selected = 0;
  return list;
}

}  // namespace ui
