# Installing Orvex 2000 as a desktop program, and its Debian package.
#
# The program opens its data files and its help beside its own executable, so
# the program directory is installed whole (executable, hook library, tools,
# data files, ORVEX.HLP); bin/ holds relative links into it and the binaries
# find the hook library through $ORIGIN. The directory is chosen when
# installing, not here, so that one build tree serves every prefix and the
# package alike (see packaging/install-tree.cmake):
#   prefix /usr (the Debian package)   /opt/orvex, links in /usr/bin
#   any other prefix P                 P/lib/orvex, links in P/bin
# The desktop entry, the icons and the manual pages go under <prefix>/share.
#
# Each rule depends on a target built elsewhere, so each is guarded: a missing
# target leaves its files out and the rest still installs.

set(ORVEX_INSTALL_APPDIR "" CACHE STRING
  "Program directory, absolute or relative to the install prefix (empty: /opt/orvex for the prefix /usr, else lib/orvex)")

set(_orvex_pkg_dir "${CMAKE_CURRENT_LIST_DIR}/../packaging")
cmake_path(NORMAL_PATH _orvex_pkg_dir)

# The program and its tools.
set(_orvex_programs "")
foreach(_t IN ITEMS orvex orvex-query orvex-mkdata)
  if(TARGET ${_t})
    set_target_properties(${_t} PROPERTIES INSTALL_RPATH "$ORIGIN")
    list(APPEND _orvex_programs "$<TARGET_FILE:${_t}>")
  endif()
endforeach()

# The hook library, with its SONAME and linker names when it is versioned.
set(_orvex_libraries "")
set(_orvex_library_links "")
if(TARGET orvhook)
  set_target_properties(orvhook PROPERTIES INSTALL_RPATH "$ORIGIN")
  list(APPEND _orvex_libraries "$<TARGET_FILE:orvhook>")
  get_target_property(_type orvhook TYPE)
  if(_type STREQUAL "SHARED_LIBRARY")
    list(APPEND _orvex_library_links
      "$<TARGET_SONAME_FILE_NAME:orvhook>=$<TARGET_FILE_NAME:orvhook>"
      "$<TARGET_LINKER_FILE_NAME:orvhook>=$<TARGET_SONAME_FILE_NAME:orvhook>")
  endif()
endif()

# The national data set, compiled beside the executable (the set the link
# data/ names there), with its notice when the data set build leaves one there.
set(_orvex_data "")
set(_orvex_optional "${ORVEX_OUT_DIR}/DATA-NOTICE.txt")
if(TARGET orvex_dataset)
  set(_orvex_data "${ORVEX_OUT_DIR}/data")
endif()

# The help file: the copy beside the built program if there is one, else the source.
set(_orvex_help_candidates "${ORVEX_OUT_DIR}/ORVEX.HLP" "${CMAKE_SOURCE_DIR}/src/help/ORVEX.HLP")

set(_code "")
foreach(_v IN ITEMS
    "ORVEX_I_VERSION;${PROJECT_VERSION}"
    "ORVEX_I_APPDIR;${ORVEX_INSTALL_APPDIR}"
    "ORVEX_I_PACKAGING;${_orvex_pkg_dir}"
    "ORVEX_I_STAGE;${CMAKE_BINARY_DIR}/install-stage"
    "ORVEX_I_GUI;$<TARGET_EXISTS:orvex>"
    "ORVEX_I_STRIP;${CMAKE_STRIP}"
    "ORVEX_I_DOC_GLOBS;${CMAKE_SOURCE_DIR}/README.md;${CMAKE_SOURCE_DIR}/LICENSE*;${CMAKE_SOURCE_DIR}/dataset/NOTICE;${CMAKE_SOURCE_DIR}/dataset/LICENSE*"
    "ORVEX_I_MANUAL_GLOBS;${CMAKE_SOURCE_DIR}/docs/*.md;${CMAKE_SOURCE_DIR}/docs/*.png")
  list(GET _v 0 _name)
  list(SUBLIST _v 1 -1 _value)
  string(APPEND _code "set(${_name} [==[${_value}]==])\n")
endforeach()
foreach(_name IN ITEMS programs libraries library_links data optional help_candidates)
  string(TOUPPER "${_name}" _upper)
  string(APPEND _code "set(ORVEX_I_${_upper} [==[${_orvex_${_name}}]==])\n")
endforeach()
install(CODE "${_code}")
install(SCRIPT "${_orvex_pkg_dir}/install-tree.cmake")

# Debian package: `cmake --build <dir> --target package` (packaging/build-deb.sh).
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "orvex")
set(CPACK_PACKAGE_VENDOR "Orvex 2000 developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ZIP code look-up and typing aid for the US postal system")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Orvex 2000 answers five incremental searches over the US postal data"
  "(ZIP code, city, state, county and telephone area code), copies or prints"
  "the answers through pasting formats, and types a looked-up city, state,"
  "county or area code into other X11 programs on a hot key."
  "It includes the national data set and the command-line tools orvex-query"
  "and orvex-mkdata.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_INSTALL_PREFIX "/usr")
# The install script picks the layout from the real prefix, so CPack must
# install with it and stage through DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvex 2000 developers <maintainers@orvex.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Library dependencies are read from the binaries; the X11 platform plugin of
# Qt is loaded at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The accessibility bus lets the hot keys read other programs' fields; Qt's
# Wayland plugin lets the windows run natively on wlroots compositors.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db")
# The package ships the data set as dist-data/; its maintainer scripts put it
# in use through orvex-mkdata --install (an upgrade switches sets atomically
# under a running program) and remove the sets in use on removal.
if(IS_ABSOLUTE "${ORVEX_INSTALL_APPDIR}")
  set(ORVEX_PACKAGE_APPDIR "${ORVEX_INSTALL_APPDIR}")
elseif(ORVEX_INSTALL_APPDIR)
  set(ORVEX_PACKAGE_APPDIR "/usr/${ORVEX_INSTALL_APPDIR}")
else()
  set(ORVEX_PACKAGE_APPDIR "/opt/orvex")
endif()
foreach(_script postinst prerm)
  configure_file("${_orvex_pkg_dir}/debian/${_script}.in" "${CMAKE_BINARY_DIR}/debian/${_script}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/debian/postinst;${CMAKE_BINARY_DIR}/debian/prerm")
include(CPack)
