# A fast linker where one is installed: the sanitised test executables are large, and mold
# links them several times faster than ld.
find_program(TAVRIX_MOLD mold)
if(TAVRIX_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# __FILE__ (gtest's test registrations, Qt's asserts and log context) relative to the source
# root: with the absolute path in the preprocessed text, ccache could not serve a clone in
# another folder from this one's objects. ccache leaves the map's own path out of its hash.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

# Unity batches: most of a source's compile time is spent parsing the Qt (and gtest) headers
# again; eight sources in one unit cut a library's compile time about sevenfold. Sources in one
# batch share a unit, so a name clash between files is a compile error, never a silent pick.
option(TAVRIX_UNITY_BUILD "Compile sources in unity batches" ON)
set(TAVRIX_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

function(tavrix_unity target)
  if(NOT TAVRIX_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVRIX_UNITY_BATCH})
  # Sources on their own: Xlib's macros (None, Bool, Status…) would break every source after
  # them in a batch, and GLib's headers (libvips' too) use `signals`, which Qt's headers define
  # as a keyword.
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      file(STRINGS ${source} clash REGEX "^#include <(X11|gio|glib|libsecret|vips)/" LIMIT_COUNT 1)
      if(clash)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
  # GCC's warning about a type from an anonymous namespace used outside its main file is meant
  # for headers; in a unity batch every source but the batch file itself looks like one.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
