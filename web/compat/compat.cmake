# What emscripten's C and C++ libraries lack that the native code uses, given to every C++ file of
# the web build in one place (web_compat.h, web_compat.cpp) so that the code stays as it is.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/web/compat/web_compat.h>")
