# Fails when a source file includes a header of a higher layer (run by ctest as
# `cmake -DROOT=<source dir> -P CheckLayers.cmake`).
#
# Layers, lowest first; a file may include its own folder and the folders of lower layers of
# its program, and every program may include platform/. Plain code never includes a ui/ folder;
# a ui/ folder sits just above its own plain folder. platform/ui/ holds the controls both
# programs share: every ui/ folder may include it.
set(TESS_LAYERS
  "platform 0"
  "app/res 1" "app/base 1" "app/image 2" "app/imagefiles 3" "app/shell 4" "app/document 5" "app/wizard 6"
  "engine/res 1" "engine/core 2" "engine/pixel 3" "engine/document 4"
  "engine/browser 5" "engine/ui 5" "engine/dialogs 5")

# Sets <out_folder> and <out_rank> for a path under ROOT; the folder is empty when the path is
# outside every layer (the programs' own entry points, player/, tests).
function(tess_layer_of path out_folder out_rank)
  set(folder "")
  set(rank -1)
  foreach(entry IN LISTS TESS_LAYERS)
    separate_arguments(entry)
    list(GET entry 0 name)
    list(GET entry 1 level)
    if(path MATCHES "^${name}/")
      set(folder ${name})
      math(EXPR rank "${level} * 2")
      if(path MATCHES "^${name}/ui/")
        set(folder ${name}/ui)
        math(EXPR rank "${rank} + 1")
      endif()
    endif()
  endforeach()
  set(${out_folder} "${folder}" PARENT_SCOPE)
  set(${out_rank} "${rank}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp ${ROOT}/app/*.h ${ROOT}/app/*.cpp
  ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp)
set(violations 0)
foreach(source IN LISTS sources)
  tess_layer_of(${source} folder rank)
  if(folder STREQUAL "")
    continue()
  endif()
  string(REGEX MATCH "^[a-z]+" program ${folder})
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" header "${line}")
    tess_layer_of(${header} target target_rank)
    if(target STREQUAL "" OR target STREQUAL folder OR target STREQUAL "platform")
      continue()
    endif()
    if(target STREQUAL "platform/ui")
      if(folder MATCHES "/ui$")
        continue()
      endif()
      message("${source}: includes ${header}: window code from plain code")
      math(EXPR violations "${violations} + 1")
      continue()
    endif()
    string(REGEX MATCH "^[a-z]+" target_program ${target})
    set(reason "")
    if(NOT target_program STREQUAL program)
      set(reason "another program")
    elseif(target MATCHES "/ui$" AND NOT folder MATCHES "/ui$")
      set(reason "window code from plain code")
    elseif(NOT target_rank LESS rank)
      set(reason "a layer that is not below ${folder}")
    endif()
    if(reason)
      message("${source}: includes ${header}: ${reason}")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "${violations} include(s) point up the layers")
endif()
