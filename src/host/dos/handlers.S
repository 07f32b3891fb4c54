# The interrupt handlers PIPVOL.COM installs for its run: DOS calls them, on the
# caller's registers, when it meets a break or a critical error.
# dos: 16-bit real mode; CS is the program's segment, DS may not be.
        .code16
        .text

        # Break (INT 23h), installed while break checking is switched off. A Ctrl-C or
        # Ctrl-Break ends the run as it would any program, but DOS would leave break
        # checking off for every program after it: give the caller's state back first.
        # A far return with the carry flag set (the flags word DOS pushed stays for DOS to
        # discard) is how a handler asks DOS to end the program.
        .globl  break_handler
break_handler:
        push    %ax
        push    %dx
        mov     %cs:saved_break_checking, %dl
        mov     $0x3301, %ax
        int     $0x21
        pop     %dx
        pop     %ax
        stc
        lret

        # Critical error (INT 24h): "ignore", so a failed write is not noticed and the
        # program carries on, with no Abort, Retry, Fail question. DOS 3.1 and later turn
        # an ignore that the error does not allow into a failed call, which is not
        # noticed either.
        .globl  critical_error_handler
critical_error_handler:
        xor     %al, %al
        # A return that lets DOS restart the call it was in: once the run is ending with a
        # run-time error, a break (a Ctrl-Break typed as the key that ends the wait, say)
        # comes here instead of ending it as a Ctrl-C with errorlevel 0.
        .globl  resume_after_break
resume_after_break:
        iret

        .section .note.GNU-stack, "", @progbits
