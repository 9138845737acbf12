# What `cmake --install` puts under the prefix: the two programs in bin/,
# the read-only data folder in share/korvane (where the program looks for
# it, ../share/korvane from its own folder), the engine's default book and
# its games' licence in share/vlek (where the engine looks for it,
# ../share/vlek from its own folder), the desktop entry and the icon by the
# freedesktop conventions. The programs write only into the user's
# own folders, never under the prefix.
include(GNUInstallDirs)

if(TARGET korvane)
  install(TARGETS korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane
          PATTERN desktop EXCLUDE
          PATTERN vlek_book EXCLUDE)
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/korvane.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/korvane.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
endif()

if(TARGET vlek)
  install(TARGETS vlek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(TARGET vlek_default_book)
    install(FILES ${PROJECT_BINARY_DIR}/engine/protocol/qvbook.bin
                  ${PROJECT_SOURCE_DIR}/data/vlek_book/LICENSE.txt
            DESTINATION ${CMAKE_INSTALL_DATADIR}/vlek)
  endif()
endif()
