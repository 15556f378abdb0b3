# The settings store.
find_package(SQLite3 REQUIRED)
galerix_add_test(registry_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Registry_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RegistryProcess_test.cpp
    LIBS galerix_platform SQLite::SQLite3)
