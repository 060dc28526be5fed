// A stand-in for the main program OV3base in the updater's tests. Copied into a program folder as
// "OV3base", it writes "<its path>.started.<pid>" (its arguments, one per line) once its signal handling is
// in place, then waits: SIGTERM ends it with exit code 0, as it ends the real program. With the first
// argument "--ignore-term" it ignores SIGTERM (only SIGKILL ends it); with "--exit" it ends at once.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_terminate = 0;
void onTerminate(int)
{
    g_terminate = 1;
}
} // namespace

int main(int argc, char *argv[])
{
    const bool ignoreTerm = argc > 1 && std::strcmp(argv[1], "--ignore-term") == 0;
    std::signal(SIGTERM, ignoreTerm ? SIG_IGN : onTerminate);

    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 2;
    self[length] = '\0';
    std::string record = std::string(self);
    const std::string deleted = " (deleted)";
    if (record.size() > deleted.size() &&
        record.compare(record.size() - deleted.size(), deleted.size(), deleted) == 0)
        record.resize(record.size() - deleted.size());
    record += ".started." + std::to_string(getpid());
    const std::string temporary = record + ".part";
    if (std::FILE *file = std::fopen(temporary.c_str(), "wb")) {
        for (int i = 1; i < argc; ++i)
            std::fprintf(file, "%s\n", argv[i]);
        std::fclose(file);
        std::rename(temporary.c_str(), record.c_str());
    }
    if (argc > 1 && std::strcmp(argv[1], "--exit") == 0)
        return 0;
    while (!g_terminate)
        pause();
    return 0;
}
