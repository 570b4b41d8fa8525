#include "FileSystemStandIn.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

std::atomic<FileSystemStandIn::Kind> s_kind {FileSystemStandIn::Kind::None};
// The folder, canonical, with a closing slash; set before the kind.
char s_folder[PATH_MAX + 1] = {};

// What a FUSE mount's statfs says of itself.
constexpr long fuseType = 0x65735546;
// A change time the stand-in never moves: a second past the epoch.
constexpr time_t untoldSeconds = 1;
// What statfs says of ramfs and of the ext2, ext3 and ext4 driver.
constexpr long ramfsType = 0x858458f6;
constexpr long extType = 0xEF53;
// The stand-in's clock tick for change times.
constexpr time_t tickSeconds = 1000;

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool inFolder(const char *path)
{
    if (!path || path[0] == '\0')
        return false;
    char resolved[PATH_MAX];
    // A file not there (yet) is not looked at.
    if (!::realpath(path, resolved))
        return false;
    return std::strncmp(resolved, s_folder, std::strlen(s_folder)) == 0;
}

bool fileInFolder(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    return std::strncmp(target, s_folder, std::strlen(s_folder)) == 0;
}

void tell(struct timespec &changed, const struct timespec &modified)
{
    switch (s_kind.load()) {
    case FileSystemStandIn::Kind::None:
        break;
    case FileSystemStandIn::Kind::ZeroChangeTimes:
        changed = {};
        break;
    case FileSystemStandIn::Kind::UntoldChangeTimes:
        changed = {untoldSeconds, 0};
        break;
    case FileSystemStandIn::Kind::ModificationTimeAsChangeTime:
        changed = modified;
        break;
    case FileSystemStandIn::Kind::RamfsChangeTimesAtATick:
    case FileSystemStandIn::Kind::DiskChangeTimesAtATick:
        changed = {changed.tv_sec - changed.tv_sec % tickSeconds, 0};
        break;
    }
}

void tell(struct stat *info)
{
    tell(info->st_ctim, info->st_mtim);
}

void tell(struct statx *info)
{
    struct timespec changed = {info->stx_ctime.tv_sec, info->stx_ctime.tv_nsec};
    const struct timespec modified = {info->stx_mtime.tv_sec, info->stx_mtime.tv_nsec};
    tell(changed, modified);
    info->stx_ctime.tv_sec = changed.tv_sec;
    info->stx_ctime.tv_nsec = quint32(changed.tv_nsec);
    if (s_kind.load() == FileSystemStandIn::Kind::UntoldChangeTimes)
        info->stx_mask &= ~STATX_CTIME;
}

void tell(struct statfs *info)
{
    switch (s_kind.load()) {
    case FileSystemStandIn::Kind::ModificationTimeAsChangeTime:
        info->f_type = fuseType;
        break;
    case FileSystemStandIn::Kind::RamfsChangeTimesAtATick:
        info->f_type = ramfsType;
        break;
    case FileSystemStandIn::Kind::DiskChangeTimesAtATick:
        info->f_type = extType;
        break;
    default:
        break;
    }
}

} // namespace

void FileSystemStandIn::set(const QString &folder, Kind kind)
{
    s_kind = Kind::None;
    if (kind == Kind::None)
        return;
    const QByteArray canonical
        = QFile::encodeName(QDir(folder).canonicalPath()) + QByteArrayLiteral("/");
    std::strncpy(s_folder, canonical.constData(), PATH_MAX);
    s_kind = kind;
}

// What the system told of a file at path, or of an open file, as the
// stand-in tells it.
template<typename Info>
int asToldOfPath(int result, const char *path, Info *info)
{
    if (result == 0 && s_kind.load() != FileSystemStandIn::Kind::None && inFolder(path))
        tell(info);
    return result;
}

template<typename Info>
int asToldOfFile(int result, int fd, Info *info)
{
    if (result == 0 && s_kind.load() != FileSystemStandIn::Kind::None && fileInFolder(fd))
        tell(info);
    return result;
}

// The program's own calls come here first.
extern "C" {

int stat(const char *path, struct stat *info) noexcept
{
    static const auto real = next<int (*)(const char *, struct stat *)>("stat");
    return asToldOfPath(real(path, info), path, info);
}

int fstat(int fd, struct stat *info) noexcept
{
    static const auto real = next<int (*)(int, struct stat *)>("fstat");
    return asToldOfFile(real(fd, info), fd, info);
}

int statx(int dirfd, const char *path, int flags, unsigned int mask, struct statx *info) noexcept
{
    static const auto real
        = next<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    const int result = real(dirfd, path, flags, mask, info);
    if ((flags & AT_EMPTY_PATH) && path[0] == '\0')
        return asToldOfFile(result, dirfd, info);
    // Relative to a folder other than the working one: not looked at.
    return path[0] == '/' ? asToldOfPath(result, path, info) : result;
}

int statfs(const char *path, struct statfs *info) noexcept
{
    static const auto real = next<int (*)(const char *, struct statfs *)>("statfs");
    return asToldOfPath(real(path, info), path, info);
}

int fstatfs(int fd, struct statfs *info) noexcept
{
    static const auto real = next<int (*)(int, struct statfs *)>("fstatfs");
    return asToldOfFile(real(fd, info), fd, info);
}

} // extern "C"
