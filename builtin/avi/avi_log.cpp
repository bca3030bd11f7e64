/*
 * Holds the AVI log channel and logs each line about a file only once, as sys::FirstTellingAbout
 * allows.
 */
#include "avi/avi_log.h"

#include "platform/sys/once_per_file.h"

namespace lv {

sys::LogChannel AviLog;

bool AviLogOncePerFile(const std::string& path, const std::string& line) {
  if (!sys::FirstTellingAbout(path, line)) return false;
  // The line goes in as an argument, so a '%' in a file path is not read as a format.
  AviLog("%s", line.c_str());
  return true;
}

void ForgetAviFileLines() { sys::ForgetFileLines(); }

}  // namespace lv
