# Warnings are errors in our own code only; third-party headers come in as system includes.
function(tavrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
endfunction()

# Collects the sources of one folder tree; new files are picked up at the next build.
function(tavrix_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()
