// Preloaded into a process that saves the settings: each hard link it makes
// announces itself with a file "paused-<n>" in the folder named by
// VAPOMON_TEST_LINK_PAUSES and waits until the test puts "go-<n>" there, so
// that a test can place another process's save between two steps of a save.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

extern "C" int link(const char *from, const char *to)
{
    using Link = int (*)(const char *, const char *);
    static const auto real = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "link"));
    static int calls = 0;
    if (const char *folder = std::getenv("VAPOMON_TEST_LINK_PAUSES")) {
        const std::string number = std::to_string(++calls);
        const std::string base = std::string(folder) + "/";
        if (FILE *paused = std::fopen((base + "paused-" + number).c_str(), "w"))
            std::fclose(paused);
        struct stat go = {};
        // At most a minute: a test that died lets the process go on.
        for (int wait = 0; wait < 12000 && stat((base + "go-" + number).c_str(), &go) != 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return real(from, to);
}
