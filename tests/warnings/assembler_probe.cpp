// Not part of any program: a DOS object with inline assembly that GAS warns about. With
// link-time optimisation the assembler meets the compiler's code only when the program is
// linked, where the warning must stop the build as at any other step. Kept however little
// it is used, as a start-up's handler would be.
[[gnu::used]] void assembler_probe() {
  asm volatile(".word 2+");  // draws "missing operand; zero assumed"
}
