# Debian packages, one for each thing a user installs, made by `cpack -G DEB` in a build folder
# configured for them (docs/viewer.md gives the whole command):
#
#   pellmire                    the programs (viewer, converter and the rest of the "programs"
#                               component), their manual pages, the desktop entry, icons and
#                               thumbnailer
#   pellmire-common             the MIME type image/x-spr (architecture all), which the desktop
#                               and gdk-pixbuf need to know SPR files
#   pellmire-qt6-image-plugin   the Qt 6 image plugin
#   pellmire-qt5-image-plugin   the Qt 5 image plugin, when it is built
#   pellmire-gdk-pixbuf         the gdk-pixbuf loader
#
# Each package is a group of install components (the lines that install its files name them) and
# its own copyright file and changelog; dpkg-shlibdeps finds each one's library dependencies from
# its own files, so a package depends only on the libraries it uses. Debian's triggers refresh the
# MIME, icon, desktop-entry and gdk-pixbuf loaders caches when a package puts files in their
# folders: no package needs a maintainer script.
set(PELLMIRE_PACKAGE_MAINTAINER "" CACHE STRING
  "The packages' Maintainer field, \"Name <address>\"; cpack refuses to make packages without one")
set(PELLMIRE_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the packages' version")

set(CPACK_PACKAGE_NAME pellmire)
set(CPACK_PACKAGE_VENDOR "Pellmire Spr Viewer developers")
set(CPACK_PACKAGE_CONTACT "${PELLMIRE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELLMIRE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PELLMIRE_PACKAGE_RELEASE})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(pellmire_deb_version "${PROJECT_VERSION}-${PELLMIRE_PACKAGE_RELEASE}")

# The copyright file as it is, the changelog gzip'd as Debian keeps it, installed into each
# package's documentation folder; not by a plain `cmake --install`.
set(pellmire_deb_files ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${pellmire_deb_files}/changelog @ONLY)
add_custom_command(OUTPUT ${pellmire_deb_files}/changelog.Debian.gz
  COMMAND gzip -9nc changelog > changelog.Debian.gz
  DEPENDS ${pellmire_deb_files}/changelog
  WORKING_DIRECTORY ${pellmire_deb_files}
  COMMENT "Compressing the Debian changelog")
add_custom_target(pellmire_deb_changelog ALL DEPENDS ${pellmire_deb_files}/changelog.Debian.gz)

set(pellmire_packages "")
# pellmire_package(NAME SUMMARY DESCRIPTION COMPONENTS... [DEPENDS text] [RECOMMENDS text] [ALL])
function(pellmire_package name summary description)
  cmake_parse_arguments(PARSE_ARGV 3 arg "ALL" "DEPENDS;RECOMMENDS" "COMPONENTS")
  string(TOUPPER ${name} group)
  install(FILES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/copyright ${pellmire_deb_files}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${name}-doc EXCLUDE_FROM_ALL)
  foreach(component IN LISTS arg_COMPONENTS ITEMS ${name}-doc)
    string(TOUPPER ${component} upper)
    set(CPACK_COMPONENT_${upper}_GROUP ${name} PARENT_SCOPE)
    list(APPEND components ${component})
  endforeach()
  set(CPACK_DEBIAN_${group}_PACKAGE_NAME ${name} PARENT_SCOPE)
  set(CPACK_DEBIAN_${group}_DESCRIPTION "${summary}\n${description}" PARENT_SCOPE)
  if(arg_DEPENDS)
    set(CPACK_DEBIAN_${group}_PACKAGE_DEPENDS "${arg_DEPENDS}" PARENT_SCOPE)
  endif()
  if(arg_RECOMMENDS)
    set(CPACK_DEBIAN_${group}_PACKAGE_RECOMMENDS "${arg_RECOMMENDS}" PARENT_SCOPE)
  endif()
  if(arg_ALL)
    set(CPACK_DEBIAN_${group}_PACKAGE_ARCHITECTURE all PARENT_SCOPE)
    set(CPACK_DEBIAN_${group}_PACKAGE_SHLIBDEPS OFF PARENT_SCOPE)
  endif()
  set(CPACK_COMPONENTS_ALL ${CPACK_COMPONENTS_ALL} ${components} PARENT_SCOPE)
  set(pellmire_packages ${pellmire_packages} ${name} PARENT_SCOPE)
endfunction()

set(CPACK_COMPONENTS_ALL "")
set(common "pellmire-common (= ${pellmire_deb_version})")
set(programs_components programs manuals)
if(PELLMIRE_VIEWER)
  list(APPEND programs_components desktop)
endif()
pellmire_package(pellmire "viewer and converter for SPR sprite files"
  "The viewer opens SPR sprite files (8-bit palettized, multi-frame sprites),
plays their frames and shows their palette, and exports frames as BMP and
GIF files or as animated GIFs. The converter, pellmire-export, writes the
same files, compact GIFs, WebP, PNG frames and PNG sprite sheets, for one
sprite or whole folders of them, and makes the thumbnails that file managers
show. pellmire-pack writes new sprites from PNG, GIF and BMP frames, sprite
sheets and other sprites."
  COMPONENTS ${programs_components} DEPENDS "${common}")
if(PELLMIRE_VIEWER OR PELLMIRE_HAVE_PIXBUF_LOADER)
  pellmire_package(pellmire-common "MIME type of SPR sprite files"
    "The shared-mime-info description of SPR sprite files (image/x-spr), known by
their .spr name and by their signature, for the desktop, file managers and
the gdk-pixbuf loader."
    COMPONENTS mime ALL)
endif()
if(PELLMIRE_VIEWER)
  pellmire_package(pellmire-qt6-image-plugin "Qt 6 image plugin for SPR sprite files"
    "Lets every Qt 6 program read SPR sprite files (8-bit palettized, multi-frame
sprites) with QImageReader and QMovie: each frame an 8-bit indexed image with
palette index 0 transparent, the frames an endless animation of 8 frames a
second."
    COMPONENTS qt6-plugin RECOMMENDS "${common}")
endif()
if(PELLMIRE_HAVE_QT5_PLUGIN)
  pellmire_package(pellmire-qt5-image-plugin "Qt 5 image plugin for SPR sprite files"
    "Lets every Qt 5 program (qimgv, Gwenview and the rest) read SPR sprite files
(8-bit palettized, multi-frame sprites) with QImageReader and QMovie: each
frame an 8-bit indexed image with palette index 0 transparent, the frames an
endless animation of 8 frames a second."
    COMPONENTS qt5-plugin RECOMMENDS "${common}")
endif()
if(PELLMIRE_HAVE_PIXBUF_LOADER)
  pellmire_package(pellmire-gdk-pixbuf "gdk-pixbuf loader for SPR sprite files"
    "Lets GTK programs such as Eye of GNOME read SPR sprite files (8-bit
palettized, multi-frame sprites) through gdk-pixbuf: frame 1 as the image,
palette index 0 transparent, and the frames as an endless animation of 8
frames a second."
    COMPONENTS pixbuf DEPENDS "${common}")
endif()

# Packages are refused, with what to change, unless the maintainer is set and the converter is
# linked dynamically (a static one carries its own copies of the libraries it uses, which Debian
# does not allow); both are checked when cpack runs.
get_target_property(pellmire_static_converter pellmire-export PELLMIRE_STATIC_LINK)
set(PELLMIRE_PACKAGES ${pellmire_packages})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/cpack_checks.cmake.in ${pellmire_deb_files}/cpack_checks.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${pellmire_deb_files}/cpack_checks.cmake)
include(CPack)
