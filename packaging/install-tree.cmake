# Runs at install time (cmake --install, CPack). Lays out the program
# directory for the prefix in use and writes the files that name it: the bin/
# links, the desktop entry and the manual pages. The ORVEX_I_* inputs come
# from cmake/Install.cmake.

set(_prefix "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/+$" "\\1" _prefix "${_prefix}")
if(ORVEX_I_APPDIR)
  if(IS_ABSOLUTE "${ORVEX_I_APPDIR}")
    set(_appdir "${ORVEX_I_APPDIR}")
  else()
    cmake_path(APPEND _prefix "${ORVEX_I_APPDIR}" OUTPUT_VARIABLE _appdir)
  endif()
elseif(_prefix STREQUAL "/usr")
  # A system package: add-on programs that keep their own directory go to /opt.
  set(_appdir "/opt/orvex")
else()
  cmake_path(APPEND _prefix "lib/orvex" OUTPUT_VARIABLE _appdir)
endif()
cmake_path(NORMAL_PATH _appdir)
string(REGEX REPLACE "(.)/+$" "\\1" _appdir "${_appdir}")
cmake_path(APPEND _prefix "bin" OUTPUT_VARIABLE _bindir)
cmake_path(APPEND _prefix "share" OUTPUT_VARIABLE _sharedir)
set(_destdir "$ENV{DESTDIR}")

