# Entry of PIPVOL.COM at offset 0x100: the processor check, cleared memory, then C++.
# dos: 16-bit real mode. Keep __bss_start and __bss_end in step with pipvol.ld.
        .code16
        .section .startup, "ax"
        .globl _start
_start:
        # Only 8086 instructions until the processor is known to be a 386. FLAGS bits
        # 12-15 are stuck at 1 on an 8086 or 80186 and stuck at 0 in real mode on a 286.
        pushf
        pop     %ax
        mov     %ax, %cx
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      .Lneed_386
        mov     %cx, %ax
        or      $0xF000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        push    %cx
        popf
        and     $0xF000, %ax
        jz      .Lneed_386

        # DOS leaves memory as it was: clear the zero-initialised data.
        cld
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb

        # -m16 code pushes and returns with 32-bit operands.
        movzwl  %sp, %esp
        calll   dos_main

.Lneed_386:
        mov     $.Lneed_386_text, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4C01, %ax
        int     $0x21

.Lneed_386_text:
        .ascii  "PIPVOL needs a 386 or later processor\r\n$"

        # Critical-error handler for the run: "ignore", so a failed write is not noticed
        # and the program carries on, with no Abort, Retry, Fail question.
        .globl  critical_error_handler
critical_error_handler:
        xor     %al, %al
        iret

        .section .note.GNU-stack, "", @progbits
