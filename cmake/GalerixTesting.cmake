# galerix_add_test(<name> SOURCES <files...> LIBS <targets...> [WIDGETS])
#
# Builds one GoogleTest executable and registers its cases with CTest.
# WIDGETS tests link the shared main in tests/shared that creates a
# QApplication on the offscreen platform; the others get a QCoreApplication.
find_package(GTest)
include(GoogleTest)

function(galerix_add_test name)
    cmake_parse_arguments(T "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_WIDGETS)
        target_link_libraries(${name} PRIVATE galerix_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE galerix_test_main_core)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
