# The picture listing and the regional formats.
galerix_add_test(platform_pictures_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/PictureListing_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/LocaleFormats_test.cpp
    LIBS galerix_platform)
