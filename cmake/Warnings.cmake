# Strict warnings for the project's own targets; call pellmire_warnings(target). They are errors
# only when PELLMIRE_WERROR is on (CI), so that a user's compiler with new warnings still builds.
function(pellmire_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough)
  # GCC 12 warns -Wrestrict inside libstdc++'s own string concatenation ("-" + std::string) once
  # it is inlined at -O3, about an overlap that cannot happen (GCC bug 105329, fixed in GCC 13).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(PELLMIRE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
