# The interrupt handlers PIPVOL.COM installs for its run: DOS calls them, on the
# caller's registers, when it meets a break or a critical error.
# dos: 16-bit real mode; CS is the program's segment (its program segment prefix), DS
# may not be.
        .code16
        .text

        # The caller's INT 23h as DOS saved it at EXEC, in the program segment prefix
        # (keep in step with psp::kBreakVector in data_areas.h).
        .set    CALLER_BREAK_VECTOR, 0x0E

        # The caller's break checking back, every register and the flags word DOS pushed
        # kept.
give_back_break_checking:
        push    %ax
        push    %dx
        mov     %cs:saved_break_checking, %dl
        mov     $0x3301, %ax
        int     $0x21
        pop     %dx
        pop     %ax
        ret

        # Break (INT 23h), installed while break checking is switched off. The break
        # belongs to the caller's handler, as for any program: a shell asks there whether
        # to end its batch file. DOS would leave break checking off for every program
        # after this one, so the caller's state comes back first; then the caller's
        # handler gets the registers and the stack exactly as DOS gave them. Whatever it
        # decides holds: it may end the program, or have DOS go on, and then the run goes
        # on with break checking as the caller has it.
        .globl  break_handler
break_handler:
        call    give_back_break_checking
        ljmp    *%cs:CALLER_BREAK_VECTOR

        # Critical error (INT 24h): "ignore", so a failed write is not noticed and the
        # program carries on, with no Abort, Retry, Fail question. DOS 3.1 and later turn
        # an ignore that the error does not allow into a failed call, which is not
        # noticed either; where it allows neither ignore nor fail (AH bits 5 and 3 clear)
        # they turn it into an abort, which ends the program without a word to INT 23h:
        # break checking is given back before that. Function 33h is one DOS serves at once,
        # without its own stacks, so it may be called here, inside another DOS call.
        .globl  critical_error_handler
critical_error_handler:
        test    $0x28, %ah
        jnz     .Lignore
        call    give_back_break_checking
.Lignore:
        xor     %al, %al
        # A return that lets DOS restart the call it was in: once the run is ending with a
        # run-time error, a break (a Ctrl-Break typed as the key that ends the wait, say)
        # comes here instead of ending it as a Ctrl-C with errorlevel 0.
        .globl  resume_after_break
resume_after_break:
        iret

        .section .note.GNU-stack, "", @progbits