set(_exe_perms OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(_file_perms OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Generated files are written per destination, so two installs do not race.
string(MD5 _key "${_destdir}|${_prefix}|${_appdir}")
set(ORVEX_I_STAGE "${ORVEX_I_STAGE}/${_key}")
file(MAKE_DIRECTORY "${ORVEX_I_STAGE}")

# Links are made by hand, so they are recorded in the install manifest by hand too.
function(orvex_install_link link target)
  get_filename_component(_dir "${_destdir}${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  file(REMOVE "${_destdir}${link}")
  message(STATUS "Installing: ${_destdir}${link} -> ${target}")
  file(CREATE_LINK "${target}" "${_destdir}${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The installed binaries find the hook library beside them.
function(orvex_fix_binary file strip_args)
  file(READ_ELF "${file}" RUNPATH _runpath RPATH _rpath CAPTURE_ERROR _err)
  if(_runpath OR _rpath)
    file(RPATH_SET FILE "${file}" NEW_RPATH "$ORIGIN")
  endif()
  if(CMAKE_INSTALL_DO_STRIP AND ORVEX_I_STRIP)
    execute_process(COMMAND "${ORVEX_I_STRIP}" ${strip_args} "${file}" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "Could not strip ${file}")
    endif()
  endif()
endfunction()

# The program directory.
set(_commands "")
foreach(_f IN LISTS ORVEX_I_PROGRAMS)
  get_filename_component(_name "${_f}" NAME)
  file(INSTALL "${_f}" DESTINATION "${_appdir}" PERMISSIONS ${_exe_perms})
  orvex_fix_binary("${_destdir}${_appdir}/${_name}" "")
  list(APPEND _commands "${_name}")
endforeach()
foreach(_f IN LISTS ORVEX_I_LIBRARIES)
  get_filename_component(_name "${_f}" NAME)
  file(INSTALL "${_f}" DESTINATION "${_appdir}" PERMISSIONS ${_file_perms})
  orvex_fix_binary("${_destdir}${_appdir}/${_name}" "--strip-unneeded")
endforeach()
foreach(_pair IN LISTS ORVEX_I_LIBRARY_LINKS)
  string(REPLACE "=" ";" _pair "${_pair}")
  list(GET _pair 0 _link)
  list(GET _pair 1 _target)
  if(NOT _link STREQUAL _target)
    orvex_install_link("${_appdir}/${_link}" "${_target}")
  endif()
endforeach()
# The data set: its files as built go to dist-data/; orvex-mkdata --install
# then puts them in use as the set the link data/ names (a set of its own
# beside the old one, switched by one rename, so a running program is never
# left with a mix). A staged install (DESTDIR, the Debian package) only ships
# dist-data/: the package's postinst runs the same command on the target.
if(ORVEX_I_DATA)
  if(NOT EXISTS "${ORVEX_I_DATA}/MANIFEST")
    message(FATAL_ERROR "The data set ${ORVEX_I_DATA} has not been built; build the project before installing.")
  endif()
  file(GLOB _set_files LIST_DIRECTORIES false "${ORVEX_I_DATA}/*")
  file(INSTALL ${_set_files} DESTINATION "${_appdir}/dist-data" PERMISSIONS ${_file_perms})
  if(_destdir STREQUAL "")
    execute_process(COMMAND "${_appdir}/orvex-mkdata" --install "${_appdir}/dist-data" "${_appdir}"
                    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "Could not put the data set in use: ${_out}${_err}")
    endif()
    file(READ_SYMLINK "${_appdir}/data" _set)
    message(STATUS "Installing: ${_appdir}/data -> ${_set}")
    file(GLOB _installed LIST_DIRECTORIES false "${_appdir}/${_set}/*")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_appdir}/data" ${_installed})
  endif()
endif()
foreach(_f IN LISTS ORVEX_I_OPTIONAL)
  if(EXISTS "${_f}")
    file(INSTALL "${_f}" DESTINATION "${_appdir}" PERMISSIONS ${_file_perms})
  endif()
endforeach()
set(_help "")
foreach(_f IN LISTS ORVEX_I_HELP_CANDIDATES)
  if(EXISTS "${_f}")
    set(_help "${_f}")
    break()
  endif()
endforeach()
if(_help)
  file(INSTALL "${_help}" DESTINATION "${_appdir}" PERMISSIONS ${_file_perms})
elseif(ORVEX_I_GUI)
  message(WARNING "ORVEX.HLP not found: the program is installed without its help file.")
endif()

# Commands on the PATH: relative links, so that the tree can be moved whole;
# between two top-level directories (/usr/bin to /opt) an absolute one, as
# Debian policy asks.
string(REGEX MATCH "^/[^/]*" _bintop "${_bindir}")
string(REGEX MATCH "^/[^/]*" _apptop "${_appdir}")
foreach(_name IN LISTS _commands)
  if(_bintop STREQUAL _apptop)
    file(RELATIVE_PATH _target "${_bindir}" "${_appdir}/${_name}")
  else()
    set(_target "${_appdir}/${_name}")
  endif()
  orvex_install_link("${_bindir}/${_name}" "${_target}")
endforeach()

# Desktop entry. Exec follows the quoting rules of desktop entries: an
# argument holding blanks or reserved characters is quoted, and inside the
# quotes " ` $ \ take a backslash, which the string escaping then doubles.
if(ORVEX_I_GUI)
  set(_exec "${_appdir}/orvex")
  if(_exec MATCHES "[^A-Za-z0-9_./+,:@=-]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _quoted "${_exec}")
    set(_quoted "\"${_quoted}\"")
  else()
    set(_quoted "${_exec}")
  endif()
  string(REPLACE "\\" "\\\\" ORVEX_DESKTOP_EXEC "${_quoted}")
  string(REPLACE "%" "%%" ORVEX_DESKTOP_EXEC "${ORVEX_DESKTOP_EXEC}")
  string(REPLACE "\\" "\\\\" ORVEX_DESKTOP_TRYEXEC "${_exec}")
  file(READ "${ORVEX_I_PACKAGING}/orvex.desktop.in" _text)
  string(CONFIGURE "${_text}" _text @ONLY)
  file(WRITE "${ORVEX_I_STAGE}/orvex.desktop" "${_text}")
  file(INSTALL "${ORVEX_I_STAGE}/orvex.desktop" DESTINATION "${_sharedir}/applications"
       PERMISSIONS ${_file_perms})

  foreach(_size 16 22 24 32 48 64 128 256)
    file(INSTALL "${ORVEX_I_PACKAGING}/icons/orvex-${_size}.png"
         DESTINATION "${_sharedir}/icons/hicolor/${_size}x${_size}/apps" RENAME "orvex.png"
         PERMISSIONS ${_file_perms})
  endforeach()
  file(INSTALL "${ORVEX_I_PACKAGING}/icons/orvex.svg"
       DESTINATION "${_sharedir}/icons/hicolor/scalable/apps" PERMISSIONS ${_file_perms})
endif()

# Manual pages, naming the program directory of this install.
set(ORVEX_VERSION "${ORVEX_I_VERSION}")
set(ORVEX_APPDIR_DOC "${_appdir}")
foreach(_name IN LISTS _commands)
  set(_in "${ORVEX_I_PACKAGING}/man/${_name}.1.in")
  if(NOT EXISTS "${_in}")
    continue()
  endif()
  file(READ "${_in}" _text)
  string(CONFIGURE "${_text}" _text @ONLY)
  file(WRITE "${ORVEX_I_STAGE}/${_name}.1" "${_text}")
  execute_process(COMMAND gzip -9nf "${ORVEX_I_STAGE}/${_name}.1" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${ORVEX_I_STAGE}/${_name}.1")
  endif()
  file(INSTALL "${ORVEX_I_STAGE}/${_name}.1.gz" DESTINATION "${_sharedir}/man/man1"
       PERMISSIONS ${_file_perms})
endforeach()

# Licences and credits travel with the program; the copyright file that
# Debian tools look for carries the data set's notice.
file(GLOB _docs LIST_DIRECTORIES false ${ORVEX_I_DOC_GLOBS})
if(_docs)
  file(INSTALL ${_docs} DESTINATION "${_sharedir}/doc/orvex" PERMISSIONS ${_file_perms})
endif()
# The manual beside the README, in the docs/ folder its links name.
file(GLOB _manual LIST_DIRECTORIES false ${ORVEX_I_MANUAL_GLOBS})
if(_manual)
  file(INSTALL ${_manual} DESTINATION "${_sharedir}/doc/orvex/docs" PERMISSIONS ${_file_perms})
endif()
file(READ "${ORVEX_I_PACKAGING}/copyright.in" _text)
foreach(_f IN LISTS _docs)
  get_filename_component(_name "${_f}" NAME)
  if(_name STREQUAL "NOTICE")
    file(READ "${_f}" _notice)
    string(APPEND _text "\n${_notice}")
  endif()
endforeach()
file(WRITE "${ORVEX_I_STAGE}/copyright" "${_text}")
file(INSTALL "${ORVEX_I_STAGE}/copyright" DESTINATION "${_sharedir}/doc/orvex" PERMISSIONS ${_file_perms})
