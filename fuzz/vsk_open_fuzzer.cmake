# The engine is reached through the viewer's own wrapper.
olv_add_fuzzer(NAME vsk_open_fuzzer SOURCES "${src}" LIBS olv_fuzz_engine_binding)
