/*
 * Gives a NamedObject its own copy of a name and a 16-bit hash that ignores case. FindByName walks
 * a list and compares the hash before the text.
 */
#include "lv/named_object.h"

#include <cstring>
#include <new>

#include "lv/ignoring_case.h"

namespace lv {

uint16_t NameHash(const char* text) {
  if (text == nullptr) return 0;
  size_t n = std::strlen(text) % 65536;
  uint32_t h = 0;
  for (size_t i = 0; i < n; ++i) {
    // Folding before hashing gives names that differ only in case the same hash.
    uint8_t c = uint8_t(AsciiLower(text[i]));
    // Each step depends only on the byte and the low byte of the previous value.
    h = (uint32_t(c) ^ (h & 0xFF)) << 8;
    for (int bit = 0; bit < 8; ++bit) {
      h = (h & 0x8000) ? ((h << 1) ^ 0x1021) : (h << 1);
      h &= 0xFFFF;
    }
  }
  return uint16_t(h);
}

NamedObject::~NamedObject() { delete[] name_; }

bool NamedObject::SetName(const char* text) {
  delete[] name_;
  name_ = nullptr;
  // After a null name or a failed allocation, the object has no name and FindByName skips it.
  if (text == nullptr) return false;
  size_t length = std::strlen(text);
  char* copy = new (std::nothrow) char[length + 1];
  if (copy == nullptr) return false;
  std::memcpy(copy, text, length + 1);
  name_ = copy;
  hash_ = NameHash(text);
  return true;
}

NamedObject* FindByName(ListNode* first, const char* text) {
  if (text == nullptr) return nullptr;
  uint16_t hash = NameHash(text);
  for (ListNode* node = first; node != nullptr; node = node->Next()) {
    // Every node in the list must be a NamedObject for this cast to hold.
    auto* named = static_cast<NamedObject*>(node);
    if (named->Name() != nullptr && named->Hash() == hash && EqualIgnoringCase(named->Name(), text)) {
      return named;
    }
  }
  return nullptr;
}

}  // namespace lv
