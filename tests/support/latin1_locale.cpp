/*
 * Builds a locale in a temporary folder of its own, hands out the environment that selects it, and
 * removes the folder at the end. Failure is reported through whyNot, not by an exception.
 */
#include "support/latin1_locale.h"

#include <stdlib.h>

#include <cstdlib>
#include <system_error>

namespace ircpaint::testing_support {

Latin1Locale::Latin1Locale() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ircpaint-locale-XXXXXX").string();
  // On failure why_ keeps its initial text and folder_ stays empty, which the destructor checks.
  if (!::mkdtemp(pattern.data())) return;
  folder_ = pattern;
  why_.clear();
  if (std::system("command -v localedef >/dev/null 2>&1") != 0) {
    why_ = "localedef is missing (Debian package libc-bin)";
    return;
  }
  const std::string command =
      "localedef -i en_US -f ISO-8859-1 '" + (folder_ / Name).string() + "' >/dev/null 2>&1";
  // localedef warns with status 1 and still writes the locale.
  (void)std::system(command.c_str());
  if (!std::filesystem::exists(folder_ / Name / "LC_CTYPE")) {
    why_ = "localedef made no en_US.ISO-8859-1 (are the charmaps of the Debian package locales there?)";
  }
}

Latin1Locale::~Latin1Locale() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::vector<std::pair<std::string, std::string>> Latin1Locale::environment() const {
  return {{"LOCPATH", folder_.string()}, {"LC_ALL", Name}, {"LANG", Name}};
}

}  // namespace ircpaint::testing_support
