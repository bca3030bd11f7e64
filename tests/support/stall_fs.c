/*
 * A share that stalls, slows down or fails on demand: a FUSE passthrough of
 * one folder whose calls obey rules a test writes into a control file, as a
 * NAS, a USB disk or an sshfs mount whose server went away would.
 *
 *   lv_stall_fs FOLDER MOUNTPOINT CONTROL [STATUS] [-d]
 *
 * Runs in the foreground until the mount point is unmounted (fusermount3 -u)
 * or it gets SIGTERM or SIGINT. Every call reaches it (no caching in the
 * kernel: direct I/O, no attribute or entry timeouts), so a rule holds for
 * the very next call.
 *
 * CONTROL is read anew at every call; a missing or empty file lets every call
 * through. One rule a line, '#' starts a comment, a later line wins over an
 * earlier one for the same calls:
 *
 *   CALLS ACTION [ARGUMENT] [match=TEXT]
 *
 *   CALLS   read    read
 *           write   write, flush (close), fsync, truncate, fallocate, create
 *                   and remove names (mkdir, rmdir, unlink, rename, link,
 *                   symlink), chmod, chown, utimens
 *           open    open, opendir, create
 *           stat    getattr, access, readdir, readlink, statfs
 *           all     every call but release
 *           several joined by commas: read,write
 *   ACTION  stall        the call waits as long as the rule stands
 *           stall MS     ... and at most until MS milliseconds after the
 *                        control file last changed
 *           delay MS     the call waits MS milliseconds, then goes on
 *           fail ERRNO   the call fails with that errno, by name (EIO,
 *                        ENOTCONN, ENOSPC, EACCES, EROFS, ETIMEDOUT) or number
 *           pass         the call goes through (undoes an earlier line)
 *   match=TEXT  only calls on paths (within the share, from '/') that hold
 *               TEXT
 *
 * SIGUSR1 stalls every call until SIGUSR2, whatever the control file says.
 *
 * STATUS, when given, is rewritten (whole, by rename) whenever one of these
 * changes, so a test can wait for a call to be held rather than for a time:
 *
 *   waiting N   calls held by a stall now
 *   stalled N   calls that have been held by a stall
 *   delayed N   calls delayed
 *   failed N    calls failed by a rule
 *   read N      read calls served or failed
 *
 * Written for the tests; it trusts its arguments and serves one user.
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

enum {
  kRead = 1,
  kWrite = 2,
  kOpen = 4,
  kStat = 8,
  kAll = kRead | kWrite | kOpen | kStat,
};

enum Action { kPass, kStall, kDelay, kFail };

struct Rule {
  int calls;
  enum Action action;
  long argument; /* milliseconds, or the errno */
  char match[256];
};

#define kMostRules 32
/* How often a held call looks at the control file again. */
#define kPollMs 5

static int g_root = -1;
static const char* g_controlPath;
static char g_statusPath[PATH_MAX];
static atomic_int g_signalStall;

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static char g_controlText[8192];
static long long g_controlSeenMs; /* when the control text last changed */
static struct Rule g_rules[kMostRules];
static int g_ruleCount;
static long g_waiting, g_stalled, g_delayed, g_failed, g_reads;

static long long NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static void SleepMs(long ms) {
  struct timespec step = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&step, &step) != 0 && errno == EINTR) {
  }
}

static int CallsNamed(const char* word) {
  int calls = 0;
  char copy[256];
  snprintf(copy, sizeof copy, "%s", word);
  for (char* save = NULL, *part = strtok_r(copy, ",", &save); part; part = strtok_r(NULL, ",", &save)) {
    if (strcmp(part, "read") == 0) calls |= kRead;
    else if (strcmp(part, "write") == 0) calls |= kWrite;
    else if (strcmp(part, "open") == 0) calls |= kOpen;
    else if (strcmp(part, "stat") == 0) calls |= kStat;
    else if (strcmp(part, "all") == 0) calls |= kAll;
  }
  return calls;
}

static long ErrnoNamed(const char* word) {
  static const struct {
    const char* name;
    int value;
  } names[] = {{"EIO", EIO},       {"ENOTCONN", ENOTCONN}, {"ENOSPC", ENOSPC},       {"EACCES", EACCES},
               {"EROFS", EROFS},   {"ETIMEDOUT", ETIMEDOUT}, {"ENOENT", ENOENT},     {"EPERM", EPERM},
               {"EDQUOT", EDQUOT}, {"ESTALE", ESTALE},     {"EHOSTDOWN", EHOSTDOWN}, {"ENODEV", ENODEV}};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    if (strcmp(word, names[i].name) == 0) return names[i].value;
  const long number = strtol(word, NULL, 10);
  return number > 0 ? number : EIO;
}

