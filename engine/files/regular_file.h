#pragma once
// Whether a path names a file that can be read: a regular file, links
// followed, that opens for reading. A directory opens too on Linux, and a
// FIFO or a device would never end a read, so opening alone does not tell.
namespace lv {

bool IsReadableFile(const char* path);

// Whether both names open one file (the same device and inode): names that
// differ in letter case are one file on a case-blind file system, two here.
bool SameFile(const char* a, const char* b);

}  // namespace lv
