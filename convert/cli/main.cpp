// ircpaint-convert: the companion converter for ircpaint's art files and
// exports.
#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "convert/cli/convert.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Past the file size limit a write fails with EFBIG and is told as such,
  // instead of the signal ending the process over a private file.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return ircpaint::convert::runConverter(args, std::cin, std::cout, std::cerr);
}
