#include "files/item_reader.h"

#include <string>

#include "base/digits.h"
#include "base/number_parser.h"

namespace ircpaint {

namespace {

bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// What the number rules still read of a long field, from their limits: the
// digits a decimal number keeps, and the most that a run of digits which
// only counts (a power of ten per digit) can still change.
constexpr int KeptDigits = NumberKeptDigits;
constexpr long CountedDigits = NumberMaxExponent;
// The last digits of an "&H" or "&O" number that decide its bits: as many
// as octal needs, which needs the most.
constexpr std::size_t RadixWindow = (NumberRadixBits + 2) / 3;
// An exponent is held at its largest: past one digit more than that has,
// another changes nothing.
constexpr int ExponentDigits = static_cast<int>(digitsOf(NumberMaxExponent).length) + 1;

// A field of any length, held in what the number rules read of it: line
// feeds (blanks to a decimal number) and leading zeros take no room, the
// digits past the kept ones are counted only as far as they still count,
// and nothing after the character that ends the number is stored. The text
// kept parses exactly as the whole field would.
class FieldText {
 public:
  void add(char c);
  const std::string& text() const { return text_; }

 private:
  enum class Part { Start, Radix, Integer, Fraction, ExponentSign, Exponent, Done };
  void end(char c) {
    text_ += c;
    part_ = Part::Done;
  }
  void addRadix(char c);
  void addDecimal(char c);

  std::string text_;
  Part part_ = Part::Start;
  bool significant_ = false;  // a digit other than a leading zero came
  bool zeroKept_ = false;     // one leading zero stands for all of them
  long digits_ = 0;           // significant digits, or exponent digits
  long zeros_ = 0;            // leading zeros after the point
  bool radixPrefix_ = true;   // "H" or "O" may still come
  bool radixSign_ = true;     // a sign may still come
  bool octal_ = true;
};

void FieldText::add(char c) {
  switch (part_) {
    case Part::Done:
      return;
    case Part::Start:
      if (c == '\n') return;
      if (c == '&') {
        text_ += c;
        part_ = Part::Radix;
        return;
      }
      part_ = Part::Integer;
      if (c == '+' || c == '-') {
        text_ += c;
        return;
      }
      addDecimal(c);
      return;
    case Part::Radix:
      addRadix(c);
      return;
    default:
      addDecimal(c);
  }
}

// The digits push the oldest ones out of 32 bits, so only the last few
// count; a line feed ends the number.
void FieldText::addRadix(char c) {
  if (radixPrefix_ && (c == 'H' || c == 'h' || c == 'O' || c == 'o')) {
    octal_ = c == 'O' || c == 'o';
    radixPrefix_ = false;
    text_ += c;
    return;
  }
  radixPrefix_ = false;
  if (radixSign_ && (c == '+' || c == '-')) {
    radixSign_ = false;
    text_ += c;
    return;
  }
  radixSign_ = false;
  const bool digit = octal_ ? c >= '0' && c <= '7'
                            : isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  if (!digit) return end(c);
  if (c == '0' && !significant_) return;
  significant_ = true;
  text_ += c;
  if (++digits_ > static_cast<long>(RadixWindow)) {
    text_.erase(text_.size() - RadixWindow - 1, 1);
    --digits_;
  }
}

void FieldText::addDecimal(char c) {
  // Blanks count for nothing anywhere in a decimal number.
  if (c == '\n') return;
  if (part_ == Part::ExponentSign) {
    part_ = Part::Exponent;
    if (c == '+' || c == '-') {
      text_ += c;
      return;
    }
  }
  if (part_ == Part::Exponent) {
    if (!isDigit(c)) return end(c);
    if (c == '0' && digits_ == 0) return;
    if (digits_ < ExponentDigits) {
      ++digits_;
      text_ += c;
    }
    return;
  }
  if (c == '.') {
    if (part_ == Part::Fraction) return end(c);
    part_ = Part::Fraction;
    text_ += c;
    return;
  }
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    text_ += c;
    part_ = Part::ExponentSign;
    digits_ = 0;
    return;
  }
  if (!isDigit(c)) return end(c);
  if (!significant_ && c == '0') {
    if (part_ == Part::Fraction) {
      // Each one lowers the power, until the power is held.
      if (zeros_ < CountedDigits) {
        ++zeros_;
        text_ += c;
      }
    } else if (!zeroKept_) {
      zeroKept_ = true;
      text_ += c;
    }
    return;
  }
  significant_ = true;
  if (digits_ < KeptDigits) {
    ++digits_;
    text_ += c;
  } else if (part_ == Part::Integer && digits_ < KeptDigits + CountedDigits) {
    // Past the kept digits, each whole-number digit raises the power by one.
    ++digits_;
    text_ += '0';
  }
}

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

  FieldText field;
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
    field.add(static_cast<char>(c));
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

  const ParsedNumber n = parseNumberText(field.text(), 0, NumberTarget::Integer16);
  if (n.refusal == NumberRefusal::Overflow) return {ItemFailure::Overflow, 0};
  if (n.refusal == NumberRefusal::TypeMismatch) return {ItemFailure::TypeMismatch, 0};
  return {ItemFailure::None, n.integer};
}

}  // namespace ircpaint
