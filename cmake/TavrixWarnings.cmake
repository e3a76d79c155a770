# Our own test and CI builds (scripts/test) make warnings errors; a packager's or user's build
# must not stop on a compiler's false positive, so it only shows them. Third-party headers come
# in as system includes.
option(TAVRIX_WERROR "Treat compiler warnings in Tavrix's own code as errors" OFF)

function(tavrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(TAVRIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Collects the sources of one folder tree; new files are picked up at the next build.
function(tavrix_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Ninja's automoc step does not notice a new header in a globbed folder (its own stamp only
# depends on the files it saw last time): forget the stamp whenever the list of sources changes.
function(tavrix_autogen_follows target)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" content "${ARGN}")
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${content}\n")
    file(WRITE ${list_file} "${content}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()