/* Reads the rules; under g_lock. */
static void ParseRules(void) {
  g_ruleCount = 0;
  char copy[sizeof g_controlText];
  memcpy(copy, g_controlText, sizeof copy);
  for (char* save = NULL, *line = strtok_r(copy, "\n", &save); line && g_ruleCount < kMostRules;
       line = strtok_r(NULL, "\n", &save)) {
    char* hash = strchr(line, '#');
    if (hash) *hash = '\0';
    char words[4][256] = {{0}};
    int count = 0;
    for (char* wsave = NULL, *word = strtok_r(line, " \t\r", &wsave); word && count < 4;
         word = strtok_r(NULL, " \t\r", &wsave))
      snprintf(words[count++], sizeof words[0], "%s", word);
    if (count < 2) continue;
    struct Rule rule = {CallsNamed(words[0]), kPass, 0, ""};
    int next = 2;
    if (strcmp(words[1], "stall") == 0) {
      rule.action = kStall;
      rule.argument = -1;
      if (count > 2 && strncmp(words[2], "match=", 6) != 0) rule.argument = strtol(words[next++], NULL, 10);
    } else if (strcmp(words[1], "delay") == 0 && count > 2) {
      rule.action = kDelay;
      rule.argument = strtol(words[next++], NULL, 10);
    } else if (strcmp(words[1], "fail") == 0 && count > 2) {
      rule.action = kFail;
      rule.argument = ErrnoNamed(words[next++]);
    } else if (strcmp(words[1], "pass") != 0) {
      continue;
    }
    if (next < count && strncmp(words[next], "match=", 6) == 0)
      snprintf(rule.match, sizeof rule.match, "%s", words[next] + 6);
    g_rules[g_ruleCount++] = rule;
  }
}

/* Takes in the control file when its text changed; under g_lock. */
static void ReadControl(void) {
  char text[sizeof g_controlText] = {0};
  FILE* file = fopen(g_controlPath, "r");
  if (file) {
    size_t got = fread(text, 1, sizeof text - 1, file);
    text[got] = '\0';
    fclose(file);
  }
  if (strcmp(text, g_controlText) == 0) return;
  memcpy(g_controlText, text, sizeof text);
  g_controlSeenMs = NowMs();
  ParseRules();
}

/* Under g_lock. */
static void WriteStatus(void) {
  if (!g_statusPath[0]) return;
  char temporary[PATH_MAX + 8];
  snprintf(temporary, sizeof temporary, "%s.new", g_statusPath);
  FILE* file = fopen(temporary, "w");
  if (!file) return;
  fprintf(file, "waiting %ld\nstalled %ld\ndelayed %ld\nfailed %ld\nread %ld\n", g_waiting, g_stalled, g_delayed,
          g_failed, g_reads);
  fclose(file);
  rename(temporary, g_statusPath);
}

/* The rule that governs a call of `kind` on `path` now; under g_lock. */
static struct Rule RuleFor(int kind, const char* path) {
  struct Rule found = {kAll, kPass, 0, ""};
  if (atomic_load(&g_signalStall)) {
    found.action = kStall;
    found.argument = -1;
    return found;
  }
  for (int i = 0; i < g_ruleCount; ++i) {
    const struct Rule* rule = &g_rules[i];
    if (!(rule->calls & kind)) continue;
    if (rule->match[0] && !(path && strstr(path, rule->match))) continue;
    found = *rule;
  }
  if (found.action == kStall && found.argument >= 0 && NowMs() >= g_controlSeenMs + found.argument)
    found.action = kPass;
  return found;
}

/* Applies the rules to a call: 0 to go on, or the negative errno to fail. */
static int Gate(int kind, const char* path) {
  pthread_mutex_lock(&g_lock);
  ReadControl();
  if (kind == kRead) ++g_reads;
  struct Rule rule = RuleFor(kind, path);
  int changed = kind == kRead;
  if (rule.action == kStall) {
    ++g_waiting;
    ++g_stalled;
    WriteStatus();
    while (rule.action == kStall) {
      pthread_mutex_unlock(&g_lock);
      SleepMs(kPollMs);
      pthread_mutex_lock(&g_lock);
      ReadControl();
      rule = RuleFor(kind, path);
    }
    --g_waiting;
    changed = 1;
  }
  int result = 0;
  if (rule.action == kDelay) {
    ++g_delayed;
    WriteStatus();
    pthread_mutex_unlock(&g_lock);
    SleepMs(rule.argument);
    pthread_mutex_lock(&g_lock);
    changed = 0;
  } else if (rule.action == kFail) {
    ++g_failed;
    changed = 1;
    result = -(int)rule.argument;
  }
  if (changed) WriteStatus();
  pthread_mutex_unlock(&g_lock);
  return result;
}

