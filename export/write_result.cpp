/*
 * Joins the fixed title and text with the failure's path and reason.
 */
#include "export/write_result.h"

namespace pellmire {

Warning WriteErrorMessage(const WriteResult& failure) {
  return {kWriteErrorTitle, std::string(kWriteErrorText) + "\n" + failure.path + ": " + failure.reason};
}

}  // namespace pellmire
