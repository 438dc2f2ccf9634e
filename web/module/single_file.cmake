# cmake -DCORE=loader.mjs -DAPI=api.mjs -DOUT=pellmire.mjs -P single_file.cmake
# One ES module of the wrapper and emscripten's loader with the module inside it (-sSINGLE_FILE):
# nothing to fetch, so a page opened from file:// can hold it in a script element of its own.
file(READ "${CORE}" core)
file(READ "${API}" api)
set(import_line "import createCore from './pellmire-core.mjs';")
set(embedded_line "const embeddedWasm = false;")
foreach(needle "export default createCore;" "${import_line}" "${embedded_line}")
  string(FIND "${core}${api}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "single_file.cmake: \"${needle}\" is not where it was")
  endif()
endforeach()
string(REPLACE "export default createCore;" "" core "${core}")
string(REPLACE "${import_line}" "" api "${api}")
string(REPLACE "${embedded_line}" "const embeddedWasm = true;" api "${api}")
file(WRITE "${OUT}" "${core}\n${api}")
