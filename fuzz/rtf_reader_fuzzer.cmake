# The RTF reader is instrumented; Qt itself is not.
olv_add_fuzzer(NAME rtf_reader_fuzzer SOURCES "${src}" LIBS olv_rtf Qt6::Gui)
target_compile_options(olv_rtf PRIVATE ${OLV_FUZZ_FLAGS})
