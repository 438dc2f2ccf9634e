// Given to every C++ file of the web build (web/compat/compat.cmake): what emscripten 3.1.6's
// libraries lack beside glibc's and GCC's, so that the native code needs no change for it.
#pragma once

// libstdc++'s headers bring these in where libc++'s do not: std::initializer_list
// (safefile/temp_files.cpp), std::bit_ceil (codecs/gif/compact_gif_files.cpp).
#include <bit>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include <sys/types.h>

// libc++ 14 has no make_unique_for_overwrite (C++20); these are its definitions.
#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
template <class T>
  requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite() {
  return unique_ptr<T>(new T);
}
template <class T>
  requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
  return unique_ptr<T>(new remove_extent_t<T>[n]);
}
}  // namespace std
#endif

// Declared by glibc's <unistd.h>; defined in web_compat.cpp. The memory file system has no disk
// to sync, and the web module writes no file anyway.
extern "C" int syncfs(int fd);
