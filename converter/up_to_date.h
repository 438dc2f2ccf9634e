// --update's rule, as cp -u and make decide: an input is up to date when every file it would
// write is there and was modified no earlier than the input (nanoseconds, as stat gives them).
// A file missing or older, or an input that cannot be looked at, means convert; so does an
// output that is the input itself, which the conversion then refuses. Only times are compared:
// a run with other options over files up to date changes nothing.
#pragma once

#include <string>
#include <vector>

namespace pellmire::converter {

bool UpToDate(const std::string& input, const std::vector<std::string>& outputs);

}  // namespace pellmire::converter
