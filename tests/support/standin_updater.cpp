// A stand-in for the updater ovrs: it carries a version marker like the real one, writes what it was
// started with to "<its own path>.record" and ends. The record is NUL-separated: the process id, the
// working folder, then every item of argv. It is written to a temporary name and renamed, so a test that
// sees the record sees all of it.
#include "engine/platform/versionmarker.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#ifndef OV_STANDIN_VERSION
#error "OV_STANDIN_VERSION must name the stand-in's version"
#endif

OV_VERSION_MARKER(OV_STANDIN_VERSION)

int main(int argc, char *argv[])
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 2;
    self[length] = '\0';
    char folder[4096];
    if (!getcwd(folder, sizeof folder))
        folder[0] = '\0';

    std::string record = std::to_string(getpid());
    record.push_back('\0');
    record += folder;
    record.push_back('\0');
    for (int i = 0; i < argc; ++i) {
        record += argv[i];
        record.push_back('\0');
    }
    const std::string target = std::string(self) + ".record";
    const std::string temporary = target + ".part";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return 3;
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    if (std::fclose(file) != 0 || !written)
        return 4;
    return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : 5;
}
