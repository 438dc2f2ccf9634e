# Runs the sample generator into a fresh folder and compares every file it writes, byte for byte,
# with the committed copy. Rebuild the samples with: make-samples samples/
# Inputs: GENERATOR, OUT_DIR, SAMPLES_DIR, NAMES (the files the generator writes).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${OUT_DIR}")
execute_process(COMMAND "${GENERATOR}" "${OUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make-samples failed: ${result}")
endif()

set(stale "")
foreach(name IN LISTS NAMES)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT_DIR}/${name}" "${SAMPLES_DIR}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND stale "${name}")
  endif()
endforeach()

# A file the generator writes that the list above does not name would escape the check.
file(GLOB written RELATIVE "${OUT_DIR}" "${OUT_DIR}/*")
foreach(name IN LISTS written)
  if(NOT name IN_LIST NAMES)
    list(APPEND stale "${name} (not in the checked list)")
  endif()
endforeach()

if(stale)
  list(JOIN stale ", " stale_text)
  message(FATAL_ERROR "samples/ differs from what make-samples writes: ${stale_text}. "
                      "Rebuild them with: make-samples samples/")
endif()
