# The project's libraries, one a folder, in one direction. pellmire_layer declares a folder's
# library with the libraries it uses: it links exactly those, and the layers_one_way test checks
# that the folder's code includes headers of its own folder and of those libraries' folders only.
# A library may use only libraries declared before it, so the order of declaration is the order
# from the ground up and nothing reaches back.
set_property(GLOBAL PROPERTY PELLMIRE_LAYERS "")

function(pellmire_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "USES")
  set(used_folders "")
  foreach(lib IN LISTS arg_USES)
    get_property(lib_folder GLOBAL PROPERTY PELLMIRE_LAYER_FOLDER_${lib})
    if(NOT lib_folder)
      message(FATAL_ERROR "${target} uses ${lib}, which is not a library declared before it")
    endif()
    list(APPEND used_folders ${lib_folder})
  endforeach()
  target_link_libraries(${target} PUBLIC ${arg_USES})
  set_property(GLOBAL PROPERTY PELLMIRE_LAYER_FOLDER_${target} ${folder})
  list(JOIN used_folders "," uses)
  set_property(GLOBAL APPEND PROPERTY PELLMIRE_LAYERS "${folder}:${uses}")
endfunction()

# The test, once every layer is declared.
function(pellmire_layers_test)
  get_property(layers GLOBAL PROPERTY PELLMIRE_LAYERS)
  list(JOIN layers "|" joined)
  add_test(NAME layers_one_way
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} "-DLAYERS=${joined}"
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
endfunction()
