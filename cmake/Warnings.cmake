# Strict warnings for the project's own targets; call pellmire_warnings(target). They are errors
# only when PELLMIRE_WERROR is on (CI), so that a user's compiler with new warnings still builds.
function(pellmire_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough)
  if(PELLMIRE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
