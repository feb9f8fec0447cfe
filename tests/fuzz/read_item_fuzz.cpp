// Any file bytes read as number items until the file runs out.
#include <cstdint>
#include <string>

#include "files/files.h"
#include "fuzz_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ircpaint;
  auto& run = fuzzing::program();
  hostfs::hostFaults().reset();
  abandonFile();
  run.drive.write("in.txt", std::string(reinterpret_cast<const char*>(data), size));
  std::size_t items = 0;
  const std::string message = fuzzing::stopMessage([&] {
    openForInput(artDirectory + "in.txt");
    // Every item takes at least one byte, so the file runs out in time.
    for (;;) {
      readItem();
      ++items;
      fuzzing::check(items <= size);
    }
  });
  fuzzing::check(message == "Input past end of file" || message == "Overflow" ||
                 message == "Type mismatch");
  fuzzing::check(!run.drive.exists("RESCUE.mrc"));
  return 0;
}
