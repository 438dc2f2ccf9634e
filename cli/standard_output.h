// The end of a run's standard output.
#pragma once

#include <string_view>

namespace pellmire::cli {

// What a program prints (a file list, --info, --help) reaches standard output through std::cout,
// whose buffer is written at the end: on a full disk or a closed descriptor it is lost, which is a
// failure like any other write, not an exit code 0. Flushes it and returns `code`, or 1 with
// "PROGRAM: standard output: reason" on standard error when it could not be written.
int WithStandardOutputWritten(int code, std::string_view program);

// Puts std::cout on a buffer of its own that keeps the reason of the first write that fails, so
// that output longer than a buffer still fails with its reason ("No space left on device"), not
// a bare "write error". Called first thing in main.
void KeepStandardOutputReasons();

}  // namespace pellmire::cli
