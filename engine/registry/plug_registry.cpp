/*
 * Keeps two ordered lists of registered kinds, plug kinds and source kinds, each node pairing a
 * descriptor with the module it came from. Registering appends a node, and unregistering unlinks
 * the first node holding the same descriptor pointer. Lookups walk from the head: by position, by
 * class id, or, for sources, by a name's prefix or extension. BuildSourceFilter turns the
 * file-based source kinds into a NUL-separated list of name and pattern pairs. CreatePlug makes a
 * plug from a creatable descriptor and gives it the registry's host.
 */
#include "registry/plug_registry.h"

#include <cstring>

#include "lv/ignoring_case.h"

namespace lv {

namespace {

KindDesc* DescriptorOf(const ListNode* node) { return static_cast<const PlugKindNode*>(node)->descriptor; }

// Each pattern is "*." plus the extension, with ';' between patterns, so "bmp" then "jpg" gives
// "*.bmp;*.jpg". A null extension still adds a bare "*.".
void AppendPattern(std::string& list, const char* extension) {
  if (!list.empty()) list += ';';
  list += "*.";
  list += extension != nullptr ? extension : "";
}

// An empty pattern list would end the dialog's filter early, so a pair
// without patterns is left out.
void AddFilterPair(std::string& filter, const char* name, const std::string& patterns) {
  if (patterns.empty()) return;
  filter += name;
  filter += '\0';
  filter += patterns;
  filter += '\0';
}

}  // namespace

void PlugRegistry::RegisterPlugKind(PlugDesc* descriptor, ModuleHandle module) {
  // A null descriptor is ignored. A descriptor registered twice gets two nodes, and the list takes
  // the new node.
  if (descriptor != nullptr) plugKinds_.Append(new PlugKindNode(descriptor, module));
}

void PlugRegistry::RegisterSourceKind(SourceDesc* descriptor, ModuleHandle module) {
  if (descriptor != nullptr) sourceKinds_.Append(new PlugKindNode(descriptor, module));
}

namespace {

// Nodes are matched by pointer, and only the first match is removed, so a descriptor appended
// twice needs two unregistrations. With no match the list is left unchanged.
void UnlinkFirstHolding(List& list, const KindDesc* descriptor) {
  for (ListNode* node = list.Head(); node != nullptr; node = node->Next()) {
    if (DescriptorOf(node) == descriptor) {
      list.Unlink(node);
      delete node;
      return;
    }
  }
}

}  // namespace

void PlugRegistry::UnregisterPlugKind(PlugDesc* descriptor) { UnlinkFirstHolding(plugKinds_, descriptor); }

void PlugRegistry::UnregisterSourceKind(SourceDesc* descriptor) { UnlinkFirstHolding(sourceKinds_, descriptor); }

// Steps index nodes from the head, so each lookup is linear. An index outside 0..Count()-1 gives
// null and leaves *module untouched.
KindDesc* PlugRegistry::At(const List& list, int32_t index, ModuleHandle* module) {
  if (index < 0 || index >= list.Count()) return nullptr;
  ListNode* node = list.Head();
  for (int32_t i = 0; i < index; ++i) node = node->Next();
  const auto* kind = static_cast<const PlugKindNode*>(node);
  if (module != nullptr) *module = kind->module;
  return kind->descriptor;
}

PlugDesc* PlugRegistry::GetPlugKind(int32_t index) const {
  return static_cast<PlugDesc*>(At(plugKinds_, index, nullptr));
}

SourceDesc* PlugRegistry::GetSourceKind(int32_t index) const {
  return static_cast<SourceDesc*>(At(sourceKinds_, index, nullptr));
}

// Stays null for an out-of-range index, because At then never writes it.
ModuleHandle PlugRegistry::GetPlugKindModule(int32_t index) const {
  ModuleHandle module = nullptr;
  At(plugKinds_, index, &module);
  return module;
}

PlugDesc* PlugRegistry::FindPlugKind(const ClassId& id) const {
  for (ListNode* node = plugKinds_.Head(); node != nullptr; node = node->Next()) {
    auto* kind = static_cast<PlugDesc*>(DescriptorOf(node));
    const ClassId* kindId = kind->GetClassId();
    // The first registered kind with an equal id wins. Kinds that report no id are passed over.
    if (kindId != nullptr && *kindId == id) return kind;
  }
  return nullptr;
}

SourceDesc* PlugRegistry::FindSourceKind(const char* name) const {
  if (name == nullptr) return nullptr;

  // A colon at position 0 or 1 is a drive letter's, never a prefix's. A
  // prefix longer than any kind may have is not compared at all.
  const char* colon = std::strchr(name, ':');
  if (colon != nullptr) {
    const size_t prefixLength = static_cast<size_t>(colon - name);
    // For "cam:1" the prefix "cam" (length 3) is compared, ignoring case, and only against kinds
    // that are not file based.
    if (prefixLength >= 2 && prefixLength <= static_cast<size_t>(kMaxPrefixLength)) {
      for (ListNode* node = sourceKinds_.Head(); node != nullptr; node = node->Next()) {
        auto* kind = static_cast<SourceDesc*>(DescriptorOf(node));
        if (!kind->IsFileBased() && kind->GetPrefix() != nullptr &&
            EqualIgnoringCase(std::string_view(name, prefixLength), kind->GetPrefix())) return kind;
      }
    }
  }

  // The last dot anywhere in the name decides. "clip.tar.avi" is looked up as "avi", and
  // "dir.x/file" as "x/file". The first file-based kind listing that extension wins.
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return nullptr;
  const char* extension = dot + 1;
  for (ListNode* node = sourceKinds_.Head(); node != nullptr; node = node->Next()) {
    auto* kind = static_cast<SourceDesc*>(DescriptorOf(node));
    if (!kind->IsFileBased()) continue;
    const int32_t count = kind->NumExtensions();
    for (int32_t i = 0; i < count; ++i) {
      const char* candidate = kind->Extension(i);
      if (candidate != nullptr && EqualIgnoringCase(extension, candidate)) return kind;
    }
  }
  return nullptr;
}

// Each extension is added to three lists: the kind's own, all files, and either animated or
// images. The three group pairs come first, then one pair per kind in registration order. The
// closing NUL ends the list, and with no file-based kinds it is the whole result.
std::string PlugRegistry::BuildSourceFilter() const {
  std::string allFiles, animated, images, kinds;
  for (ListNode* node = sourceKinds_.Head(); node != nullptr; node = node->Next()) {
    auto* kind = static_cast<SourceDesc*>(DescriptorOf(node));
    if (!kind->IsFileBased()) continue;
    std::string own;
    const int32_t count = kind->NumExtensions();
    for (int32_t i = 0; i < count; ++i) {
      const char* extension = kind->Extension(i);
      AppendPattern(own, extension);
      AppendPattern(allFiles, extension);
      AppendPattern(kind->IsAnimated() ? animated : images, extension);
    }
    const char* name = kind->GetName();
    // A kind with no extensions adds no pair; a null name becomes an empty one.
    AddFilterPair(kinds, name != nullptr ? name : "", own);
  }

  std::string filter;
  AddFilterPair(filter, "All File Sources", allFiles);
  AddFilterPair(filter, "Anim Files", animated);
  AddFilterPair(filter, "Image Files", images);
  filter += kinds;
  filter += '\0';
  return filter;
}

Plug* PlugRegistry::CreatePlug(PlugDesc* descriptor) const {
  // A descriptor of kind kKindNotCreatable never creates a plug. A null result from Create is
  // returned as it is, without a host.
  if (descriptor == nullptr || descriptor->GetKind() == kKindNotCreatable) return nullptr;
  Plug* plug = descriptor->Create();
  if (plug != nullptr) plug->host = host_;
  return plug;
}

void PlugRegistry::Clear() {
  plugKinds_.DeleteAll();
  sourceKinds_.DeleteAll();
}

PlugRegistry& ThePlugRegistry() {
  // Built on the first call; initialization of a function-local static runs once, even across
  // threads.
  static PlugRegistry registry;
  return registry;
}

}  // namespace lv
