// Where the converter's result goes: standard output or the file the user
// names, whatever that file is.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "convert/model/irc_art.h"

namespace ircpaint::convert {

// Where the result goes, a part at a time as it is made. name "-", and a
// name that is this process's own standard output or error (/dev/stdout,
// /dev/stderr), go to out or err. A symbolic link is followed. A FIFO, a
// device or a terminal is written in place. A regular file goes through the
// one writer of whole files (hostfs::hostBeginReplaceAt): the parts go into
// its private file as they come, and only the commit puts the whole result
// in the target's place, keeping its permission bits and, where the process
// may, its owner; a file with more than one hard link is rewritten in place
// at the commit once room for all of it is reserved, so every link keeps
// seeing it; a file the user may not write is refused, as the shell refuses
// it. Without a commit (a fault in the input, an exception) the target is
// left as it was and the private file removed.
class OutputFile {
 public:
  // warnings, where given, hears that a folder taking no new file made the
  // write one in place.
  OutputFile(const std::string& name, std::ostream& out, std::ostream& err, std::ostream* warnings);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // A stream cannot go back: from here on its bytes wait in a file of
  // their own under $TMPDIR (else /tmp), unnamed, which the commit copies
  // into it, so what is written may be written again (patch).
  void holdForPatching();
  void write(std::string_view bytes);
  // Whether bytes already written may be written again (a file's private
  // file); a stream cannot go back.
  bool canPatch() const;
  void patch(std::size_t at, std::string_view bytes);
  void commit();

 private:
  enum class Kind { Out, Err, InPlace, Replace };
  std::string name_;
  std::ostream& out_;
  std::ostream& err_;
  Kind kind_ = Kind::Out;
  int fd_ = -1;
  // The file a stream's bytes wait in, or -1.
  int held_ = -1;
  struct Pending;
  Pending* pending_ = nullptr;
};

}  // namespace ircpaint::convert
