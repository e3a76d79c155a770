# What the fuzz project (tests/Support/fuzz, built with clang, see TavrixFuzz.cmake) gives each
# area's Fuzz folder: C++20, libFuzzer with AddressSanitizer and UBSan, and one library of the
# Tavrix sources the fuzzers read with, compiled once for all of them.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_AUTOMOC OFF)
set(TAVRIX_SOURCE_DIR "" CACHE PATH "Root of the Tavrix sources")
option(TAVRIX_WERROR "Treat compiler warnings as errors" OFF)

set(TAVRIX_FUZZ_SANITIZERS address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

function(tavrix_fuzz_compile_options target coverage)
  target_include_directories(${target} PRIVATE ${TAVRIX_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -fsanitize=${coverage},${TAVRIX_FUZZ_SANITIZERS}
    -Wall -Wextra $<$<BOOL:${TAVRIX_WERROR}>:-Werror>)
endfunction()

# tavrix_fuzz_executable(<name> <sources>...): sources in the calling Fuzz folder are the
# fuzzer's own; any other, relative to the Tavrix root, joins the shared library.
function(tavrix_fuzz_executable name)
  set(own "")
  foreach(source IN LISTS ARGN)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${TAVRIX_SOURCE_DIR}/${source})
    endif()
    cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR ${source} NORMALIZE in_folder)
    if(in_folder)
      list(APPEND own ${source})
    else()
      set_property(GLOBAL APPEND PROPERTY TAVRIX_FUZZ_SHARED_SOURCES ${source})
    endif()
  endforeach()
  add_executable(${name} ${own})
  tavrix_fuzz_compile_options(${name} fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,${TAVRIX_FUZZ_SANITIZERS})
  target_link_libraries(${name} PRIVATE TavrixFuzzShared)
endfunction()

# tavrix_fuzz_shared_library(<libraries the shared sources link>...), after every Fuzz folder.
# A fuzzer takes from the static library only the units it needs. The sources are compiled in
# one unit per folder: most of a unit's time is spent in Qt's headers, and a folder's sources
# already share one library in the main build, so their helpers' names cannot clash.
function(tavrix_fuzz_shared_library)
  get_property(sources GLOBAL PROPERTY TAVRIX_FUZZ_SHARED_SOURCES)
  list(REMOVE_DUPLICATES sources)
  add_library(TavrixFuzzShared STATIC ${sources})
  tavrix_fuzz_compile_options(TavrixFuzzShared fuzzer-no-link)
  target_link_libraries(TavrixFuzzShared PUBLIC ${ARGN})
  set_target_properties(TavrixFuzzShared PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  foreach(source IN LISTS sources)
    cmake_path(GET source PARENT_PATH folder)
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${TAVRIX_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER ${folder} group)
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${group})
  endforeach()
endfunction()
