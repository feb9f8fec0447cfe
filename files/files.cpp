// Placeholder until the files land.
#include "files/files.h"

namespace ircpaint {

std::int16_t ircColorMap[16];

void SaveArt(const Text&) {}
void LoadArt(const Text&) {}
void ExportForPlay(const Text&) {}
int FileExists(const Text&) { return 0; }
void FillIrcColorMap() {
  static constexpr std::int16_t map[16] = {1, 2, 3, 10, 4, 6, 5, 14, 15, 12, 9, 11, 13, 13, 8, 0};
  for (int i = 0; i < 16; ++i) ircColorMap[i] = map[i];
}
// A number outside 0..15 gives "0", so -1 and 16 read the same as 0, while 10 gives two
// characters.
Text IrcColorCode(int n) { return n >= 0 && n <= 15 ? std::to_string(n) : "0"; }

}  // namespace ircpaint
