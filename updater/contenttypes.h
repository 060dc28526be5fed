/*
 * Declares a fixed-size table that pairs content types with file extensions.
 */
#pragma once

#include <cstddef>

namespace ovrs {

struct ContentTypeExtension
{
    const char *contentType;
    const char *extension;
};

inline constexpr std::size_t ContentTypeCount = 125;
extern const ContentTypeExtension ContentTypeExtensions[ContentTypeCount];

} // namespace ovrs
