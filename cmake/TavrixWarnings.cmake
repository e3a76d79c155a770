# Warnings are errors in our own code only; third-party headers come in as system includes.
function(tavrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
endfunction()

# Collects the sources of one folder tree; new files are picked up at the next build.
function(tavrix_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Ninja's automoc step does not notice a new header in a globbed folder; make it depend on the
# list of sources, rewritten only when that list changes.
function(tavrix_autogen_follows target)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" content "${ARGN}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${content}\n")
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${list_file})
endfunction()
