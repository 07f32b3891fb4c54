// Standard output as the console model's output device on a POSIX system, and what became
// of the bytes handed to it.
// posix: may use POSIX calls.
#pragma once

/// From start-up on, standard output was closed: every byte counts as lost, unwritten.
void note_standard_output_closed();

/// 0 while every byte has been written; else the errno of the first one that was not.
int standard_output_error();
