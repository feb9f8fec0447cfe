// The item reader, which the file channel and the converter share.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_parser.h"
#include "files/channel.h"
#include "files/files_fixture.h"
#include "files/item_reader.h"

namespace ircpaint {
namespace {

// What one run over a source gives: the values read before the first failure, and the failure that
// ended it. It is never None once readAll has returned, since readAll has no other way out.
struct Read {
  std::vector<int> values;
  ItemFailure failure = ItemFailure::None;
};

// Running out of bytes is itself a failure, PastEnd, so the loop needs no test for the end.
// Stopping at the first failure of any kind matches the channel, where a failed read ends the
// program and no later item is seen.
Read readAll(const std::string& bytes) {
  MemoryBytes source(bytes);
  ItemReader reader(source);
  Read r;
  for (;;) {
    const Item item = reader.next();
    if (item.failure != ItemFailure::None) {
      r.failure = item.failure;
      return r;
    }
    r.values.push_back(item.value);
  }
}

TEST(ItemReader, TellsTheLineAndNumberOfEachItem) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int, int>> lineAndItem;  // of each read, the last one past the end
  };
  const Case cases[] = {
      {"the art file's own layout", " 2             1 \r\n 0             15            32 \r\n",
       {{1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 6}}},
      {"empty line is an item", "1\r\n\r\n2", {{1, 1}, {2, 2}, {3, 3}, {3, 4}}},
      {"lone LF counts as a line end", "1\n 2\n3", {{1, 1}, {2, 2}, {3, 3}}},
      {"blank lines before an item", "\t \r\n", {{1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBytes source(c.bytes);
    ItemReader reader(source);
    for (std::size_t i = 0; i < c.lineAndItem.size(); ++i) {
      reader.next();
      // Line and number belong to the read just made, so they are asked for after next(), and they
      // hold for a read that failed too.
      EXPECT_EQ(std::make_pair(reader.itemLine(), reader.itemNumber()), c.lineAndItem[i]) << "read " << i + 1;
    }
  }
}

TEST(ItemReader, NeverAsksPastACode26) {
  // A source that counts how often it is looked at, so the test can tell a reader that remembers
  // the end from one that looks again.
  struct Counting final : ByteCursor {
    std::string bytes;
    std::size_t at = 0, peeks = 0;
    int peek() override {
      ++peeks;
      // The cast keeps bytes above 127 positive; as a plain char, 0xFF could come out as -1 and
      // pass for the end.
      return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : -1;
    }
    void skip() override { ++at; }
  } source;
  source.bytes = "7\x1a 8 9";
  ItemReader reader(source);
  EXPECT_EQ(reader.next().value, 7);
  // Taken after the 7 is read: the look that ended the 7 has already met the code 26, so the two
  // reads that follow must add none.
  const std::size_t peeks = source.peeks;
  EXPECT_EQ(reader.next().failure, ItemFailure::PastEnd);
  EXPECT_EQ(reader.next().failure, ItemFailure::PastEnd);
  EXPECT_EQ(source.peeks, peeks);
}

// A field reads as its whole text would, however long it is: the reader
// keeps only what the number rules still read of it (it takes their limits
// from base/number_parser.h).
Item expectedItem(const std::string& field) {
  // The number parser is given the whole text at once, which makes it the yardstick for the reader
  // that keeps only part of a field. A refusal carries the value 0, so values can be compared
  // after failures too.
  const ParsedNumber n = parseNumberText(field, 0, NumberTarget::Integer16);
  if (n.refusal == NumberRefusal::Overflow) return {ItemFailure::Overflow, 0};
  if (n.refusal == NumberRefusal::TypeMismatch) return {ItemFailure::TypeMismatch, 0};
  return {ItemFailure::None, n.integer};
}

// Reads the field with " 7" behind it: the blank ends the field, and getting 7 next shows that the
// reader took neither too little nor too much. After a failure the rest is not read.
Item readField(const std::string& field) {
  const std::string bytes = field + " 7";
  MemoryBytes source(bytes);
  ItemReader reader(source);
  const Item item = reader.next();
  // The field ended where it should: the next item is the 7 after it.
  if (item.failure == ItemFailure::None) {
    const Item next = reader.next();
    EXPECT_TRUE(next.failure == ItemFailure::None && next.value == 7) << "the item after the field";
  }
  return item;
}

std::string times(std::string_view s, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += s;
  return out;
}

TEST(ItemReader, AFieldOfAnyLengthReadsAsItsWholeText) {
  struct Case {
    std::string field;
    ItemFailure failure;
    int value;
  };
  // In "0.", 30000 zeros and "65E30002", the 65 ends at decimal place 30002, so the exponent
  // brings it back to exactly 65. For &H and &O only the last digits count: hex 41 and octal 101
  // are both 65.
  const Case cases[] = {
      {times("0", 40000) + "65", ItemFailure::None, 65},
      {times("\n", 40000) + "65", ItemFailure::None, 65},
      {"-" + times("0", 40000) + "65", ItemFailure::None, -65},
      {times("0\n", 30000) + "65%", ItemFailure::None, 65},
      {"&H" + times("0", 40000) + "1F", ItemFailure::None, 31},
      {"&H" + times("F", 40000) + "00000041", ItemFailure::None, 65},
      {"&O" + times("7", 40000) + "00000000101", ItemFailure::None, 65},
      // The zeros lower the power only to -32767, the exponent raises it only by 32767.
      {"0." + times("0", 40000) + "1E40005", ItemFailure::None, 0},
      {"0." + times("0", 30000) + "65E30002", ItemFailure::None, 65},
      {"65" + times("0", 30000) + "E-30000", ItemFailure::None, 65},
      {"65" + times("9", 40000) + "E-40000", ItemFailure::Overflow, 0},
      {"1" + times("0", 40000), ItemFailure::Overflow, 0},
      {"1" + times("0", 40000) + "%", ItemFailure::Overflow, 0},
      {"1" + times("0", 5) + "%", ItemFailure::TypeMismatch, 0},
      {"12" + times("a", 40000), ItemFailure::None, 12},
      {"6.5" + times("0", 40000) + "1", ItemFailure::None, 6},
      {"6.5" + times("0", 40000) + "1E1", ItemFailure::None, 65},
      {"65E" + times("0", 40000) + "0", ItemFailure::None, 65},
      {"65E-" + times("0", 40000) + times("9", 40000), ItemFailure::None, 0},
      {"65\n" + times("\n", 40000) + "%", ItemFailure::None, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field.substr(0, 12) + "... (" + std::to_string(c.field.size()) + " bytes)");
    // The parser's answer is first held against the value written in the case, so a wrong case
    // shows apart from a reader that differs from the parser.
    const Item want = expectedItem(c.field);
    EXPECT_EQ(want.failure, c.failure) << "the case itself";
    EXPECT_EQ(want.value, c.value) << "the case itself";
    const Item got = readField(c.field);
    EXPECT_EQ(got.failure, want.failure);
    EXPECT_EQ(got.value, want.value);
  }

  // Fields built of long runs of every piece a number has, at the lengths
  // where the number rules stop counting.
  const std::string pieces[] = {"0", "\n", "1", "9", "5", ".", "E", "e-", "D+", "&H", "&O", "&", "-", "+",
                                "%", "!", "#", "F", "7", "x"};
  // Lengths one below, at and one above each limit, where a miscount by one would show.
  const int runs[] = {1, 2, NumberKeptDigits - 1, NumberKeptDigits, NumberKeptDigits + 1, 11, 12,
                      NumberMaxExponent - 1, NumberMaxExponent, NumberMaxExponent + 1,
                      NumberMaxExponent + NumberKeptDigits + 1, 40000};
  // The fixed seed repeats the same fields on every run, so a failure can be run again.
  std::mt19937 rng(16);
  for (int i = 0; i < 400; ++i) {
    std::string field;
    const int parts = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int p = 0; p < parts; ++p) {
      const std::string& piece = pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
      // One piece in four gets a length from the table, the others 1 to 3 copies, so long runs
      // meet short ones within a field.
      const int run = std::uniform_int_distribution<int>(0, 3)(rng) == 0
                          ? runs[std::uniform_int_distribution<std::size_t>(0, std::size(runs) - 1)(rng)]
                          : std::uniform_int_distribution<int>(1, 3)(rng);
      field += times(piece, run);
    }
    // With an empty field, readField would return the closing 7 as the field itself. Line feeds at
    // the front are left to the written cases above.
    if (field.empty() || field[0] == '\n') field.insert(field.begin(), '0');
    SCOPED_TRACE(::testing::PrintToString(field.substr(0, 40)) + " (" + std::to_string(field.size()) + " bytes)");
    const Item want = expectedItem(field);
    const Item got = readField(field);
    EXPECT_EQ(got.failure, want.failure);
    EXPECT_EQ(got.value, want.value);
  }
}

// The channel and the converter read every file alike, the channel's
// 512-byte blocks included.
class ItemReaderAndChannel : public FilesTest {};

TEST_F(ItemReaderAndChannel, ReadTheSameItems) {
  std::mt19937 rng(99);
  const std::string alphabet = std::string(" ,\r\n\t0123456789-+.&HhOoEeD%!#abc\x1a", 33) + std::string(1, '\0');
  for (int i = 0; i < 150; ++i) {
    std::string bytes;
    // Every tenth text may be up to 1500 bytes long, enough to span three 512-byte blocks and put
    // items across their borders; the others stay within one block.
    const int length = std::uniform_int_distribution<int>(0, i % 10 == 0 ? 1500 : 40)(rng);
    for (int k = 0; k < length; ++k) {
      // Mostly digits and blanks, so most fields are numbers.
      const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
      bytes += pick < 60 ? alphabet[5 + static_cast<std::size_t>(pick % 10)]
                         : pick < 80 ? ' ' : alphabet[static_cast<std::size_t>(pick) % alphabet.size()];
    }
    // The reader's result sets how far the channel may go: it must give exactly these values, and
    // the read after them must stop the program.
    const Read want = readAll(bytes);
    run.drive.write("in.txt", bytes);
    openForInput(path("in.txt"));
    std::vector<int> got;
    while (got.size() < want.values.size()) got.push_back(readItem());
    // If this read returned an item instead of stopping, the message would be "", which equals
    // none of the three expected below.
    const std::string stop = stopMessage([] { readItem(); });
    SCOPED_TRACE(::testing::PrintToString(bytes));
    EXPECT_EQ(got, want.values);
    // The failure cannot be None here, so the last arm is reached only by a failure that is
    // neither PastEnd nor Overflow.
    const char* message = want.failure == ItemFailure::PastEnd    ? "Input past end of file"
                          : want.failure == ItemFailure::Overflow ? "Overflow"
                                                                  : "Type mismatch";
    EXPECT_EQ(stop, message);
  }
}

}  // namespace
}  // namespace ircpaint
