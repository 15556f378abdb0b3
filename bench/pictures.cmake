# The picture keys as the user meets them: `galerix --generate` as a whole
# process, with thumbnails beside vipsthumbnail and convert, an unchanged
# rerun beside a page without thumbnail keys, and the facts of 10,000 JPEG
# files beside the same page without them (pictures_bench.py).
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/pictures_bench
     CONTENT "#!/bin/sh\nexec python3 '${CMAKE_CURRENT_LIST_DIR}/pictures_bench.py' '$<TARGET_FILE:galerix>' \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
