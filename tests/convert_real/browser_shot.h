// A page as headless Chromium draws it: a screenshot of a document, for the
// picture tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "png_image.h"

namespace ircpaint::convert_test {

// The document written to dir/name, opened in Chromium with a window of
// width x height pixels and its home, settings and caches in dir, and the
// screenshot's pixels. nullopt where Chromium is missing (failure empty:
// the caller skips, or fails when the tests require it) or makes no
// screenshot (failure tells why).
std::optional<Image> browserShot(const std::filesystem::path& dir, const std::string& name,
                                 const std::string& document, int width, int height, std::string& failure);

}  // namespace ircpaint::convert_test
