/*
 * Tests how numbers are read item by item from the bytes of an art file: the values, the position
 * reported for each, and the failure that ends the reading. Most tests put an ItemReader over
 * bytes in memory; one uses a counting source to see how far the reader looks. The last test
 * writes random bytes to a file and reads them through the channel too, expecting the same values
 * and a matching stop message.
 */
#include <random>

#include "convert_support.h"
#include "files/item_reader.h"

namespace ircpaint {
namespace {

// The values read before the first failure, and that failure.
struct Read {
  std::vector<int> values;
  ItemFailure failure = ItemFailure::None;
};

// Only a failure ends the loop, so it relies on the reader reporting PastEnd once the bytes run
// out. The failing item's value is not kept.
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
      // The result is ignored, since the position must be right after a failed read too.
      reader.next();
      EXPECT_EQ(std::make_pair(reader.itemLine(), reader.itemNumber()), c.lineAndItem[i]) << "read " << i + 1;
    }
  }
}

TEST(ItemReader, NeverAsksPastACode26) {
  struct Counting final : ByteSource {
    std::string bytes;
    std::size_t at = 0, peeks = 0;
    int peek() override {
      ++peeks;
      // The cast keeps bytes from 80 up positive; without it FF could look like the -1 that marks
      // the end.
      return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : -1;
    }
    void skip() override { ++at; }
  } source;
  source.bytes = "7\x1a 8 9";
  ItemReader reader(source);
  EXPECT_EQ(reader.next().value, 7);
  // Reading 7 has to look at the code 26 that ends it. From then on the reader must remember the
  // end, so two more reads may not peek even once.
  const std::size_t peeks = source.peeks;
  EXPECT_EQ(reader.next().failure, ItemFailure::PastEnd);
  EXPECT_EQ(reader.next().failure, ItemFailure::PastEnd);
  EXPECT_EQ(source.peeks, peeks);
}

// The channel and the converter read every file alike, the channel's
// 512-byte blocks included.
class ItemReaderAndChannel : public FilesTest {};

TEST_F(ItemReaderAndChannel, ReadTheSameItems) {
  std::mt19937 rng(99);
  const std::string alphabet = std::string(" ,\r\n\t0123456789-+.&HhOoEeD%!#abc\x1a", 33) + std::string(1, '\0');
  for (int i = 0; i < 150; ++i) {
    std::string bytes;
    // Every tenth input can be up to 1500 bytes long, enough to reach into a third block; the
    // others stay at 40 or less.
    const int length = std::uniform_int_distribution<int>(0, i % 10 == 0 ? 1500 : 40)(rng);
    for (int k = 0; k < length; ++k) {
      // Mostly digits and blanks, so most fields are numbers.
      const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
      // The digits start at index 5 of the alphabet, so pick 42 gives index 7, the digit 2. Picks
      // 60 to 79 give a blank.
      bytes += pick < 60 ? alphabet[5 + static_cast<std::size_t>(pick % 10)]
                         : pick < 80 ? ' ' : alphabet[static_cast<std::size_t>(pick) % alphabet.size()];
    }
    const Read want = readAll(bytes);
    run.drive.write("in.txt", bytes);
    openForInput(path("in.txt"));
    std::vector<int> got;
    while (got.size() < want.values.size()) got.push_back(readItem());
    // The channel has now read as many items as the reader could, so its next read must stop, and
    // for the same reason.
    const std::string stop = stopMessage([] { readItem(); });
    SCOPED_TRACE(::testing::PrintToString(bytes));
    EXPECT_EQ(got, want.values);
    const char* message = want.failure == ItemFailure::PastEnd    ? "Input past end of file"
                          : want.failure == ItemFailure::Overflow ? "Overflow"
                                                                  : "Type mismatch";
    EXPECT_EQ(stop, message);
  }
}

}  // namespace
}  // namespace ircpaint
