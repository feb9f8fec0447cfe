// A latin-1 locale (en_US.ISO-8859-1) made by localedef in a temporary
// folder, for tests of a terminal whose character set is not UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ircpaint::testing_support {

class Latin1Locale {
 public:
  static constexpr const char* Name = "en_US.ISO-8859-1";

  Latin1Locale();
  ~Latin1Locale();
  Latin1Locale(const Latin1Locale&) = delete;
  Latin1Locale& operator=(const Latin1Locale&) = delete;

  // Why the locale could not be made; empty when it was.
  const std::string& whyNot() const { return why_; }
  // LOCPATH, LC_ALL and LANG that select it.
  std::vector<std::pair<std::string, std::string>> environment() const;

 private:
  std::filesystem::path folder_;
  std::string why_ = "no temporary folder";
};

}  // namespace ircpaint::testing_support
