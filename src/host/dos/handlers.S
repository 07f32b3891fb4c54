# The interrupt handlers PIPVOL.COM installs for its run, and the run's ways out: DOS
# calls the handlers, on the caller's registers, at a break or a critical error, and
# comes to end_of_run once it has ended the program.
# dos: 16-bit real mode; CS is the program's segment (its program segment prefix), DS
# may not be.
        .code16
        .text

        # In the program segment prefix; keep in step with psp::kBreakVector and
        # psp::kEndAddress in data_areas.h. DOS saved the caller's INT 23h there at EXEC,
        # and goes to the end address once the program has ended, however it ended.
        .set    CALLER_BREAK_VECTOR, 0x0E
        .set    END_ADDRESS, 0x0A
        .globl  program_end_address
        .set    program_end_address, END_ADDRESS

        # The caller's state back: handle 1's device mode (when PIPVOL changed it),
        # break checking, and DOS's way out of the program as the caller gave it, so that
        # end_of_run is not reached. While PIPVOL's state is in force break checking is
        # off, so DOS looks for a break in neither call: the device comes first, and
        # function 33h changes break checking only once it has looked. Every register and
        # the flags word DOS pushed kept.
give_back_caller_state:
        push    %eax
        push    %bx
        push    %dx
        mov     %cs:saved_output_device, %dx
        test    %dl, %dl
        jz      1f
        xor     %dh, %dh
        mov     $1, %bx
        mov     $0x4401, %ax
        int     $0x21
1:      mov     %cs:saved_break_checking, %dl
        mov     $0x3301, %ax
        int     $0x21
        mov     %cs:caller_end_address, %eax
        mov     %eax, %cs:END_ADDRESS
        pop     %dx
        pop     %bx
        pop     %eax
        ret

        # The run's own end, status in AL: the caller's state back, then function 4Ch.
        # A break waiting for a call that looks for one meets the exit call with break
        # checking as the caller has it.
        .globl  leave_run
leave_run:
        call    give_back_caller_state
        mov     $0x4C, %ah
        int     $0x21

        # Reached only when DOS ended the program with PIPVOL's state still in force:
        # an abort on a critical error, which no handler of PIPVOL's hears of. DOS has
        # freed the program's memory but not yet reused it, made the caller's program
        # segment prefix the current one (its handle 1 is the device PIPVOL had),
        # restored the caller's stack, its INT 23h and 24h, and copied this address into
        # INT 22h, which gets the caller's again. Break checking is still off, so none of
        # the calls here looks for a break.
        .globl  end_of_run
end_of_run:
        push    %ds
        push    %ax
        lds     %cs:caller_end_address, %dx
        mov     $0x2522, %ax
        int     $0x21
        pop     %ax
        pop     %ds
        call    give_back_caller_state
        ljmp    *%cs:caller_end_address

        # Break (INT 23h), installed while break checking is switched off. The break
        # belongs to the caller's handler, as for any program: a shell asks there whether
        # to end its batch file. DOS would leave break checking off for every program
        # after this one, and a printer PIPVOL writes to in raw mode, so the caller's
        # state comes back first; then the caller's handler gets the registers and the
        # stack exactly as DOS gave them. Whatever it decides holds: it may end the
        # program, or have DOS go on, and then the run goes on in the caller's state.
        .globl  break_handler
break_handler:
        call    give_back_caller_state
        ljmp    *%cs:CALLER_BREAK_VECTOR

        # Critical error (INT 24h): "ignore", so a failed write is not noticed and the
        # program carries on, with no Abort, Retry, Fail question. DOS 3.1 and later turn
        # an ignore that the error does not allow into a failed call, which is not
        # noticed either; where it allows neither ignore nor fail they turn it into an
        # abort, which ends the program without a word to INT 23h: DOS then goes to
        # end_of_run, which gives the caller's state back. A handler of INT 24h may call
        # DOS only for functions 01h to 0Ch, 30h and 59h (any other runs on the stack of
        # the call that met the error), so nothing is given back here.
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
