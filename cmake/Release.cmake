# The release: PIPVOL.COM with its texts in DOS form as the classic archive, the FreeDOS
# package and a 1.44 MB floppy image, with their SHA-256 sums and the toolchain that made
# them. `dist` writes them to build/release, `release` to the checkout's release/.
# Included from the top-level CMakeLists.txt when the DOS program is built.

# The texts the release holds, in DOS form, under their 8.3 names.
set(PIPVOL_STAGE ${CMAKE_BINARY_DIR}/dist)
configure_file(${PROJECT_SOURCE_DIR}/docs/FILE_ID.DIZ.in ${PIPVOL_STAGE}/FILE_ID.DIZ @ONLY NEWLINE_STYLE DOS)
configure_file(${PROJECT_SOURCE_DIR}/docs/PIPVOL.LSM.in ${PIPVOL_STAGE}/PIPVOL.LSM @ONLY NEWLINE_STYLE DOS)
set(PIPVOL_DOS_TEXTS ${PIPVOL_STAGE}/FILE_ID.DIZ ${PIPVOL_STAGE}/PIPVOL.LSM)
foreach(pair "docs/pipvol.txt;PIPVOL.TXT" "LICENSE;LICENSE.TXT")
  list(GET pair 0 source)
  list(GET pair 1 name)
  add_custom_command(
    OUTPUT ${PIPVOL_STAGE}/${name}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${source} -DOUT=${PIPVOL_STAGE}/${name}
            -P ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake
    COMMENT "DOS: ${name}")
  list(APPEND PIPVOL_DOS_TEXTS ${PIPVOL_STAGE}/${name})
endforeach()
# Built with the program: PIPVOL.TXT is installed beside PIPVOL.COM.
add_custom_target(dist_texts ALL DEPENDS ${PIPVOL_DOS_TEXTS})

# The FreeDOS package's sources, SOURCE\PIPVOL\SOURCES.ZIP: the files, and the folders
# whole, that a build of the product with -DPIPVOL_TESTS=OFF reads to configure, build,
# install and make this release, and nothing more, since each of them is an input of the
# release. The CTest test dist_sources builds PIPVOL.COM from the package's copy, and
# finds each file of it used.
set(PIPVOL_SOURCE_PACKAGE CMakeLists.txt LICENSE cmake src
    docs/pipvol.1.in docs/pipvol.txt docs/FILE_ID.DIZ.in docs/PIPVOL.LSM.in
    tools/check-includes tools/image/check-dos-8086 tools/image/check-dos-image tools/image/check-dos-size
    tools/release/make-dist tools/release/toolchain-versions)

# Both targets run every time: packing takes a moment, the result is the same bytes each
# time, and the script names each file it wrote. The tools are looked for when it runs,
# so installing one needs no new configure.
set(PIPVOL_MAKE_DIST bash ${PROJECT_SOURCE_DIR}/tools/release/make-dist ${CMAKE_BINARY_DIR}/PIPVOL.COM
    ${PIPVOL_STAGE} ${PROJECT_VERSION} ${PIPVOL_RELEASE_DATE} ${PIPVOL_ARCHIVE} ${PIPVOL_IMAGE} ${PIPVOL_DOS_CXX})
add_custom_target(dist
  COMMAND ${PIPVOL_MAKE_DIST} ${CMAKE_BINARY_DIR}/release ${PROJECT_SOURCE_DIR} ${PIPVOL_SOURCE_PACKAGE}
  VERBATIM)
add_custom_target(release
  COMMAND ${PIPVOL_MAKE_DIST} ${PROJECT_SOURCE_DIR}/release ${PROJECT_SOURCE_DIR} ${PIPVOL_SOURCE_PACKAGE}
  VERBATIM)
add_dependencies(dist pipvol_com dist_texts)
add_dependencies(release pipvol_com dist_texts)
