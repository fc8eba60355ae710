# Helpers shared by every folder.

# olv_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GTEST] [WEB])
# One test executable, registered with CTest. GTEST links GoogleTest's main; otherwise the
# sources bring their own main (Qt Test's QTEST_MAIN). Every test runs headless, with its own
# empty settings folder, so no test sees the user's settings or another test's.
function(olv_add_test)
  cmake_parse_arguments(T "GTEST;WEB" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT OLV_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  if(TARGET olv_testsupport)
    target_link_libraries(${T_NAME} PRIVATE olv_testsupport)
  endif()
  if(T_GTEST)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_compile_definitions(${T_NAME} PRIVATE
    OLV_ENGINE_PATH="$<TARGET_FILE:vsk_testengine>"
    OLV_SHIPPED_ENGINE_PATH="$<TARGET_FILE:vsk>"
    OLV_BIN_DIR="${OLV_BIN_DIR}"
    OLV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    OLV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  # Tests load the test engine (cheap passwords on request); the shipped tools load vsk.
  add_dependencies(${T_NAME} vsk vsk_testengine)
  set(home "${CMAKE_BINARY_DIR}/testhome/${T_NAME}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env
    "QT_QPA_PLATFORM=offscreen"
    "XDG_CONFIG_HOME=${home}/config"
    "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/testhome/runtime"
    "XDG_DATA_HOME=${home}/data"
    "XDG_CACHE_HOME=${home}/cache"
    "TMPDIR=${CMAKE_BINARY_DIR}/testhome/tmp"
    "OLV_TEST_HOME=${home}")
  if(T_WEB)
    list(APPEND env "QTWEBENGINE_DISABLE_SANDBOX=1" "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600
    FIXTURES_REQUIRED olv_test_homes)
endfunction()

# Every test's home is made fresh (0700 runtime folder included) before the tests run.
function(olv_add_test_home_fixture)
  if(NOT OLV_TESTS)
    return()
  endif()
  add_test(NAME olv_prepare_test_homes
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_BINARY_DIR}/testhome -P
            ${PROJECT_SOURCE_DIR}/cmake/PrepareTestHomes.cmake)
  set_tests_properties(olv_prepare_test_homes PROPERTIES FIXTURES_SETUP olv_test_homes)
endfunction()

# olv_add_folder_tests(LIBS <targets...>)
# Registers every test file of the calling folder's tests/ subfolder, one executable each:
#   tests/<unit>_test.cpp     GoogleTest (code without widgets)
#   tests/<unit>_qtest.cpp    Qt Test, offscreen widgets
#   tests/<unit>_webtest.cpp  Qt Test with the web engine (sandbox off, as root needs)
# Test names are <folder>_<unit>.
function(olv_add_folder_tests)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})

  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" prefix "${rel}")
  file(GLOB gtests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  file(GLOB qtests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_qtest.cpp")
  file(GLOB webtests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_webtest.cpp")
  file(GLOB support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp"
                                      "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.h")
  foreach(src ${gtests})
    get_filename_component(unit "${src}" NAME_WE)
    olv_add_test(NAME ${prefix}_${unit} SOURCES ${src} ${support} LIBS ${F_LIBS} GTEST)
  endforeach()
  foreach(src ${qtests})
    get_filename_component(unit "${src}" NAME_WE)
    olv_add_test(NAME ${prefix}_${unit} SOURCES ${src} ${support} LIBS ${F_LIBS} Qt6::Test)
  endforeach()
  foreach(src ${webtests})
    get_filename_component(unit "${src}" NAME_WE)
    olv_add_test(NAME ${prefix}_${unit} SOURCES ${src} ${support} LIBS ${F_LIBS} Qt6::Test WEB)
  endforeach()
endfunction()