#define GATE(kind, path)                   \
  do {                                     \
    const int gate_ = Gate((kind), (path)); \
    if (gate_ != 0) return gate_;          \
  } while (0)

/* The name below the shared folder: "." for its root. */
static const char* Inside(const char* path) {
  while (*path == '/') ++path;
  return *path ? path : ".";
}

static int Errno(int result) { return result < 0 ? -errno : result; }

static void* Init(struct fuse_conn_info* connection, struct fuse_config* config) {
  (void)connection;
  config->use_ino = 1;
  config->direct_io = 1;
  config->kernel_cache = 0;
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->hard_remove = 1;
  return NULL;
}

static int GetAttr(const char* path, struct stat* status, struct fuse_file_info* info) {
  GATE(kStat, path);
  if (info) return Errno(fstat((int)info->fh, status));
  return Errno(fstatat(g_root, Inside(path), status, AT_SYMLINK_NOFOLLOW));
}

static int Access(const char* path, int mask) {
  GATE(kStat, path);
  return Errno(faccessat(g_root, Inside(path), mask, 0));
}

static int ReadLink(const char* path, char* buffer, size_t size) {
  GATE(kStat, path);
  const ssize_t got = readlinkat(g_root, Inside(path), buffer, size - 1);
  if (got < 0) return -errno;
  buffer[got] = '\0';
  return 0;
}

static int OpenDir(const char* path, struct fuse_file_info* info) {
  GATE(kOpen, path);
  const int fd = openat(g_root, Inside(path), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -errno;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return -errno;
  }
  info->fh = (uint64_t)(uintptr_t)dir;
  return 0;
}

static int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* info,
                   enum fuse_readdir_flags flags) {
  (void)offset;
  (void)flags;
  GATE(kStat, path);
  DIR* dir = (DIR*)(uintptr_t)info->fh;
  rewinddir(dir);
  for (struct dirent* entry; (entry = readdir(dir));) {
    struct stat status = {0};
    status.st_ino = entry->d_ino;
    status.st_mode = (mode_t)DTTOIF(entry->d_type);
    if (fill(buffer, entry->d_name, &status, 0, 0)) break;
  }
  return 0;
}

static int ReleaseDir(const char* path, struct fuse_file_info* info) {
  (void)path;
  closedir((DIR*)(uintptr_t)info->fh);
  return 0;
}

static int MkDir(const char* path, mode_t mode) {
  GATE(kWrite, path);
  return Errno(mkdirat(g_root, Inside(path), mode));
}

static int Unlink(const char* path) {
  GATE(kWrite, path);
  return Errno(unlinkat(g_root, Inside(path), 0));
}

static int RmDir(const char* path) {
  GATE(kWrite, path);
  return Errno(unlinkat(g_root, Inside(path), AT_REMOVEDIR));
}

static int SymLink(const char* target, const char* path) {
  GATE(kWrite, path);
  return Errno(symlinkat(target, g_root, Inside(path)));
}

static int Rename(const char* from, const char* to, unsigned int flags) {
  GATE(kWrite, from);
  GATE(kWrite, to);
  return Errno(renameat2(g_root, Inside(from), g_root, Inside(to), flags));
}

static int Link(const char* from, const char* to) {
  GATE(kWrite, to);
  return Errno(linkat(g_root, Inside(from), g_root, Inside(to), 0));
}

static int ChMod(const char* path, mode_t mode, struct fuse_file_info* info) {
  GATE(kWrite, path);
  if (info) return Errno(fchmod((int)info->fh, mode));
  return Errno(fchmodat(g_root, Inside(path), mode, 0));
}

