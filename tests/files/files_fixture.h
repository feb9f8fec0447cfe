// A temporary drive C: with its mirc folder, a console, and a way to see
// how a file operation ended the program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "canvas/canvas.h"
#include "errors/errors.h"
#include "files/channel.h"
#include "files/files.h"
#include "files/rescue.h"
#include "drive/drive.h"
#include "prompts/prompts.h"
#include "screen/console.h"
#include "stop/stop.h"
#include "support/program_run.h"

namespace ircpaint {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stop writes its report to standard output and does not wait.
    run.stdoutIsTerminal = false;
    run.install();
    hostfs::hostFaults().reset();
    abandonFile();
    resetStop();
    resetCanvas();
    takeArtSnapshot();
    startConsole();
    FillIrcColorMap();
  }
  void TearDown() override {
    abandonFile();
    hostfs::hostFaults().reset();
  }

  // The message of the stop that f ends the program with; "" when f returns.
  template <typename F>
  std::string stopMessage(F&& f) {
    run.stdoutBytes.clear();
    resetStop();
    try {
      f();
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
      const std::string& out = run.stdoutBytes;
      const std::size_t at = out.find(" in module ");
      if (out.rfind("\r\n", 0) != 0 || at == std::string::npos) return "(no report) " + out;
      return out.substr(2, at - 2);
    }
    return "";
  }

  static Text path(const std::string& name) { return artDirectory + name; }

  // The private files left in the art folder, one name a line; "" when none.
  std::string strayFiles() const {
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(run.drive.mirc())) {
      const std::string name = entry.path().filename().string();
      if (hostfs::isPrivateName(name) || name.ends_with(".$$$")) found += name + "\n";
    }
    return found;
  }

  // The two-cell example: a blank cell, then "A" in red on blue.
  static void twoCellArt() {
    artWidth = 2;
    artHeight = 1;
    canvas.fore(1, 1) = 0;
    canvas.back(1, 1) = 15;
    canvas.chr(1, 1) = 32;
    canvas.fore(2, 1) = 4;
    canvas.back(2, 1) = 1;
    canvas.chr(2, 1) = 65;
  }

  // An art of the given size whose cells all differ.
  static void paintArt(int width, int height) {
    artWidth = static_cast<std::int16_t>(width);
    artHeight = static_cast<std::int16_t>(height);
    for (int y = 1; y <= height; ++y) {
      for (int x = 1; x <= width; ++x) {
        canvas.fore(x, y) = static_cast<std::int16_t>((x + y) % 16);
        canvas.back(x, y) = static_cast<std::int16_t>((x * 3 + y) % 16);
        canvas.chr(x, y) = static_cast<std::int16_t>((x * 7 + y * 11) % 256);
      }
    }
  }

  testing_support::ProgramRun run;
};

}  // namespace ircpaint
