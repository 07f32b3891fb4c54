# Not part of any program: a DOS assembly file that GAS warns about, assembled when it is
# compiled, where the warning must stop the build.
        .word   2+      # draws "missing operand; zero assumed"
