# DOS .COM programs from C++ with this machine's own g++: -m16 real-mode code, no
# library of any kind, linked flat at offset 0x100 by src/host/dos/pipvol.ld. Link-time
# optimisation across the files is what keeps PIPVOL.COM within its size limit.
# pipvol_probe_dos_toolchain() tells whether this machine can build them at all.

# The g++ the build was given, where it is one: a packager's or a user's choice of compiler
# holds for the DOS programs too. It is named g++ where the g++ on the PATH is that same
# program (Debian's c++ is g++ by another name), so that BUILDINFO.TXT names it as g++
# names itself. Another compiler (clang++ for the sanitizer build) builds other code from
# the same -m16 sources and knows not all of the options below, so the g++ on the PATH
# builds them then.
if(NOT PIPVOL_DOS_CXX)
  find_program(PIPVOL_GXX_ON_PATH NAMES g++)
  mark_as_advanced(PIPVOL_GXX_ON_PATH)
  set(dos_cxx "${PIPVOL_GXX_ON_PATH}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(dos_cxx "${CMAKE_CXX_COMPILER}")
    if(PIPVOL_GXX_ON_PATH)
      file(REAL_PATH "${CMAKE_CXX_COMPILER}" given)
      file(REAL_PATH "${PIPVOL_GXX_ON_PATH}" on_path)
      if(given STREQUAL on_path)
        set(dos_cxx "${PIPVOL_GXX_ON_PATH}")
      endif()
    endif()
  endif()
  set(PIPVOL_DOS_CXX "${dos_cxx}" CACHE FILEPATH "The g++ that builds the DOS programs" FORCE)
endif()
find_program(PIPVOL_DOS_OBJCOPY NAMES objcopy)

# -msoft-float turns any floating-point operation into a library call that cannot link.
set(PIPVOL_DOS_FLAGS
  -m16 -march=i386 -Oz -std=c++17 -mregparm=3 -mpreferred-stack-boundary=2 -freg-struct-return
  -malign-data=abi -fomit-frame-pointer -fno-expensive-optimizations -flto
  -ffreestanding -nostdlib -fno-exceptions -fno-rtti -fno-pic -fno-threadsafe-statics
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -msoft-float
  -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections
  # Found by measuring the image: each of these makes -Oz code smaller here (callee-popped
  # arguments; optimisations that trade size for speed). Measure again after big changes.
  -mrtd -fno-ssa-phiopt -fno-tree-loop-optimize -fno-tree-ch -fno-if-conversion -fno-caller-saves
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  # An assembler warning marks code assembled other than written ("zero assumed"): it
  # stops every build, at the compile of an assembly file and at the link, where LTO
  # assembles the compiler's code.
  -Wa,--fatal-warnings
  -I${PROJECT_SOURCE_DIR}/src -I${PROJECT_SOURCE_DIR})
if(PIPVOL_WARNINGS_AS_ERRORS)
  list(APPEND PIPVOL_DOS_FLAGS -Werror)
endif()
set(PIPVOL_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/host/dos/pipvol.ld)
set(PIPVOL_DOS_LINK_OPTIONS -no-pie -static -Wl,--build-id=none -Wl,--gc-sections -Wl,-T,${PIPVOL_DOS_LINKER_SCRIPT})

# pipvol_probe_dos_toolchain(MISSING): compiles and links a program of one empty entry with
# the options above, as add_dos_program does. MISSING is empty when that worked, else it
# says what this machine lacks. Binutils 2.39 and later warn of the image's one segment,
# which is writable and executable as a .COM program's is, unless told not to; an older ld
# knows no such option and gives no such warning, so it is passed only where the linker
# takes it. A probe that passed is not made again for the same compiler; one that failed is
# made at every configure, so that installing what was missing is all a tree needs.
function(pipvol_probe_dos_toolchain missing)
  if(NOT PIPVOL_DOS_CXX)
    set(${missing} "no g++ was found (Debian package g++)" PARENT_SCOPE)
    return()
  endif()
  if(NOT PIPVOL_DOS_OBJCOPY)
    set(${missing} "no objcopy was found (Debian package binutils)" PARENT_SCOPE)
    return()
  endif()
  if(PIPVOL_DOS_PROBED STREQUAL PIPVOL_DOS_CXX)
    return()
  endif()
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/pipvol_dos_probe)
  file(WRITE ${probe}/probe.cpp "extern \"C\" [[noreturn]] void _start() {\n  for (;;) {\n  }\n}\n")
  # run(WHAT COMMAND...): the command in the probe's folder; on failure MISSING says what
  # failed, with the first line of the tool's complaint.
  macro(run what)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${probe} RESULT_VARIABLE failed OUTPUT_VARIABLE said
                    ERROR_VARIABLE said)
    if(failed)
      string(REGEX MATCH "[^\n]*(error|unrecognized|unknown|not found|cannot)[^\n]*" complaint "${said}")
      if(NOT complaint)
        string(REGEX MATCH "[^\n]+" complaint "${said} (status ${failed})")
      endif()
      string(STRIP "${complaint}" complaint)
      set(${missing} "${PIPVOL_DOS_CXX} cannot ${what}: ${complaint}" PARENT_SCOPE)
      return()
    endif()
  endmacro()
  run("compile 16-bit code (-m16) with the DOS programs' options" ${PIPVOL_DOS_CXX} ${PIPVOL_DOS_FLAGS}
      -c probe.cpp -o probe.o)
  run("link a DOS program with ${PIPVOL_DOS_LINKER_SCRIPT}" ${PIPVOL_DOS_CXX} ${PIPVOL_DOS_FLAGS}
      ${PIPVOL_DOS_LINK_OPTIONS} -o probe.elf probe.o)
  run("convert an ELF image to a flat one" ${PIPVOL_DOS_OBJCOPY} -O binary probe.elf probe.com)
  execute_process(COMMAND ${PIPVOL_DOS_CXX} ${PIPVOL_DOS_FLAGS} ${PIPVOL_DOS_LINK_OPTIONS} -Wl,--no-warn-rwx-segments
                  -o probe.elf probe.o WORKING_DIRECTORY ${probe} RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  set(quiet)
  if(NOT failed)
    set(quiet -Wl,--no-warn-rwx-segments)
  endif()
  set(PIPVOL_DOS_QUIET_LINK "${quiet}" CACHE INTERNAL "The linker's option against its warning of a writable and executable segment, where it has one")
  set(PIPVOL_DOS_PROBED "${PIPVOL_DOS_CXX}" CACHE INTERNAL "The g++ that built the DOS probe")
endfunction()

# add_dos_program(TARGET FILE [SIZE_LIMIT BYTES SIZE_SETTING NAME] SOURCES source...): builds
# ${CMAKE_BINARY_DIR}/FILE, checked after linking for sections the linker script does not
# name, for start-up code that an 8086 could not run and, with SIZE_LIMIT, for its size.
# An image that fails a check is never written.
function(add_dos_program target file)
  cmake_parse_arguments(PARSE_ARGV 2 DOS "" "SIZE_LIMIT;SIZE_SETTING" "SOURCES")
  set(objects)
  foreach(source ${DOS_SOURCES})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${source})
    set(object ${CMAKE_CURRENT_BINARY_DIR}/dos/${target}/${relative}.o)
    get_filename_component(object_dir ${object} DIRECTORY)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${object_dir}
      COMMAND ${PIPVOL_DOS_CXX} ${PIPVOL_DOS_FLAGS} -MD -MF ${object}.d
              -c ${PROJECT_SOURCE_DIR}/${source} -o ${object}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      DEPFILE ${object}.d
      COMMENT "DOS: compiling ${source}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/dos/${target}/${target}.elf)
  set(image ${CMAKE_BINARY_DIR}/${file})
  set(size_check)
  if(DOS_SIZE_LIMIT)
    set(size_check COMMAND bash ${PROJECT_SOURCE_DIR}/tools/image/check-dos-size ${image}.new ${DOS_SIZE_LIMIT}
                   ${DOS_SIZE_SETTING})
  endif()
  add_custom_command(
    OUTPUT ${image}
    COMMAND ${PIPVOL_DOS_CXX} ${PIPVOL_DOS_FLAGS} ${PIPVOL_DOS_LINK_OPTIONS} ${PIPVOL_DOS_QUIET_LINK} -o ${elf}
            ${objects}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/image/check-dos-image ${elf}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/image/check-dos-8086 ${elf}
    COMMAND ${PIPVOL_DOS_OBJCOPY} -O binary ${elf} ${image}.new
    ${size_check}
    COMMAND ${CMAKE_COMMAND} -E rename ${image}.new ${image}
    DEPENDS ${objects} ${PIPVOL_DOS_LINKER_SCRIPT} ${PROJECT_SOURCE_DIR}/tools/image/check-dos-image
            ${PROJECT_SOURCE_DIR}/tools/image/check-dos-8086 ${PROJECT_SOURCE_DIR}/tools/image/check-dos-size
    COMMENT "DOS: linking ${file}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${image})
endfunction()
