# One library per layer. The include path is the source root for every library, so the link line alone would
# not stop an upward include: quorvane_check_layers() gives every layer a build step that refuses an include of
# a project file that is neither the layer's own nor owned by a library the layer links (directly, or through
# the public link line of one it links).

set_property(GLOBAL PROPERTY QUORVANE_LAYERS "")

# quorvane_layer(<target>...): libraries whose includes the build checks.
function(quorvane_layer)
  set_property(GLOBAL APPEND PROPERTY QUORVANE_LAYERS ${ARGN})
endfunction()

function(_quorvane_layer_files target out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(files "")
  foreach(s IN LISTS sources)
    if(s MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE abs)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${abs}" NORMALIZE generated)
    if(generated)
      continue()
    endif()
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${abs}")
    list(APPEND files "${rel}")
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The layers a target may include: what it links, and what those pass on publicly.
function(_quorvane_layer_reach target out)
  get_property(layers GLOBAL PROPERTY QUORVANE_LAYERS)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(reached "")
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<" OR NOT TARGET ${item} OR NOT item IN_LIST layers OR item IN_LIST reached)
      continue()
    endif()
    list(APPEND reached ${item})
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

function(quorvane_check_layers)
  get_property(layers GLOBAL PROPERTY QUORVANE_LAYERS)
  foreach(target IN LISTS layers)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    _quorvane_layer_files(${target} own)
    _quorvane_layer_reach(${target} reach)
    set(allowed "")
    foreach(dep IN LISTS reach)
      _quorvane_layer_files(${dep} files)
      list(APPEND allowed ${files})
    endforeach()
    set(list_file "${CMAKE_BINARY_DIR}/layers/${target}.cmake")
    set(stamp "${CMAKE_BINARY_DIR}/layers/${target}.checked")
    file(GENERATE OUTPUT "${list_file}" CONTENT
         "set(LAYER ${target})\nset(REACH \"${reach}\")\nset(OWN \"${own}\")\nset(ALLOWED \"${allowed}\")\n")
    list(TRANSFORM own PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE own_paths)
    add_custom_command(OUTPUT "${stamp}"
      COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DLIST=${list_file} -DSTAMP=${stamp}
              -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
      DEPENDS ${own_paths} "${list_file}" ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
      COMMENT "Checking the includes of ${target} against its layers"
      VERBATIM)
    add_custom_target(${target}_layer_check DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_layer_check)
  endforeach()
endfunction()
