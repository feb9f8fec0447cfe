// libvterm fed straight with a renderer's bytes (no pty), read back as PC
// colours: for the renderer's tests and the byte benchmarks.
#pragma once

#include <vterm.h>

#include <string_view>

#include "support/pty_session.h"

namespace ircpaint::testing_support {

class LibvtermScreen {
 public:
  LibvtermScreen(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~LibvtermScreen() { vterm_free(vt_); }
  LibvtermScreen(const LibvtermScreen&) = delete;
  LibvtermScreen& operator=(const LibvtermScreen&) = delete;

  void feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  // A cell, rows and columns from 0; colours -1 where they are the
  // terminal's defaults.
  struct Seen {
    char32_t glyph = U' ';
    int fore = -1;
    int back = -1;
    bool blink = false;
  };
  Seen at(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return Seen{c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]), colour(c.fg), colour(c.bg),
                c.attrs.blink != 0};
  }
  // The colours new glyphs get.
  Seen pen() const {
    VTermState* state = vterm_obtain_state(vt_);
    VTermValue fore{}, back{}, blink{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fore);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &back);
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
    return Seen{U' ', colour(fore.color), colour(back.color), blink.boolean != 0};
  }
  // The cursor, rows and columns from 0.
  void cursor(int& row, int& column) const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    row = pos.row;
    column = pos.col;
  }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  int colour(VTermColor c) const {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
      if (c.indexed.idx < 16) return pcColourOfAnsi(c.indexed.idx);
      vterm_screen_convert_color_to_rgb(screen_, &c);
    }
    return pcColourOfRgb(c.rgb.red, c.rgb.green, c.rgb.blue);
  }

  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

}  // namespace ircpaint::testing_support
