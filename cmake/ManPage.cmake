# The manual page pipvol.1, laid out from docs/pipvol.1.in with the version, the date and
# the paths of the DOS program's files; a build without the DOS program (PIPVOL_DOS OFF)
# leaves their entries out, between the template's "Begin PIPVOL_DOS" and "End PIPVOL_DOS"
# comment lines, so that the page names only what the build installs. Included by the
# configure, which lays out the build tree's page for the configured prefix, and by the
# install, which lays out the installed one for the prefix of the install.
get_filename_component(PIPVOL_MAN_PAGE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../docs/pipvol.1.in ABSOLUTE)

# pipvol_man_page(OUT DATADIR): the page for a data folder DATADIR, as OUT. Takes
# PROJECT_VERSION, PIPVOL_RELEASE_DATE and PIPVOL_DOS from the caller.
function(pipvol_man_page out datadir)
  file(READ ${PIPVOL_MAN_PAGE_TEMPLATE} page)
  set(begin "\n[^\n]*Begin PIPVOL_DOS[^\n]*")
  set(end "\n[^\n]*End PIPVOL_DOS[^\n]*")
  if(PIPVOL_DOS)
    string(REGEX REPLACE "${begin}|${end}" "" page "${page}")
  else()
    string(REGEX REPLACE "${begin}.*${end}" "" page "${page}")
  endif()
  set(CMAKE_INSTALL_FULL_DATADIR ${datadir})
  get_filename_component(folder ${out} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(CONFIGURE OUTPUT ${out} CONTENT "${page}" @ONLY)
endfunction()

# pipvol_install_man_page(MANDIR DATADIR): at the install, the page for the install's prefix
# (MANDIR and DATADIR, where relative, are under it) straight into MANDIR/man1 under
# DESTDIR, readable by all, as install(FILES) would put it.
function(pipvol_install_man_page mandir datadir)
  foreach(folder mandir datadir)
    if(NOT IS_ABSOLUTE "${${folder}}")
      set(${folder} "${CMAKE_INSTALL_PREFIX}/${${folder}}")
    endif()
  endforeach()
  set(page "$ENV{DESTDIR}${mandir}/man1/pipvol.1")
  message(STATUS "Installing: ${page}")
  pipvol_man_page("${page}" "${datadir}")
  file(CHMOD "${page}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
