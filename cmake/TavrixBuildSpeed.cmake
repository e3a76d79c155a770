# A fast linker where one is installed: the sanitised test executables are large, and mold
# links them several times faster than ld.
find_program(TAVRIX_MOLD mold)
if(TAVRIX_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
