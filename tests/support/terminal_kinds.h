// The terminals a pty test runs the editor on: TERM, COLORTERM and size, as
// a test parameter with a readable name.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "support/pty_session.h"

namespace ircpaint::testing_support {

struct TerminalKind {
  const char* term;
  std::optional<std::string> colorTerm;
  int rows;
  int columns;
  // Golden screens are written from this kind when regenerating.
  bool reference = false;
};

inline void PrintTo(const TerminalKind& kind, std::ostream* out) {
  *out << "TERM=" << kind.term;
  if (kind.colorTerm) *out << " COLORTERM=" << *kind.colorTerm;
  *out << " " << kind.columns << "x" << kind.rows;
}

// The name of a test on it: "xterm_256color_truecolor_80x25".
inline std::string terminalKindName(const TerminalKind& kind) {
  std::string name = kind.term;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  if (kind.colorTerm) name += "_truecolor";
  return name + "_" + std::to_string(kind.columns) + "x" + std::to_string(kind.rows);
}

// A pty on that terminal.
inline PtyOptions onTerminal(const TerminalKind& kind) {
  PtyOptions o;
  o.term = kind.term;
  o.colorTerm = kind.colorTerm;
  o.rows = kind.rows;
  o.columns = kind.columns;
  return o;
}

}  // namespace ircpaint::testing_support