static int ChOwn(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* info) {
  GATE(kWrite, path);
  if (info) return Errno(fchown((int)info->fh, uid, gid));
  return Errno(fchownat(g_root, Inside(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* info) {
  GATE(kWrite, path);
  if (info) return Errno(ftruncate((int)info->fh, size));
  const int fd = openat(g_root, Inside(path), O_WRONLY);
  if (fd < 0) return -errno;
  const int result = Errno(ftruncate(fd, size));
  close(fd);
  return result;
}

static int UTimeNs(const char* path, const struct timespec times[2], struct fuse_file_info* info) {
  GATE(kWrite, path);
  if (info) return Errno(futimens((int)info->fh, times));
  return Errno(utimensat(g_root, Inside(path), times, AT_SYMLINK_NOFOLLOW));
}

static int Create(const char* path, mode_t mode, struct fuse_file_info* info) {
  GATE(kOpen, path);
  GATE(kWrite, path);
  const int fd = openat(g_root, Inside(path), info->flags, mode);
  if (fd < 0) return -errno;
  info->fh = (uint64_t)fd;
  info->direct_io = 1;
  return 0;
}

static int Open(const char* path, struct fuse_file_info* info) {
  GATE(kOpen, path);
  const int fd = openat(g_root, Inside(path), info->flags & ~O_NOFOLLOW);
  if (fd < 0) return -errno;
  info->fh = (uint64_t)fd;
  info->direct_io = 1;
  return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* info) {
  GATE(kRead, path);
  const ssize_t got = pread((int)info->fh, buffer, size, offset);
  return got < 0 ? -errno : (int)got;
}

static int Write(const char* path, const char* buffer, size_t size, off_t offset, struct fuse_file_info* info) {
  GATE(kWrite, path);
  const ssize_t put = pwrite((int)info->fh, buffer, size, offset);
  return put < 0 ? -errno : (int)put;
}

static int StatFs(const char* path, struct statvfs* status) {
  GATE(kStat, path);
  return Errno(fstatvfs(g_root, status));
}

static int Flush(const char* path, struct fuse_file_info* info) {
  GATE(kWrite, path);
  /* As close() would report a delayed write error. */
  const int copy = dup((int)info->fh);
  if (copy < 0) return -errno;
  return Errno(close(copy));
}

/* Never held: the kernel does not wait for its answer. */
static int Release(const char* path, struct fuse_file_info* info) {
  (void)path;
  close((int)info->fh);
  return 0;
}

static int FSync(const char* path, int dataOnly, struct fuse_file_info* info) {
  GATE(kWrite, path);
  return Errno(dataOnly ? fdatasync((int)info->fh) : fsync((int)info->fh));
}

static int FAllocate(const char* path, int mode, off_t offset, off_t length, struct fuse_file_info* info) {
  GATE(kWrite, path);
  if (mode) return -EOPNOTSUPP;
  return -posix_fallocate((int)info->fh, offset, length);
}

static void StallBySignal(int signal) { atomic_store(&g_signalStall, signal == SIGUSR1); }

static const struct fuse_operations kOperations = {
    .init = Init,
    .getattr = GetAttr,
    .access = Access,
    .readlink = ReadLink,
    .opendir = OpenDir,
    .readdir = ReadDir,
    .releasedir = ReleaseDir,
    .mkdir = MkDir,
    .unlink = Unlink,
    .rmdir = RmDir,
    .symlink = SymLink,
    .rename = Rename,
    .link = Link,
    .chmod = ChMod,
    .chown = ChOwn,
    .truncate = Truncate,
    .utimens = UTimeNs,
    .create = Create,
    .open = Open,
    .read = Read,
    .write = Write,
    .statfs = StatFs,
    .flush = Flush,
    .release = Release,
    .fsync = FSync,
    .fallocate = FAllocate,
};

int main(int argc, char** argv) {
  int debug = 0;
  const char* positional[4] = {0};
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-d") == 0) debug = 1;
    else if (count < 4) positional[count++] = argv[i];
  }
  if (count < 3) {
    fprintf(stderr, "usage: %s FOLDER MOUNTPOINT CONTROL [STATUS] [-d]\n", argv[0]);
    return 2;
  }
  g_root = open(positional[0], O_RDONLY | O_DIRECTORY);
  if (g_root < 0) {
    fprintf(stderr, "%s: %s: %s\n", argv[0], positional[0], strerror(errno));
    return 1;
  }
  g_controlPath = positional[2];
  if (positional[3]) snprintf(g_statusPath, sizeof g_statusPath, "%s", positional[3]);
  pthread_mutex_lock(&g_lock);
  ReadControl();
  WriteStatus();
  pthread_mutex_unlock(&g_lock);

  struct sigaction stall = {0};
  stall.sa_handler = StallBySignal;
  sigaction(SIGUSR1, &stall, NULL);
  sigaction(SIGUSR2, &stall, NULL);

  /* Foreground, many threads (a held call must not hold the others), and
     no permission checks of the kernel's own beyond the folder's. */
  char* fuseArgs[8];
  int fuseCount = 0;
  fuseArgs[fuseCount++] = argv[0];
  fuseArgs[fuseCount++] = (char*)"-f";
  if (debug) fuseArgs[fuseCount++] = (char*)"-d";
  fuseArgs[fuseCount++] = (char*)"-o";
  fuseArgs[fuseCount++] = (char*)"fsname=lv_stall_fs,subtype=lv_stall_fs";
  fuseArgs[fuseCount++] = (char*)positional[1];
  return fuse_main(fuseCount, fuseArgs, &kOperations, NULL);
}
