/*
 * Turns a document into pixels by way of files in one folder: the page is written there, Chromium
 * runs on it as a child process, and the PNG it leaves is read back. Page, picture and log share
 * the given name, so "art.html" also yields "art.html.png" and "art.html.log". The log serves only
 * to explain a failed run.
 */
#include "browser_shot.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "outside_program.h"

namespace ircpaint::convert_test {

std::optional<Image> browserShot(const std::filesystem::path& dir, const std::string& name,
                                 const std::string& document, int width, int height, std::string& failure) {
  // Cleared first, so that an empty failure together with nullopt can only mean that Chromium was
  // not found.
  failure.clear();
  const auto chromium = findProgram("chromium");
  if (!chromium) return std::nullopt;
  const std::filesystem::path page = dir / name;
  // The temporary stream closes at the end of this statement, so the whole page is on disk before
  // the browser starts.
  std::ofstream(page, std::ios::binary) << document;
  const std::filesystem::path png = dir / (name + ".png");
  // A scale factor of 1 keeps one CSS pixel to one picture pixel, which the callers' cell
  // arithmetic relies on.
  std::vector<std::string> argv = {chromium->string(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--hide-scrollbars",
                                   "--force-device-scale-factor=1",
                                   "--user-data-dir=" + (dir / "profile").string(),
                                   "--screenshot=" + png.string(),
                                   "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  // The browser's sandbox refuses to start as root; CI runs as root.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("file://" + page.string());
  // Its home, settings and caches stay in the test's folder.
  const char* path = std::getenv("PATH");
  const std::vector<std::string> environment = {
      "PATH=" + std::string(path ? path : "/usr/bin:/bin"), "HOME=" + dir.string(),
      "XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_CACHE_HOME=" + (dir / "cache").string(),
      "LANG=C.UTF-8"};
  Child browser(argv, environment, dir / (name + ".log"));
  // No status after 180 seconds means the browser still runs; Child's destructor then kills it on
  // return.
  const auto status = browser.waitFor(std::chrono::seconds(180));
  std::ifstream logFile(dir / (name + ".log"));
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  if (!status || *status != 0 || !std::filesystem::exists(png)) {
    failure = "chromium made no screenshot (status " + (status ? std::to_string(*status) : std::string("none")) +
              "):\n" + log;
    return std::nullopt;
  }
  return readPng(png);
}

}  // namespace ircpaint::convert_test
