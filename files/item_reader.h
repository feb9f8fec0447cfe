// The rules by which the bytes of a text file become number items: blanks,
// fields, commas, line ends, code 0 and code 26. Pure: it reports a failure
// instead of ending the program, so both the file channel and the converter
// read files by the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ircpaint {

// Where the reader takes its bytes from, one at a time.
class ByteCursor {
 public:
  // The next byte 0..255 without taking it, or -1 at the physical end.
  virtual int peek() = 0;
  // Takes the byte peek showed.
  virtual void skip() = 0;

 protected:
  ~ByteCursor() = default;
};

// The bytes of a file already in memory.
class MemoryBytes final : public ByteCursor {
 public:
  explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
  int peek() override { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_]) : -1; }
  void skip() override { ++at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

enum class ItemFailure {
  None,
  PastEnd,       // only blanks, or nothing, were left
  Overflow,      // the number lies outside -32768..32767
  TypeMismatch,  // the number carries a mark its target cannot take
};

struct Item {
  ItemFailure failure = ItemFailure::None;
  std::int16_t value = 0;
};

class ItemReader {
 public:
  explicit ItemReader(ByteCursor& source) : source_(&source) {}

  // Reads the next number item.
  Item next();

  // The item last asked for: its number counted from 1, and the line (from
  // 1) where its field starts, or where the file ended for a past-end read.
  int itemNumber() const { return item_; }
  int itemLine() const { return itemLine_; }

 private:
  // The next byte, or -1 at the end of the file: its physical end or its
  // first code 26, after which the source is never asked again.
  int peek();
  void take();

  ByteCursor* source_;
  bool ended_ = false;
  int line_ = 1;
  bool afterCr_ = false;
  int item_ = 0;
  int itemLine_ = 1;
};

}  // namespace ircpaint
