# Desktop integration of the deliverable being built: its launcher entry,
# its AppStream description and its application icon in the hicolor theme.
if(ZARVANE_DELIVERABLE STREQUAL "Kestrum")
  set(icon_picture kestrum)
  set(icon_sizes 256 128 64 48 32 16)
else()
  set(icon_picture zarvane)
  set(icon_sizes 16)
endif()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ZARVANE_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ZARVANE_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${icon_sizes})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/${icon_picture}-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${ZARVANE_APP_ID}.png)
endforeach()

# The same pictures, built into the program as its application icon: a window
# without an icon of its own shows it (":/mainicon/<size>.png").
set(qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n <qresource prefix=\"/mainicon\">\n")
foreach(size ${icon_sizes})
  string(APPEND qrc "  <file alias=\"${size}.png\">${CMAKE_CURRENT_LIST_DIR}/${icon_picture}-${size}.png</file>\n")
endforeach()
string(APPEND qrc " </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/mainicon.qrc CONTENT "${qrc}")
