#pragma once

#include <QString>

#include <cstddef>

// The version of an executable, placed in the file itself so that another program can read it from the
// file's bytes without running it (the main program reads the updater's before replacing it or arming a
// restart through it).
//
// The marker is the version text in ASCII, NUL-terminated, alone in the ELF section ".ovversion". Exactly
// one source file of each executable (never a library: an unreferenced object of a static library is not
// linked) places it at namespace scope:
//
//     #include "engine/platform/versionmarker.h"
//     #include "version.h"
//     OV_VERSION_MARKER(OvProductVersion)   // OV3base, "3.3.5"
//     OV_VERSION_MARKER(OvUpdaterVersion)   // ovrs, "1.0.9.0"
//
// The argument is a string literal or a constexpr char array; it must be at most MaxVersionMarkerBytes
// bytes with its NUL.

inline constexpr char VersionMarkerSection[] = ".ovversion";
inline constexpr std::size_t MaxVersionMarkerBytes = 256;

namespace versionmarker {
template <std::size_t N> struct Text
{
    char bytes[N];
};
// The text copied into an object of its own, so that the marker holds the bytes themselves rather than a
// pointer to them.
template <std::size_t N> consteval Text<N> copyOf(const char (&text)[N])
{
    static_assert(N <= MaxVersionMarkerBytes, "a version marker holds at most 256 bytes");
    Text<N> result{};
    for (std::size_t i = 0; i < N; ++i)
        result.bytes[i] = text[i];
    return result;
}
} // namespace versionmarker

#define OV_VERSION_MARKER(versionText)                                                                       \
    [[gnu::used, gnu::section(".ovversion")]] static constexpr auto ovVersionMarker =                        \
        ::versionmarker::copyOf(versionText);

// The version text of an executable file: the ".ovversion" section of a 64-bit little-endian ELF file,
// up to its first NUL, trimmed. Empty for anything else: a file that is missing, unreadable, not such an
// ELF file, truncated, with offsets or sizes past its end, without the section, with a section larger than
// MaxVersionMarkerBytes, or with a text that is not printable ASCII. The file is only read, never run.
QString GetFileVersionText(const QString &file);
