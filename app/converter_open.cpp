/*
 * Wraps OpenSpr for the converter: both functions fill the caller's header and frames and reduce
 * the reader's outcomes to three, differing only in whether the explanation goes to a stream or a
 * string.
 */
#include "app/converter_open.h"

#include <ostream>

namespace pellmire::app {

namespace {

// There is no default label, so a compiler that warns about unhandled enumerators can point here
// when OpenOutcome grows.
InputOutcome OutcomeOf(const OpenResult& opened) {
  switch (opened.outcome) {
    case OpenOutcome::Opened: return InputOutcome::Sprite;
    case OpenOutcome::WrongSignature: return InputOutcome::WrongSignature;
    case OpenOutcome::NoPath:
    case OpenOutcome::Damaged: break;
  }
  return InputOutcome::Unreadable;
}

}  // namespace

InputOutcome OpenInput(const std::string& path, SprHeader& header, SprFrames& frames, std::ostream& err,
                       const OpenLimits& limits) {
  const OpenResult opened = OpenSpr(path, header, frames, limits);
  if (opened.warning) err << opened.warning->text << '\n';
  return OutcomeOf(opened);
}

InputOutcome OpenInputQuietly(const std::string& path, SprHeader& header, SprFrames& frames, std::string& why,
                              const OpenLimits& limits) {
  const OpenResult opened = OpenSpr(path, header, frames, limits);
  why = WhyNotOpened(opened);
  return OutcomeOf(opened);
}

}  // namespace pellmire::app
