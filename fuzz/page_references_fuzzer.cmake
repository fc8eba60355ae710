# The page reference scanner of the web pane, compiled in with the sanitizers; Qt Core is not
# instrumented.
olv_add_fuzzer(NAME page_references_fuzzer
  SOURCES "${src}" "${PROJECT_SOURCE_DIR}/views/web/TPageReferences.cpp"
  LIBS Qt6::Core)
target_include_directories(page_references_fuzzer PRIVATE "${PROJECT_SOURCE_DIR}/views/web")
