/*
 * Turns what the reader or a writer reports into the title and text of a message box, and shows
 * nothing itself.
 */
#include "viewer/messages.h"

namespace pellmire {

std::optional<Warning> OpenErrorMessage(const OpenResult& result) {
  switch (result.outcome) {
    case OpenOutcome::WrongSignature:
      return Warning{kOpenErrorTitle, kOpenErrorText};
    case OpenOutcome::Damaged:
      return Warning{kOpenErrorTitle, std::string(kOpenErrorText) + "\n" + result.reason};
    // Both are named in place of a default, so that a compiler can warn when a new outcome has no
    // case.
    case OpenOutcome::NoPath:
    case OpenOutcome::Opened:
      break;
  }
  return std::nullopt;
}

// Does not check that the write failed, so call it only after a failure.
Warning WriteErrorMessage(const WriteResult& failure) {
  return {kWriteErrorTitle, std::string(kWriteErrorText) + "\n" + failure.path + ": " + failure.reason};
}

}  // namespace pellmire
