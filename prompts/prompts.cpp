// The art size prompts, the file-name prompt and the brush character prompt.
#include "prompts/prompts.h"

#include "canvas/canvas.h"
#include "files/files.h"
#include "prompts/line_entry.h"
#include "screen/message.h"

namespace ircpaint {

namespace {

// Asks until the entry lies within 1..limit; a fraction is returned as typed.
float AskArtSize(const Text& question, std::int16_t limit) {
  for (;;) {
    ResetScreen();
    writeText(question, WriteEnding::Stay);
    writeNumber(limit, WriteEnding::Stay);
    writeText(")", WriteEnding::NewLine);
    const float size = readNumberEntry();
    if (size > static_cast<float>(limit) || size < 1.0f) {
      ShowMessage("Not a valid value!");
      continue;
    }
    return size;
  }
}

}  // namespace

float AskArtWidth() {
  return AskArtSize("Input the width for your art: (Minimum: 1, Maximum: ", MaxArtWidth);
}

float AskArtHeight() {
  return AskArtSize("Input the height for your art: (Minimum: 1, Maximum: ", MaxArtHeight);
}

Text AskFileName(const Text& extension, const Text& purpose) {
  for (;;) {
    setColors(15, 0);
    clearScreen();
    setColors(15, 0);
    writeText("Enter File Name for ", WriteEnding::Stay);
    setColors(14, 0);
    writeText(purpose, WriteEnding::Stay);
    setColors(15, 0);
    writeText(": [8 Characters Max, No Extention!]", WriteEnding::NewLine);
    const Text name = readTextEntry();
    // An unusable name is asked again without a word.
    if (IsValidFileName(name)) return artDirectory + name + "." + extension;
  }
}

int IsValidFileName(const Text& name) {
  if (name.empty() || name.size() > 8) return 0;
  return name.find('.') == Text::npos ? 1 : 0;
}

Text AskBrushChar() {
  ResetScreen();
  writeText("Enter new ASCII paintbrush:", WriteEnding::NewLine);
  const Text entry = readTextEntry();
  return entry.empty() ? Text() : entry.substr(0, 1);
}

}  // namespace ircpaint
