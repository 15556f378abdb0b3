# The picture listing of a directory and the regional date and time formats.
target_sources(galerix_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PictureListing.h ${CMAKE_CURRENT_LIST_DIR}/PictureListing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LocaleFormats.h ${CMAKE_CURRENT_LIST_DIR}/LocaleFormats.cpp
)
