// The end of a run's standard output.
#pragma once

namespace pellmire::converter {

// The file list, --info and --help reach standard output through std::cout, whose buffer is
// written at the end: on a full disk or a closed descriptor they are lost, which is a failure
// like any other write, not an exit code 0. Flushes it and returns `code`, or 1 with a message
// on standard error when it could not be written.
int WithStandardOutputWritten(int code);

}  // namespace pellmire::converter
