// Preloaded into a process that saves the settings: each rename that
// succeeds and each sync of a folder is written, one line each, to the file
// named by VAPOMON_TEST_SYNC_TRACE ("rename <new name>", "fsync <folder>"),
// so that a test can tell in which order a save's steps reached the disk.
// The test's secret service writes its own lines to the same file. With
// VAPOMON_TEST_FOLDER_SYNC_FAILS set, every sync of a folder fails as a
// disk that cannot be written fails it (EIO), traced "fsync failed <folder>".
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

void trace(const std::string &line)
{
    const char *path = std::getenv("VAPOMON_TEST_SYNC_TRACE");
    if (!path)
        return;
    const int saved = errno;
    const int file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0) {
        const std::string text = line + "\n";
        // One write per line: lines of several threads do not mix.
        [[maybe_unused]] const ssize_t written = ::write(file, text.data(), text.size());
        ::close(file);
    }
    errno = saved;
}

} // namespace

extern "C" int rename(const char *from, const char *to)
{
    using Rename = int (*)(const char *, const char *);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    if (result == 0)
        trace(std::string("rename ") + to);
    return result;
}

namespace {

std::string folderOf(int fd)
{
    char folder[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), folder, sizeof folder - 1);
    return size > 0 ? std::string(folder, size_t(size)) : std::string();
}

} // namespace

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    struct stat info = {};
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    if (folder && std::getenv("VAPOMON_TEST_FOLDER_SYNC_FAILS")) {
        trace("fsync failed " + folderOf(fd));
        errno = EIO;
        return -1;
    }
    const int result = real(fd);
    if (result == 0 && folder)
        trace("fsync " + folderOf(fd));
    return result;
}
