# Installs the desktop component into PREFIX and checks what a desktop needs
# of it: an application entry named by APP_ID that starts `galerix` and names
# its icon, that icon under the hicolor theme as SVG and at every PNG size, and
# the AppStream data that points at the entry.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component desktop
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

include(GNUInstallDirs)
set(share "${PREFIX}/${CMAKE_INSTALL_DATADIR}")
set(entry "${share}/applications/${APP_ID}.desktop")
set(icon "${share}/icons/hicolor/scalable/apps/${APP_ID}.svg")
set(metainfo "${share}/metainfo/${APP_ID}.metainfo.xml")
set(pngs)
foreach(size 16 32 48 64 128 256)
    list(APPEND pngs "${share}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
endforeach()
foreach(path "${entry}" "${icon}" "${metainfo}" ${pngs})
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

file(STRINGS "${entry}" lines)
list(GET lines 0 first)
if(NOT first STREQUAL "[Desktop Entry]")
    message(FATAL_ERROR "the entry does not begin with its group: ${first}")
endif()
foreach(key "Type=Application" "Name=Galerix" "Exec=galerix" "Icon=${APP_ID}" "Terminal=false")
    list(FIND lines "${key}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the entry lacks ${key}")
    endif()
endforeach()

file(READ "${icon}" svg LIMIT 512)
if(NOT svg MATCHES "<svg[ \n]")
    message(FATAL_ERROR "the icon is not an SVG image")
endif()

# Each PNG is drawn at its own size: a desktop that finds 16x16 in the
# folder's name but gets a 128 px image shows it blurred or cut.
foreach(png ${pngs})
    file(READ "${png}" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 magic)
    if(NOT magic STREQUAL "89504e470d0a1a0a")
        message(FATAL_ERROR "not a PNG image: ${png}")
    endif()
    string(SUBSTRING "${header}" 32 8 width)
    string(SUBSTRING "${header}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    string(REGEX MATCH "/([0-9]+)x[0-9]+/" folder "${png}")
    if(NOT width EQUAL CMAKE_MATCH_1 OR NOT height EQUAL CMAKE_MATCH_1)
        message(FATAL_ERROR "${png} is ${width}x${height}")
    endif()
endforeach()

file(READ "${metainfo}" component)
foreach(part "<id>${APP_ID}</id>" "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>"
        "<binary>galerix</binary>")
    string(FIND "${component}" "${part}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the AppStream data lacks ${part}")
    endif()
endforeach()
