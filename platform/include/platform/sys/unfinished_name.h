#pragma once
#include <string>

namespace sys {

// The name a file carries while it is written, beside the name it is meant
// to have: "show.midicap" is written as "show.partial.midicap". A file left
// by a process that was killed part-way thus keeps its kind's extension, so
// the program's own file dialogs list it and its readers take it. A name
// that is taken already, such as what an earlier run left, is never used:
// the next free one of "show.partial-2.midicap", "show.partial-3.midicap" ...
// is. Empty when none of them is free.
std::string UnfinishedName(const std::string& path);

}  // namespace sys
