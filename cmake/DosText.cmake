# cmake -DIN=text -DOUT=file -P DosText.cmake: the text with CR LF line ends, refused
# when a line is longer than 79 characters.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX MATCHALL "[^\n]*\n" lines "${text}")
foreach(line IN LISTS lines)
  string(LENGTH "${line}" length)
  if(length GREATER 80)  # 79 characters and the LF
    message(FATAL_ERROR "${IN}: line longer than 79 characters: ${line}")
  endif()
endforeach()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
