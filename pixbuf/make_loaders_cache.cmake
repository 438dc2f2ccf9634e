# cmake -DQUERY=gdk-pixbuf-query-loaders -DSYSTEM_DIR=... -DLOADER=... -DOUT=... -P make_loaders_cache.cmake
# Writes a loaders cache of gdk-pixbuf's installed loaders and the build's SPR loader, which
# replaces any installed SPR loader, so a test run reads SPR files with the loader it tests.
file(GLOB system_loaders ${SYSTEM_DIR}/*.so)
list(FILTER system_loaders EXCLUDE REGEX "/libpixbufloader-spr\\.so$")
execute_process(COMMAND ${QUERY} ${system_loaders} ${LOADER}
  OUTPUT_FILE ${OUT}.new RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${QUERY} failed (${failed})")
endif()
file(RENAME ${OUT}.new ${OUT})
