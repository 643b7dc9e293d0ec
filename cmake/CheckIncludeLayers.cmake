# Fails when a file under SRC includes a header of a higher layer.
#   cmake -DSRC=<source tree> -P CheckIncludeLayers.cmake
#
# The layers, lowest first; a folder may include its own layer and those
# below it. platform/ stands beside them: it includes only base/ and hook/,
# and the others reach it through its interface headers (platform/*.h); its
# implementations (platform/<kind>/) are chosen in the main window's start-up
# alone. hook/ is the hook library, used by the platform layer only.
set(_layers
  "base gui"
  "data"
  "settings"
  "search paste"
  "formats print help"
  "mainwin")

if(NOT SRC OR NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "CheckIncludeLayers: SRC must name the source tree")
endif()

set(_rank 0)
foreach(_layer IN LISTS _layers)
  string(REPLACE " " ";" _folders "${_layer}")
  foreach(_f IN LISTS _folders)
    set(_rank_${_f} ${_rank})
  endforeach()
  math(EXPR _rank "${_rank} + 1")
endforeach()

# Whether folder `from` may include `path` (folder/...); sets _why otherwise.
function(_allowed from path)
  string(REGEX MATCH "^[^/]+" to "${path}")
  set(_why "" PARENT_SCOPE)
  if(to STREQUAL from)
    return()
  endif()
  if(from STREQUAL "hook")
    set(_why "the hook library includes only its own headers" PARENT_SCOPE)
  elseif(from STREQUAL "platform")
    if(NOT to MATCHES "^(base|hook)$")
      set(_why "the platform layer includes only base/ and hook/" PARENT_SCOPE)
    endif()
  elseif(to STREQUAL "hook")
    set(_why "only the platform layer uses the hook library" PARENT_SCOPE)
  elseif(to STREQUAL "platform")
    if(path MATCHES "^platform/[^/]+/" AND NOT from STREQUAL "mainwin")
      set(_why "outside the main window's start-up, the platform layer is used through its interfaces" PARENT_SCOPE)
    endif()
  elseif(NOT DEFINED _rank_${to})
    set(_why "${to}/ has no place in the layer order (cmake/CheckIncludeLayers.cmake)" PARENT_SCOPE)
  elseif(_rank_${to} GREATER _rank_${from})
    set(_why "${to}/ lies above ${from}/" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE _files RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp" "${SRC}/*.c")
list(SORT _files)
set(_bad 0)
set(_checked 0)
foreach(_file IN LISTS _files)
  string(REGEX MATCH "^[^/]+" _from "${_file}")
  if(NOT _file MATCHES "/")
    continue()  # files at the top of the tree belong to no layer
  endif()
  if(NOT _from MATCHES "^(platform|hook)$" AND NOT DEFINED _rank_${_from})
    message("${_file}: ${_from}/ has no place in the layer order (cmake/CheckIncludeLayers.cmake)")
    math(EXPR _bad "${_bad} + 1")
    continue()
  endif()
  file(READ "${SRC}/${_file}" _text)
  string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*\"[^\"\n]*\"" _includes "${_text}")
  foreach(_match IN LISTS _includes)
    string(REGEX REPLACE "^.*\"([^\"]*)\"$" "\\1" _inc "${_match}")
    if(NOT _inc MATCHES "/")
      continue()  # a header beside the file
    endif()
    math(EXPR _checked "${_checked} + 1")
    _allowed("${_from}" "${_inc}")
    if(_why)
      string(FIND "${_text}" "${_match}" _at)
      string(SUBSTRING "${_text}" 0 ${_at} _before)
      string(REGEX MATCHALL "\n" _breaks "${_before}\n")
      list(LENGTH _breaks _lineno)
      if(_match MATCHES "^\n")
        math(EXPR _lineno "${_lineno} + 1")
      endif()
      message("${_file}:${_lineno}: includes \"${_inc}\": ${_why}")
      math(EXPR _bad "${_bad} + 1")
    endif()
  endforeach()
endforeach()

if(_bad GREATER 0)
  message(FATAL_ERROR "${_bad} place(s) against the layer order")
endif()
message("Include layers: ${_checked} includes checked, none against the layer order")
