// Runs a program as on a file system without nameless files (vfat, most
// FUSE file systems): every open asking for one (O_TMPFILE) fails with
// EOPNOTSUPP, as the kernel answers there; every other call is as it was.
// A filter of the process's system calls, kept across the exec of the
// program and by every child it starts.
//   ovtestnonameless <program> [arguments...]
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
#define OV_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define OV_AUDIT_ARCH AUDIT_ARCH_AARCH64
#else
#error "no system call filter for this architecture"
#endif

// Where the open's flags are: the second argument of open, the third of
// openat.
#define OV_REFUSE_NAMELESS(flagsArgument)                                                          \
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[flagsArgument])),        \
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, __O_TMPFILE),                                          \
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __O_TMPFILE, 0, 1),                                    \
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),                                 \
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return 2;
    }
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, OV_AUDIT_ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#ifdef __NR_open
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 5),
        OV_REFUSE_NAMELESS(1),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 5),
        OV_REFUSE_NAMELESS(2),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    {
        perror("ovtestnonameless: the system call filter");
        return 126;
    }
    execvp(argv[1], argv + 1);
    perror("ovtestnonameless: exec");
    return 127;
}
