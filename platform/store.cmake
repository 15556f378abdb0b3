# The settings store: a registry-like tree of keys and typed values kept in
# one SQLite database per user.
find_package(SQLite3 REQUIRED)
target_sources(galerix_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/StoreMessages.h
    ${CMAKE_CURRENT_LIST_DIR}/SqliteDatabase.h ${CMAKE_CURRENT_LIST_DIR}/SqliteDatabase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Registry.h ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegistryIniFile.h ${CMAKE_CURRENT_LIST_DIR}/RegistryIniFile.cpp
)
target_link_libraries(galerix_platform PRIVATE SQLite::SQLite3)
