# The release: PIPVOL.COM and its manual in DOS form, under 8.3 names, as a zip and as a
# 1.44 MB floppy image (the dist target). Included from the top-level CMakeLists.txt when
# the DOS program is built.
set(PIPVOL_MANUAL ${CMAKE_BINARY_DIR}/dist/PIPVOL.TXT)
set(PIPVOL_ZIP ${CMAKE_BINARY_DIR}/pipvol-${PROJECT_VERSION}.zip)
add_custom_command(
  OUTPUT ${PIPVOL_MANUAL}
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/docs/pipvol.txt -DOUT=${PIPVOL_MANUAL}
          -P ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/pipvol.txt ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake
  COMMENT "DOS: PIPVOL.TXT")
add_custom_command(
  OUTPUT ${PIPVOL_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/PIPVOL.COM ${CMAKE_BINARY_DIR}/dist/PIPVOL.COM
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/dist
          ${CMAKE_COMMAND} -E tar cf ${PIPVOL_ZIP} --format=zip PIPVOL.COM PIPVOL.TXT
  DEPENDS ${CMAKE_BINARY_DIR}/PIPVOL.COM ${PIPVOL_MANUAL}
  COMMENT "pipvol-${PROJECT_VERSION}.zip")
# The same two files on a 1.44 MB FAT12 floppy image, for emulators and floppy-drive
# emulators. A fixed serial number keeps images of the same files alike.
set(PIPVOL_IMAGE ${CMAKE_BINARY_DIR}/pipvol-${PROJECT_VERSION}.img)
find_program(PIPVOL_MFORMAT mformat)
find_program(PIPVOL_MCOPY mcopy)
if(PIPVOL_MFORMAT AND PIPVOL_MCOPY)
  add_custom_command(
    OUTPUT ${PIPVOL_IMAGE}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${PIPVOL_IMAGE}
    COMMAND ${PIPVOL_MFORMAT} -i ${PIPVOL_IMAGE} -C -f 1440 -N 50495056 -v PIPVOL ::
    COMMAND ${PIPVOL_MCOPY} -i ${PIPVOL_IMAGE} -m ${CMAKE_BINARY_DIR}/dist/PIPVOL.COM
            ${PIPVOL_MANUAL} ::
    DEPENDS ${PIPVOL_ZIP}
    COMMENT "pipvol-${PROJECT_VERSION}.img")
else()
  add_custom_command(
    OUTPUT ${PIPVOL_IMAGE}
    COMMAND ${CMAKE_COMMAND} -E echo "pipvol-${PROJECT_VERSION}.img needs mformat and mcopy: install Debian's mtools"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
add_custom_target(dist DEPENDS ${PIPVOL_ZIP} ${PIPVOL_IMAGE})
