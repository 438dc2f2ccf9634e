# libpng, zlib and libwebp for the WebAssembly build, compiled from Debian's own source packages
# (scripts/install-deps.sh web unpacks them into PELLMIRE_WEB_SOURCES): emscripten's ports of them
# would be downloaded from elsewhere. The same versions as the native build links, so that both
# make the same bytes. Only what the codecs call is built: no PNG reading, no programs, no tests.
set(PELLMIRE_WEB_SOURCES "${PROJECT_SOURCE_DIR}/build-web/third_party" CACHE PATH
  "where scripts/install-deps.sh web unpacked Debian's libpng1.6, zlib and libwebp sources")
foreach(source libpng1.6 zlib libwebp)
  if(NOT EXISTS "${PELLMIRE_WEB_SOURCES}/${source}")
    message(FATAL_ERROR "${PELLMIRE_WEB_SOURCES}/${source} is missing: run scripts/install-deps.sh web")
  endif()
endforeach()

enable_language(C)
# Third-party C: their own warnings are theirs. libpng and zlib optimized for size, libwebp at -O2:
# its encoder's loops are most of an animated WebP's time (measured: bench/web_bench.mjs; with -Os
# it takes a quarter longer). Each target's flags hold one -O only: emcc honours an -Os anywhere.
set(pellmire_web_c_options -Os -w)

set(zlib_dir "${PELLMIRE_WEB_SOURCES}/zlib")
add_library(pellmire_web_zlib STATIC
  ${zlib_dir}/adler32.c ${zlib_dir}/compress.c ${zlib_dir}/crc32.c ${zlib_dir}/deflate.c
  ${zlib_dir}/inffast.c ${zlib_dir}/inflate.c ${zlib_dir}/inftrees.c ${zlib_dir}/trees.c ${zlib_dir}/zutil.c)
target_include_directories(pellmire_web_zlib SYSTEM PUBLIC ${zlib_dir})
# z_off_t as the native zconf.h has it (off_t), for zlib and its callers alike.
target_compile_definitions(pellmire_web_zlib PUBLIC HAVE_UNISTD_H)
target_compile_options(pellmire_web_zlib PRIVATE ${pellmire_web_c_options})

# libpng's configuration as its own build makes it by default.
set(png_dir "${PELLMIRE_WEB_SOURCES}/libpng1.6")
set(png_config_dir "${CMAKE_CURRENT_BINARY_DIR}/libpng-config")
configure_file(${png_dir}/scripts/pnglibconf.h.prebuilt ${png_config_dir}/pnglibconf.h COPYONLY)
add_library(pellmire_web_png STATIC
  ${png_dir}/png.c ${png_dir}/pngerror.c ${png_dir}/pngget.c ${png_dir}/pngmem.c ${png_dir}/pngset.c
  ${png_dir}/pngtrans.c ${png_dir}/pngwio.c ${png_dir}/pngwrite.c ${png_dir}/pngwtran.c ${png_dir}/pngwutil.c)
target_include_directories(pellmire_web_png SYSTEM PUBLIC ${png_dir} ${png_config_dir})
target_compile_options(pellmire_web_png PRIVATE ${pellmire_web_c_options})
target_link_libraries(pellmire_web_png PUBLIC pellmire_web_zlib)

# libwebp's encoder and its animation encoder (libwebpmux); the decoder parts the latter calls.
# The processor-specific files compile to nothing here.
set(webp_dir "${PELLMIRE_WEB_SOURCES}/libwebp")
file(GLOB webp_sources
  ${webp_dir}/src/dec/*.c ${webp_dir}/src/demux/*.c ${webp_dir}/src/dsp/*.c ${webp_dir}/src/enc/*.c
  ${webp_dir}/src/mux/*.c ${webp_dir}/src/utils/*.c ${webp_dir}/sharpyuv/*.c)
# Lossy VP8: the forms write lossless files only (and their animations are lossless, never mixed),
# so the lossy encoder and decoder are left out and web/compat/webp_lossless_only.c stands in
# for their entry points, failing; a third of libwebp's size.
foreach(lossy enc/analysis_enc enc/filter_enc enc/frame_enc enc/iterator_enc enc/quant_enc enc/syntax_enc
    enc/token_enc enc/tree_enc enc/cost_enc enc/alpha_enc dec/vp8_dec dec/frame_dec dec/tree_dec dec/quant_dec
    dec/alpha_dec dsp/enc dsp/dec dsp/cost dsp/filters)
  list(REMOVE_ITEM webp_sources ${webp_dir}/src/${lossy}.c)
endforeach()
list(APPEND webp_sources ${PROJECT_SOURCE_DIR}/web/compat/webp_lossless_only.c)
add_library(pellmire_web_webp STATIC ${webp_sources})
target_include_directories(pellmire_web_webp SYSTEM PUBLIC ${webp_dir}/src PRIVATE ${webp_dir})
target_compile_options(pellmire_web_webp PRIVATE -O2 -w)
