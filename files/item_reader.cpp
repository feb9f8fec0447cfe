#include "files/item_reader.h"

#include <string>

#include "base/number_parser.h"

namespace ircpaint {

namespace {

// A field longer than any number is kept only in part; its number, if it
// has one, is at its start.
constexpr std::size_t MaxFieldKept = 32768;

bool isBlank(int c) { return c == ' ' || c == '\t'; }

}  // namespace

int ItemReader::peek() {
  if (ended_) return -1;
  const int c = source_->peek();
  if (c == 26 || c < 0) {
    ended_ = true;
    return -1;
  }
  return c;
}

// Counts lines as a text viewer would: at each CR, and at each LF that does
// not close a CR.
void ItemReader::take() {
  const int c = peek();
  if (c < 0) return;
  if (c == '\r' || (c == '\n' && !afterCr_)) ++line_;
  afterCr_ = c == '\r';
  source_->skip();
}

Item ItemReader::next() {
  ++item_;
  int c = peek();
  while (isBlank(c)) {
    take();
    c = peek();
  }
  itemLine_ = line_;
  if (c < 0) return {ItemFailure::PastEnd, 0};

  std::string field;
  bool endedAtBlank = false;
  bool afterLoneLf = false;
  for (;;) {
    c = peek();
    if (c < 0) break;
    if (isBlank(c)) {
      endedAtBlank = true;
      break;
    }
    take();
    if (c == ',') break;
    if (c == 0) continue;
    if (c == '\r') {
      // A CR right after an LF of the field is dropped.
      if (afterLoneLf) {
        afterLoneLf = false;
        continue;
      }
      if (peek() == '\n') take();
      break;
    }
    afterLoneLf = c == '\n';
    if (field.size() < MaxFieldKept) field += static_cast<char>(c);
  }
  if (endedAtBlank) {
    c = peek();
    while (isBlank(c)) {
      take();
      c = peek();
    }
    if (c == ',') {
      take();
    } else if (c == '\r') {
      take();
      if (peek() == '\n') take();
    }
  }

  const ParsedNumber n = parseNumberText(field, 0, NumberTarget::Integer16);
  if (n.refusal == NumberRefusal::Overflow) return {ItemFailure::Overflow, 0};
  if (n.refusal == NumberRefusal::TypeMismatch) return {ItemFailure::TypeMismatch, 0};
  return {ItemFailure::None, n.integer};
}

}  // namespace ircpaint
