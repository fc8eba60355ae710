# The link table reader needs Qt Core alone; it is built into the target, instrumented.
olv_add_fuzzer(NAME folder_links_fuzzer
  SOURCES "${src}" "${PROJECT_SOURCE_DIR}/views/links/__TFolderLinks.cpp"
  LIBS Qt6::Core)
target_include_directories(folder_links_fuzzer PRIVATE "${PROJECT_SOURCE_DIR}/views/links")
