# Fuzz targets: each is its own small CMake project built with clang and libFuzzer (the main
# build uses g++), then run as one CTest test for a bounded number of inputs, so that the
# test's work does not depend on the machine's speed. A crash, a sanitizer report or a hang
# fails the test. New inputs go to the build folder, never into the seed corpus.
include(ExternalProject)
find_program(TAVRIX_CLANGXX clang++ REQUIRED)

# tavrix_add_fuzzer(<name> <project folder with CMakeLists.txt, corpus/ and maybe a dictionary> <binary> <runs>)
function(tavrix_add_fuzzer name project_dir binary runs)
  set(build_dir ${CMAKE_BINARY_DIR}/fuzz/${name})
  set(executable ${build_dir}/${binary})
  ExternalProject_Add(fuzz_${name}
    SOURCE_DIR ${project_dir}
    BINARY_DIR ${build_dir}
    CMAKE_ARGS
      -DCMAKE_CXX_COMPILER=${TAVRIX_CLANGXX}
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
      -DTAVRIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DTAVRIX_WERROR=${TAVRIX_WERROR}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${executable}
    INSTALL_COMMAND "")
  file(MAKE_DIRECTORY ${build_dir}/corpus)
  # A "dictionary" file beside the corpus gives libFuzzer tokens it would rarely find alone.
  set(dictionary "")
  if(EXISTS ${project_dir}/dictionary)
    set(dictionary -dict=${project_dir}/dictionary)
  endif()
  add_test(NAME ${name}
    COMMAND ${executable} -runs=${runs} -timeout=10 -print_final_stats=1 ${dictionary}
      -artifact_prefix=${build_dir}/ ${build_dir}/corpus ${project_dir}/corpus)
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
