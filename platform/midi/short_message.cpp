/*
 * Packs raw MIDI bytes into one number, takes the trailing " client:port" address off a port name,
 * and finds a device among listed names.
 */
#include "platform/midi/short_message.h"

#include <cctype>

#include "lv/ignoring_case.h"

namespace midi {

std::optional<uint32_t> PackShortMessage(const unsigned char* bytes, size_t size) {
  // A status byte (0x80 or above) must lead; 0xF0, which opens system-exclusive data, is refused.
  if (!bytes || size == 0 || size > 3 || bytes[0] < 0x80 || bytes[0] == 0xF0) return std::nullopt;
  uint32_t message = 0;
  // Byte i lands at bits 8i: {0x90, 0x3C, 0x64} packs to 0x643C90.
  for (size_t i = 0; i < size; ++i) message |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return message;
}

std::string DeviceNameFromPort(const std::string& portName) {
  // Strip a trailing " <digits>:<digits>".
  size_t end = portName.size();
  size_t at = end;
  auto skipDigits = [&] {
    size_t start = at;
    while (at > 0 && std::isdigit(static_cast<unsigned char>(portName[at - 1]))) --at;
    return at < start;
  };
  // Both digit runs must be non-empty, with a space before them: "Keys 20:0" gives "Keys", while
  // "Keys:0" stays whole.
  if (skipDigits() && at > 0 && portName[at - 1] == ':') {
    --at;
    if (skipDigits() && at > 0 && portName[at - 1] == ' ') return portName.substr(0, at - 1);
  }
  return portName;
}

int MatchDeviceName(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (lv::EqualIgnoringCase(names[i], name)) return static_cast<int>(i);
  // A name exactly kOldDeviceNameLength long matches by that prefix, but only when one listed name
  // alone has it.
  if (name.size() != kOldDeviceNameLength) return -1;
  int found = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!lv::EqualIgnoringCase(std::string_view(names[i]).substr(0, kOldDeviceNameLength), name)) continue;
    if (found >= 0) return -1;
    found = static_cast<int>(i);
  }
  return found;
}

}  // namespace midi
