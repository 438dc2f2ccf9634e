#include "converter/memory.h"

#include <malloc.h>

namespace pellmire::converter {

void PrepareMemory() {
  // Measured on one sprite of 400 frames with 15 threads: a quarter less time end to end.
  constexpr int kGrowthStep = 32 << 20;
  mallopt(M_TOP_PAD, kGrowthStep);
}

}  // namespace pellmire::converter
