// The file steps of the program and what a host failure in each one means
// to the user; the deletion of files; the channel's handle for the checks
// that need it.
#pragma once

#include <string_view>

#include "errors/errors.h"
#include "base/text.h"

namespace ircpaint {

enum class FileStep { OpenRead, OpenWrite, Create, Write, Read, Seek, Close, Delete };

// The error a host errno stands for in a step on path.
ErrorCode fileError(FileStep step, int err, std::string_view path);

// Ends the program with the error of a host failure.
[[noreturn]] void failFileStep(FileStep step, int err, std::string_view path,
                               SourceSite site = SourceSite::here());

// Deletes every file that matches path (wildcards allowed): "File not
// found" when none does, "Path/File access error" for a read-only one, "File
// already open" for the file open on the channel.
void deleteFile(const Text& path);

// The host handle of the open file, or -1.
int channelHandle();

}  // namespace ircpaint
