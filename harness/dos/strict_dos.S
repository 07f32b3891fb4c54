# The harness's strict DOS: the INT 21h hook's moves between the caller's stack and a
# stack of this program's own, and the interrupt calls. What to do with each call is
# decided in strict_dos.cpp, on the own stack, where SS = DS = CS as C++ code needs.
# dos harness: 16-bit real mode, a 386 or later.
        .code16
        .text

        # Keep in step with strict_dos.cpp.
        .set    ACT_PASS, 0
        .set    ACT_RETURN, 1
        .set    ACT_BREAK, 2
        .set    ACT_CRITICAL, 3
        .set    ACT_END, 4

        # The caller's registers go onto the own stack, where C++ sees them as a DosCall.
        .macro  TO_OWN_STACK
        mov     %cs:strict_segment, %ss
        mov     $strict_stack_top, %esp
        pushal
        push    %ds
        push    %es
        push    %cs
        pop     %ds
        push    %cs
        pop     %es
        cld
        .endm

        .macro  FROM_OWN_STACK
        pop     %es
        pop     %ds
        popal
        .endm

        .macro  TO_CALLER_STACK
        mov     %cs:strict_caller_ss, %ss
        mov     %cs:strict_caller_esp, %esp
        .endm

        .globl  strict_dos_int21
strict_dos_int21:
        # Function 33h beyond 3300h and 3301h (DOS 4's get-and-set, say) is a call that
        # DOS 2.10, the least PIPVOL runs on, does not serve: counted from any caller, a
        # handler's too, since DOSBox serves it all the same.
        cmp     $0x33, %ah
        jne     .Lknown_call
        cmp     $0x01, %al
        jbe     .Lknown_call
        incw    %cs:strict_calls_unknown
.Lknown_call:
        # The harness's own calls, and those of a handler the hook has called, go
        # straight on to DOS; from inside INT 24h DOS serves only functions 01h to 0Ch,
        # 30h and 59h (any other would run on the stack of the call that met the error),
        # and C++ counts the others.
        cmpb    $0, %cs:strict_busy
        je      .Lnot_busy
        cmpb    $0, %cs:strict_in_critical
        je      .Lchain
        cmp     $0x30, %ah
        je      .Lchain
        cmp     $0x59, %ah
        je      .Lchain
        cmp     $0x01, %ah
        jb      .Lrefused
        cmp     $0x0C, %ah
        jbe     .Lchain
.Lrefused:
        incw    %cs:strict_calls_in_critical
        jmp     .Lchain
.Lnot_busy:
        push    %bp
        mov     %sp, %bp
        push    %ax
        mov     %cs, %ax
        cmp     %ax, 4(%bp)
        pop     %ax
        pop     %bp
        je      .Lchain
        movb    $1, %cs:strict_busy
        mov     %ss, %cs:strict_caller_ss
        mov     %esp, %cs:strict_caller_esp
        TO_OWN_STACK
        movzwl  %sp, %eax
        calll   strict_dos_decide
.Lact:
        cmp     $ACT_RETURN, %al
        je      .Lreturn
        cmp     $ACT_BREAK, %al
        je      .Lbreak
        cmp     $ACT_CRITICAL, %al
        je      .Lcritical
        cmp     $ACT_END, %al
        je      .Lend
        FROM_OWN_STACK
        TO_CALLER_STACK
        movb    $0, %cs:strict_busy
.Lchain:
        ljmp    *%cs:strict_previous_dos

        # Back to the caller with the registers C++ left, and its carry flag.
.Lreturn:
        FROM_OWN_STACK
        TO_CALLER_STACK
        push    %bp
        mov     %sp, %bp
        andw    $0xFFFE, 6(%bp)
        cmpb    $0, %cs:strict_return_carry
        je      1f
        orw     $1, 6(%bp)
1:      pop     %bp
        movb    $0, %cs:strict_busy
        iret

        # INT 23h on the caller's stack and registers, as at its call; C++ then reads how
        # the handler returned. The flags word the call pushes is kept for the caller's
        # handler to compare.
.Lbreak:
        FROM_OWN_STACK
        TO_CALLER_STACK
        pushf
        popw    %cs:strict_break_flags
        int     $0x23
        .globl  strict_after_break_call
strict_after_break_call:
        mov     %esp, %cs:strict_handler_esp
        setc    %cs:strict_handler_carry
        TO_OWN_STACK
        movzwl  %sp, %eax
        calll   strict_dos_after_break
        jmp     .Lact

        # INT 24h on the own stack, which stands for DOS's, with the registers C++ set.
.Lcritical:
        FROM_OWN_STACK
        movb    $1, %cs:strict_in_critical
        int     $0x24
        movb    $0, %cs:strict_in_critical
        mov     %esp, %cs:strict_handler_esp
        TO_OWN_STACK
        movzwl  %sp, %eax
        calll   strict_dos_after_critical
        jmp     .Lact

        # DOS ends the program (errorlevel 0); the harness records how it ended.
.Lend:
        FROM_OWN_STACK
        TO_CALLER_STACK
        mov     $0x4C00, %ax
        movb    $0, %cs:strict_busy
        ljmp    *%cs:strict_previous_dos

        # The caller's break handler, which the program inherits through INT 23h: C++
        # records the call on the own stack (the strict DOS is not using it while INT 23h
        # runs), then it returns as strict_caller_kind says, or ends the program
        # through DOS as a shell's handler does.
        # Keep in step with CallerKind in strict_dos.h.
        .set    CALLER_ENDS, 0
        .set    CALLER_IRET, 1
        .set    CALLER_RETF_CLEAR, 2
        .globl  strict_caller_break
strict_caller_break:
        mov     %ss, %cs:strict_caller_break_ss
        mov     %esp, %cs:strict_caller_break_esp
        TO_OWN_STACK
        movzwl  %sp, %eax
        calll   strict_caller_break_seen
        FROM_OWN_STACK
        mov     %cs:strict_caller_break_ss, %ss
        mov     %cs:strict_caller_break_esp, %esp
        cmpb    $CALLER_IRET, %cs:strict_caller_kind
        je      .Lcaller_iret
        cmpb    $CALLER_RETF_CLEAR, %cs:strict_caller_kind
        je      .Lcaller_retf_clear
        cmpb    $CALLER_ENDS, %cs:strict_caller_kind
        je      .Lcaller_ends
        stc
        lret
.Lcaller_retf_clear:
        clc
        lret
.Lcaller_iret:
        iret
.Lcaller_ends:
        mov     $0x4C00, %ax
        int     $0x21

        .bss
        .balign 4
        .skip   1024
        .globl  strict_stack_top
strict_stack_top:

        .section .note.GNU-stack, "", @progbits
