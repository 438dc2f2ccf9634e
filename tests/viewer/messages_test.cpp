// The viewer's message boxes for what the reader and the writers report: the fixed texts exactly,
// and the reason on a line of its own.
#include <gtest/gtest.h>

#include "viewer/messages.h"

namespace pellmire {
namespace {

TEST(Messages, OpenErrorsByOutcome) {
  EXPECT_FALSE(OpenErrorMessage({OpenOutcome::Opened, ""}));
  EXPECT_FALSE(OpenErrorMessage({OpenOutcome::NoPath, "empty path"}));
  const auto wrong = OpenErrorMessage({OpenOutcome::WrongSignature, "not a sprite file"});
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->title, "Error de apertura");
  EXPECT_EQ(wrong->text, "Ocurrió un error mientras se intentaba abrir el fichero");
  const auto damaged = OpenErrorMessage({OpenOutcome::Damaged, "The file ends inside frame 6."});
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->title, "Error de apertura");
  EXPECT_EQ(damaged->text, "Ocurrió un error mientras se intentaba abrir el fichero\nThe file ends inside frame 6.");
}

TEST(Messages, WriteErrorNamesThePathAndTheReason) {
  const Warning w = WriteErrorMessage(WriteResult::Failure("/out/walk.gif", "No space left on device"));
  EXPECT_EQ(w.title, "Error de escritura");
  EXPECT_EQ(w.text, "Ocurrió un error mientras se intentaba escribir el fichero\n/out/walk.gif: No space left on device");
}

}  // namespace
}  // namespace pellmire
