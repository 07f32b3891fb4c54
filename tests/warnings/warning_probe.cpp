// Not part of any program: each line marked "draws" holds what one of the tree's warning
// options reports, so that a build without that option shows no warning there.
int shadowed = 0;
short narrowed(long wide) { return wide; }  // draws -Wconversion
void unused_parameter(int parameter) {}     // draws -Wextra, with -Wall
void locals() {
  int unused = 0;    // draws -Wall
  int shadowed = 1;  // draws -Wshadow
  (void)shadowed;
}
struct ZeroSized {
  int none[0];  // draws -Wpedantic
};
