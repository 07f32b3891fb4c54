// Whole files as byte strings, for the harness and the tests on the build machine.
// native: may use the C and C++ libraries.
#pragma once

#include <string>

/// The bytes of the file at `path`; empty when it cannot be read.
std::string read_file(const std::string& path);

/// Makes the file at `path` hold exactly `bytes`; false when it cannot be written.
bool write_file(const std::string& path, const std::string& bytes);

/// A new, empty folder of this user's own under $TMPDIR (else /tmp), named after `prefix`;
/// empty when none can be made.
std::string make_temporary_folder(const std::string& prefix);
