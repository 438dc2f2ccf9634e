// How the converter asks the C library for memory.
#pragma once

namespace pellmire::converter {

// Every worker thread gets a heap of its own from the C library, which it grows a little at a
// time: each growth changes the address space, which stops every other thread's first touch of
// fresh memory until it is done. Asking for large steps makes those changes rare. Only address
// space is taken: memory is used only as pages are touched.
void PrepareMemory();

}  // namespace pellmire::converter
