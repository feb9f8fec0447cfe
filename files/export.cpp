// The export for /play: one line of IRC colour codes per art row.
#include "files/files.h"

#include "canvas/canvas.h"
#include "errors/errors.h"
#include "files/channel.h"
#include "files/irc_colors.h"
#include "process/process.h"
#include "screen/message.h"

namespace ircpaint {

std::int16_t ircColorMap[16];

// Under iCE colours the map is the one that shows the screen's colours in a
// channel.
void FillIrcColorMap() {
  const auto& table = process::current().iceColours ? ircOfPcTable : ircColorTable;
  for (std::size_t i = 0; i < table.size(); ++i) ircColorMap[i] = table[i];
}

void resetIrcColorMap() {
  for (auto& code : ircColorMap) code = 0;
}

Text IrcColorCode(int n) { return n >= 0 && n <= 15 ? std::to_string(n) : Text(1, '0'); }

namespace {

// The IRC code number of a cell colour. A fore of 16..31 (loaded from a
// file) is drawn blinking in fore - 16 and exports as that colour; any other
// colour without an entry gives a number IrcColorCode turns into "0".
int ircNumber(int colour, bool fore) {
  if (fore && colour >= 16 && colour <= 31) colour -= 16;
  return colour >= 0 && colour <= 15 ? ircColorMap[colour] : -1;
}

Text cellText(int x, int y) {
  const int ch = canvas.chr(x, y);
  if (ch < 0 || ch > 255) stopWithError(ErrorCode::IllegalFunctionCall);
  Text back = IrcColorCode(ircNumber(canvas.back(x, y), false));
  // IRC clients read up to two digits after the comma: a one-digit code
  // followed by a digit character would swallow it.
  if (back.size() == 1 && ch >= '0' && ch <= '9') back.insert(back.begin(), '0');
  Text t(1, '\x03');
  t += IrcColorCode(ircNumber(canvas.fore(x, y), true));
  t += ',';
  t += back;
  t += static_cast<char>(ch);
  t += '\x0F';
  return t;
}

}  // namespace

void ExportForPlay(const Text& path) {
  openForOutput(path);
  for (int y = 1; y <= artHeight; ++y) {
    Text line;
    for (int x = 1; x <= artWidth; ++x) line += cellText(x, y);
    writeLine(line);
  }
  closeFile();
  ShowMessage("Use command /play " + path + " to use art!");
}

}  // namespace ircpaint
