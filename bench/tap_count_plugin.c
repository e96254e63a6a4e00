// An instruction-counting plugin for qemu's user-mode emulator, with a cache
// model for the bytes a program draws from memory. It counts every guest
// instruction executed and runs every instruction fetch and every load and
// store through two levels of caches shaped like a Cortex-A53's (32 KiB
// 2-way instruction and 32 KiB 4-way data caches, a 512 KiB 16-way shared
// level, 64-byte lines, least recently used, stores allocating); bytes from
// memory are the shared level's misses, instruction and data, times 64.
//
// The guest marks what it wants counted with getpid system calls whose first
// argument is 0x74617063 ("tapc") and whose second is 1 (start: the counts
// are zeroed) or 2 (stop: the counts since the last start, or since the
// program began, are appended to the file named by the out= argument as one
// line "INSTRUCTIONS BYTES"). bench/tap_cost.sh runs tap_cost this way.
//
// qemu's plugin header is not packaged by Debian; the few declarations of its
// stable C interface (version 1, qemu 7.2) that this plugin uses are below.
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ---- qemu's plugin interface, version 1 ---------------------------------------

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
typedef uint32_t qemu_plugin_meminfo_t;

enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
enum qemu_plugin_mem_rw { QEMU_PLUGIN_MEM_R = 1, QEMU_PLUGIN_MEM_W, QEMU_PLUGIN_MEM_RW };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_vcpu_mem_cb_t)(unsigned int vcpu_index, qemu_plugin_meminfo_t info,
                                          uint64_t vaddr, void* userdata);
typedef void (*qemu_plugin_vcpu_syscall_cb_t)(qemu_plugin_id_t id, unsigned int vcpu_index,
                                              int64_t num, uint64_t a1, uint64_t a2, uint64_t a3,
                                              uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7,
                                              uint64_t a8);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
void qemu_plugin_register_vcpu_insn_exec_inline(struct qemu_plugin_insn* insn,
                                                enum qemu_plugin_op op, void* ptr, uint64_t imm);
void qemu_plugin_register_vcpu_mem_cb(struct qemu_plugin_insn* insn, qemu_plugin_vcpu_mem_cb_t cb,
                                      enum qemu_plugin_cb_flags flags, enum qemu_plugin_mem_rw rw,
                                      void* userdata);
void qemu_plugin_register_vcpu_syscall_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_syscall_cb_t cb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t idx);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn* insn);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn* insn);
unsigned int qemu_plugin_mem_size_shift(qemu_plugin_meminfo_t info);
void qemu_plugin_outs(const char* string);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

// ---- The cache model ------------------------------------------------------------

enum { lineShift = 6 };

struct cache {
  unsigned sets, ways;
  uint64_t* tags;  // sets x ways line numbers, most recently used first; ~0 is empty
};

static void cacheInit(struct cache* c, unsigned bytes, unsigned ways) {
  c->ways = ways;
  c->sets = (bytes >> lineShift) / ways;
  c->tags = malloc(sizeof(uint64_t) * c->sets * ways);
  memset(c->tags, 0xff, sizeof(uint64_t) * c->sets * ways);
}

// Whether the line was there; it is the most recently used afterwards.
static bool cacheTouch(struct cache* c, uint64_t line) {
  uint64_t* set = c->tags + (line % c->sets) * c->ways;
  unsigned i = 0;
  while (i < c->ways && set[i] != line) ++i;
  const bool hit = i < c->ways;
  if (!hit) i = c->ways - 1;  // the least recently used goes
  memmove(set + 1, set, sizeof(uint64_t) * i);
  set[0] = line;
  return hit;
}

static struct cache i1, d1, ll;
static uint64_t insns;        // instructions since the last start
static uint64_t memoryLines;  // shared-level misses since the last start
static const char* outPath;

static void touchLine(struct cache* l1, uint64_t line) {
  if (cacheTouch(l1, line)) return;
  if (!cacheTouch(&ll, line)) ++memoryLines;
}

static void accessRange(struct cache* l1, uint64_t addr, uint64_t size) {
  const uint64_t first = addr >> lineShift, last = (addr + size - 1) >> lineShift;
  for (uint64_t line = first; line <= last; ++line) touchLine(l1, line);
}

// ---- Callbacks --------------------------------------------------------------------

struct tbSpan {
  uint64_t addr, size;
};

static void onTbExec(unsigned int vcpu, void* userdata) {
  (void)vcpu;
  const struct tbSpan* s = userdata;
  accessRange(&i1, s->addr, s->size);
}

static void onMem(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void* userdata) {
  (void)vcpu, (void)userdata;
  accessRange(&d1, vaddr, 1u << qemu_plugin_mem_size_shift(info));
}

static void onTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  const size_t n = qemu_plugin_tb_n_insns(tb);
  struct tbSpan* s = malloc(sizeof *s);  // lives as long as the block may run
  s->addr = qemu_plugin_tb_vaddr(tb);
  s->size = 4;
  for (size_t k = 0; k < n; ++k) {
    struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, k);
    qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &insns, 1);
    qemu_plugin_register_vcpu_mem_cb(insn, onMem, QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, NULL);
    s->size = qemu_plugin_insn_vaddr(insn) + qemu_plugin_insn_size(insn) - s->addr;
  }
  qemu_plugin_register_vcpu_tb_exec_cb(tb, onTbExec, QEMU_PLUGIN_CB_NO_REGS, s);
}

enum { getpidCall = 172, markTag = 0x74617063 };

static void onSyscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, uint64_t a1, uint64_t a2,
                      uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7,
                      uint64_t a8) {
  (void)id, (void)vcpu, (void)a3, (void)a4, (void)a5, (void)a6, (void)a7, (void)a8;
  if (num != getpidCall || a1 != markTag) return;
  if (a2 == 1) {
    insns = 0;
    memoryLines = 0;
  } else if (a2 == 2 && outPath) {
    FILE* f = fopen(outPath, "a");
    if (!f) {
      qemu_plugin_outs("tap_count_plugin: cannot append to the out= file\n");
      return;
    }
    fprintf(f, "%llu %llu\n", (unsigned long long)insns,
            (unsigned long long)(memoryLines << lineShift));
    fclose(f);
  }
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const qemu_info_t* info, int argc,
                                                               char** argv) {
  (void)info;
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "out=", 4) == 0) outPath = argv[i] + 4;
  }
  cacheInit(&i1, 32768, 2);
  cacheInit(&d1, 32768, 4);
  cacheInit(&ll, 524288, 16);
  qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
  qemu_plugin_register_vcpu_syscall_cb(id, onSyscall);
  return 0;
}
