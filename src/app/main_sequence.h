// The program's whole run between the host's start-up and its end.
// portable: no OS headers, no assembly, no heap.
#pragma once

/// Settles the base port, reads the command tail, and either sets the speaker level
/// (exactly one character) or writes the usage text. Returns to the host's end.
void run_main_sequence();
