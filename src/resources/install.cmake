# Desktop integration of the deliverable being built: its launcher entry,
# its AppStream description and its application icon in the hicolor theme.
set(app_id org.zarvane.${ZARVANE_DELIVERABLE})
if(ZARVANE_DELIVERABLE STREQUAL "Kestrum")
  set(icon_picture kestrum)
  set(icon_sizes 256 128 64 48 32 16)
else()
  set(icon_picture zarvane)
  set(icon_sizes 16)
endif()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${app_id}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${app_id}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${icon_sizes})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/${icon_picture}-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${app_id}.png)
endforeach()
