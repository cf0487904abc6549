# Include roots that show a target only the folders it may use. A root is a
# folder of the build holding symbolic links to chosen source folders, so
# `#include "core/search/searcher.h"` is found only through a root that links
# core/search: a header from a room a target may not use fails to build with
# "No such file or directory", and the layering needs no separate check.

set(QUARNEL_ROOTS_DIR ${PROJECT_BINARY_DIR}/include-roots)

# Makes the root `name` with links to each of the paths after `out` (relative
# to the project's source folder: folders such as core/base or cli, or single
# headers such as ui/app.h) and returns its path in `out`.
function(quarnel_include_root name out)
  set(root ${QUARNEL_ROOTS_DIR}/${name})
  foreach(folder IN LISTS ARGN)
    set(link ${root}/${folder})
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# A room of the core: the static library quarnel_<room> of SOURCES, which
# links the rooms of BELOW and sees only its own headers and theirs (and,
# through them, the rooms below those).
function(quarnel_core_room room)
  cmake_parse_arguments(ARG "" "" "SOURCES;BELOW" ${ARGN})
  set(visible core/${room})
  foreach(below IN LISTS ARG_BELOW)
    get_property(belowVisible GLOBAL PROPERTY QUARNEL_ROOM_${below})
    if(NOT belowVisible)
      message(FATAL_ERROR "core room ${room}: room ${below} is not defined before it")
    endif()
    list(APPEND visible ${belowVisible})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY QUARNEL_ROOM_${room} ${visible})

  quarnel_include_root(core-${room} root ${visible})
  add_library(quarnel_${room} STATIC ${ARG_SOURCES})
  target_include_directories(quarnel_${room} PUBLIC ${root})
  foreach(below IN LISTS ARG_BELOW)
    target_link_libraries(quarnel_${room} PUBLIC quarnel_${below})
  endforeach()
endfunction()
