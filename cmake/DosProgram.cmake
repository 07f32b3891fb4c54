# DOS .COM programs from C++ with this machine's own g++: -m16 real-mode code, no
# library of any kind, linked flat at offset 0x100 by src/host/dos/pipvol.ld. Link-time
# optimisation across the files is what keeps PIPVOL.COM within its size limit.
find_program(PIPVOL_DOS_CXX NAMES g++ REQUIRED)
find_program(PIPVOL_DOS_OBJCOPY NAMES objcopy REQUIRED)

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
    COMMAND ${PIPVOL_DOS_CXX} ${PIPVOL_DOS_FLAGS} -no-pie -static -Wl,--build-id=none -Wl,--gc-sections
            -Wl,--no-warn-rwx-segments -Wl,-T,${PIPVOL_DOS_LINKER_SCRIPT} -o ${elf} ${objects}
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
