// The PNG picture in a build without libpng: says what to install.
#include "convert/model/irc_art.h"
#include "convert/write/writers.h"

namespace ircpaint::convert {

bool pngAvailable() { return false; }

// Nothing to plan for: the picture is refused.
std::unique_ptr<CellSink> pngPlanner(PngPlan&, PictureColours) {
  throw FileFailure{"--to png: this ircpaint-convert was built without libpng; install the Debian packages "
                    "libpng-dev and zlib1g-dev and build it again"};
}

std::unique_ptr<CellSink> pngWriter(std::string&, std::string_view, const PngLook&, std::function<void()>) {
  throw FileFailure{"--to png: this ircpaint-convert was built without libpng; install the Debian packages "
                    "libpng-dev and zlib1g-dev and build it again"};
}

}  // namespace ircpaint::convert
